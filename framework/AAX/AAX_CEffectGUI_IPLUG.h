#pragma once
#include "AAX_CEffectGUI.h"

class IGraphics;

// The editor object of an IPlug effect: it shows the instance's own editor
// (IPlugBase::GetGUI), the one the plug-in built at construction, in the
// host's window. It makes no editor of its own.
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  AAX_CEffectGUI_IPLUG() = default;
  ~AAX_CEffectGUI_IPLUG() override;

  AAX_Result CreateViewContainer(void* nativeParent) override;
  AAX_Result DeleteViewContainer() override;
  AAX_Result GetViewSize(int32_t* width, int32_t* height) const override;

  // The instance's editor, null until connected to a parameters object.
  IGraphics* GetGraphics() const { return mGraphics; }

protected:
  void CreateViewContents() override;
  void DeleteViewContents() override;

private:
  IGraphics* mGraphics = nullptr;
};
