/*
 * Shows the instance's existing editor in the host's parent window. CreateViewContents looks up
 * the connected parameters object as an IPlugBase and borrows its editor. DeleteViewContents and
 * the destructor only drop that pointer, so the editor is never deleted here.
 */
#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_HostBoundary.h"
#include "IGraphics.h"
#include "IPlugBase.h"

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  // The base destructor only releases the connection and cannot reach this override, so a
  // still-open window is closed here.
  DeleteViewContainer();
  mGraphics = nullptr;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  // Null when the parameters object is not an IPlugBase; the view then stays empty and
  // CreateViewContainer fails.
  IPlugBase* plug = dynamic_cast<IPlugBase*>(GetEffectParameters());
  mGraphics = plug ? plug->GetGUI() : nullptr;
}

void AAX_CEffectGUI_IPLUG::DeleteViewContents()
{
  mGraphics = nullptr;
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer(void* nativeParent)
try
{
  if (!mGraphics || !nativeParent) return AAX_ERROR_NULL_OBJECT;
  // A second open first closes the window already open, so this object never leaves two windows
  // open.
  if (mGraphics->WindowIsOpen()) mGraphics->CloseWindow();
  return mGraphics->OpenWindow(nativeParent, nullptr) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}
catch (...)
{
  return AAX_ResultOfCaughtException();
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
try
{
  if (mGraphics && mGraphics->WindowIsOpen()) mGraphics->CloseWindow();
  return AAX_SUCCESS;
}
catch (...)
{
  return AAX_ResultOfCaughtException();
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(int32_t* width, int32_t* height) const
try
{
  if (!width || !height) return AAX_ERROR_NULL_OBJECT;
  *width = mGraphics ? mGraphics->WindowWidth() : 0;
  *height = mGraphics ? mGraphics->WindowHeight() : 0;
  return AAX_SUCCESS;
}
catch (...)
{
  return AAX_ResultOfCaughtException();
}
