#pragma once
#include "AAX.h"

class AAX_IEffectDescriptor;

// The host's description collection: the package and the effects in it. The
// collection owns every effect descriptor it hands out, added or not.
class AAX_ICollection
{
public:
  virtual ~AAX_ICollection() = default;

  // Null when the host cannot make one.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
