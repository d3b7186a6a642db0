#pragma once
#include "AAX.h"
#include "CACFUnknown.h"

class AAX_CEffectParameters;

// The effect's editor object as the host drives it. The host connects it to
// the instance's parameters object, which it keeps alive (one reference)
// until it is uninitialised or destroyed, and asks it to open and close its
// view in a native parent window.
class AAX_CEffectGUI : public IACFUnknown, public CACFUnknown
{
public:
  AAX_CEffectGUI() = default;
  ~AAX_CEffectGUI() override;

  // IACFUnknown: answers IID_IACFUnknown and IID_AAX_IEffectGUI.
  ACFRESULT QueryInterface(acfIID iid, void** outInterface) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // effectParameters: the instance's parameters object (an unknown that
  // answers IID_AAX_IEffectParameters).
  virtual AAX_Result Initialize(IACFUnknown* effectParameters);
  virtual AAX_Result Uninitialize();

  virtual AAX_Result CreateViewContainer(void* nativeParent);
  virtual AAX_Result DeleteViewContainer();
  virtual AAX_Result GetViewSize(int32_t* width, int32_t* height) const;

protected:
  AAX_CEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  // Called after connecting to a parameters object, and before letting go of it.
  virtual void CreateViewContents() {}
  virtual void DeleteViewContents() {}

private:
  void Disconnect();

  IACFUnknown* mEffectUnknown = nullptr;
  AAX_CEffectParameters* mEffectParameters = nullptr;
};
