#pragma once
#include "AAX_ICollection.h"

// The plug-in side of the host's description collection: finds the host's
// collection through its unknown and forwards to it. Without one it hands out
// no descriptor and every call fails with AAX_ERROR_NULL_OBJECT.
class AAX_VCollection : public AAX_ICollection
{
public:
  explicit AAX_VCollection(IACFUnknown* host);
  ~AAX_VCollection() override;
  AAX_VCollection(const AAX_VCollection&) = delete;
  AAX_VCollection& operator=(const AAX_VCollection&) = delete;

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

private:
  IACFUnknown* mHost = nullptr;
  AAX_ICollection* mCollection = nullptr;
};
