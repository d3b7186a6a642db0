#pragma once
#include "AAX.h"
#include "AAX_IEffectParameters.h"
#include "CACFUnknown.h"

// The effect's editor object (AAX_IEffectGUI). Once connected to the
// instance's parameters object it keeps that object alive (one reference)
// until it is uninitialised or destroyed.
class AAX_CEffectGUI : public AAX_IEffectGUI, public CACFUnknown
{
public:
  AAX_CEffectGUI() = default;
  ~AAX_CEffectGUI() override;

  // IACFUnknown: answers IID_IACFUnknown and IID_AAX_IEffectGUI.
  ACFRESULT QueryInterface(acfIID iid, void** outInterface) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  AAX_Result Initialize(IACFUnknown* effectParameters) override;
  AAX_Result Uninitialize() override;

  AAX_Result CreateViewContainer(void* nativeParent) override;
  AAX_Result DeleteViewContainer() override;
  AAX_Result GetViewSize(int32_t* width, int32_t* height) const override;

protected:
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  // Called after connecting to a parameters object, and before letting go of it.
  virtual void CreateViewContents() {}
  virtual void DeleteViewContents() {}

private:
  void Disconnect();

  IACFUnknown* mEffectUnknown = nullptr;
  AAX_IEffectParameters* mEffectParameters = nullptr;
};
