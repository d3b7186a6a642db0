#pragma once
#include "AAX_CEffectParameters.h"
#include "AAX_IPlugRenderInfo.h"

// The framework's parameters object: renders one context of its instance.
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  // Called by the render callback on the host's real-time thread.
  virtual void RenderAudio(AAX_SIPlugRenderInfo* context) = 0;

  // The field-8 block receives this object's address; every other block,
  // and a field-8 block too small for it, is zeroed.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t sizeBytes) const override;
};
