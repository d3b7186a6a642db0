#include "AAX_CEffectGUI_IPLUG.h"
#include "IGraphics.h"
#include "IPlugBase.h"

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  DeleteViewContainer();
  mGraphics = nullptr;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  IPlugBase* plug = dynamic_cast<IPlugBase*>(GetEffectParameters());
  mGraphics = plug ? plug->GetGUI() : nullptr;
}

void AAX_CEffectGUI_IPLUG::DeleteViewContents()
{
  mGraphics = nullptr;
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer(void* nativeParent)
{
  if (!mGraphics || !nativeParent) return AAX_ERROR_NULL_OBJECT;
  if (mGraphics->WindowIsOpen()) mGraphics->CloseWindow();
  return mGraphics->OpenWindow(nativeParent, nullptr) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (mGraphics && mGraphics->WindowIsOpen()) mGraphics->CloseWindow();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(int32_t* width, int32_t* height) const
{
  if (!width || !height) return AAX_ERROR_NULL_OBJECT;
  *width = mGraphics ? mGraphics->WindowWidth() : 0;
  *height = mGraphics ? mGraphics->WindowHeight() : 0;
  return AAX_SUCCESS;
}
