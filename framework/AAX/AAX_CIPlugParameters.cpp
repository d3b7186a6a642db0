/*
 * Zeroes each render-context block the host hands in, then writes this object's address into the
 * private-data field when the block can hold it.
 */
#include "AAX_CIPlugParameters.h"

#include <cstring>

AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t sizeBytes) const
{
  if (!data) return AAX_ERROR_NULL_OBJECT;
  std::memset(data, 0, sizeBytes);
  if (field == kAAX_FieldPrivateData && sizeBytes >= sizeof(AAX_SIPlugPrivateData))
  {
    // The method is const, but the block carries a non-const pointer for rendering, so the const
    // is cast away.
    const AAX_SIPlugPrivateData block{const_cast<AAX_CIPlugParameters*>(this)};
    std::memcpy(data, &block, sizeof(block));
  }
  return AAX_SUCCESS;
}
