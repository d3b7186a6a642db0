/*
 * Wraps the host's collection, found by an interface query on the host unknown, and forwards each
 * call to it. When the query failed, calls return null or AAX_ERROR_NULL_OBJECT instead.
 */
#include "AAX_VCollection.h"

AAX_VCollection::AAX_VCollection(IACFUnknown* host) : mHost(host)
{
  if (!mHost) return;
  // The host is held for the wrapper's lifetime and released in the destructor.
  mHost->AddRef();
  void* collection = nullptr;
  // The collection pointer is set only when the query succeeds; otherwise it stays null.
  if (mHost->QueryInterface(IID_AAX_ICollection, &collection) == ACF_OK)
    mCollection = static_cast<AAX_ICollection*>(collection);
}

AAX_VCollection::~AAX_VCollection()
{
  if (mHost) mHost->Release();
}

AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
  return mCollection ? mCollection->NewDescriptor() : nullptr;
}

AAX_Result AAX_VCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
  return mCollection ? mCollection->AddEffect(effectID, descriptor) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetManufacturerName(const char* name)
{
  return mCollection ? mCollection->SetManufacturerName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::AddPackageName(const char* name)
{
  return mCollection ? mCollection->AddPackageName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetPackageVersion(uint32_t version)
{
  return mCollection ? mCollection->SetPackageVersion(version) : AAX_ERROR_NULL_OBJECT;
}
