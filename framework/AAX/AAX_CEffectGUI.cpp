/*
 * Connects the editor object to one parameters object and later undoes that connection. Initialize
 * first drops any earlier connection, queries the new unknown for the parameters interface, takes
 * one reference on it and only then lets the derived object build its contents. Disconnect tears
 * down in reverse: it closes the view, deletes the contents and then releases the reference.
 * Reference counting goes to CACFUnknown's internal counters, and the base view methods do nothing
 * and report a zero size.
 */
#include "AAX_CEffectGUI.h"
#include "AAX_HostBoundary.h"

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  // Derived parts are gone here; only the connection is left to undo.
  if (mEffectUnknown) mEffectUnknown->Release();
}

uint32_t AAX_CEffectGUI::AddRef()
{
  return InternalAddRef();
}

uint32_t AAX_CEffectGUI::Release()
{
  return InternalRelease();
}

ACFRESULT AAX_CEffectGUI::QueryInterface(acfIID iid, void** outInterface)
{
  if (!outInterface) return ACF_E_POINTER;
  *outInterface = nullptr;
  if (iid == IID_IACFUnknown || iid == IID_AAX_IEffectGUI)
  {
    *outInterface = static_cast<IACFUnknown*>(this);
    return ACF_OK;
  }
  return ACF_E_NOINTERFACE;
}

void AAX_CEffectGUI::Disconnect()
{
  if (!mEffectUnknown) return;
  // The view closes before the contents go, and both run while mEffectParameters is still set, so
  // derived teardown can still reach the parameters object.
  DeleteViewContainer();
  DeleteViewContents();
  mEffectParameters = nullptr;
  mEffectUnknown->Release();
  mEffectUnknown = nullptr;
}

AAX_Result AAX_CEffectGUI::Initialize(IACFUnknown* effectParameters)
try
{
  // An earlier connection is dropped first, so a failing query below leaves the object
  // disconnected rather than half-connected.
  Disconnect();
  if (!effectParameters) return AAX_ERROR_NULL_OBJECT;
  void* p = nullptr;
  if (effectParameters->QueryInterface(IID_AAX_IEffectParameters, &p) != ACF_OK || !p) return AAX_ERROR_NULL_OBJECT;
  // The reference is taken on the caller's unknown and given back in Disconnect; p is used only
  // while that reference is held.
  effectParameters->AddRef();
  mEffectUnknown = effectParameters;
  mEffectParameters = static_cast<AAX_IEffectParameters*>(p);
  // Runs only after both pointers are set, so GetEffectParameters is non-null inside it.
  CreateViewContents();
  return AAX_SUCCESS;
}
catch (...)
{
  return AAX_ResultOfCaughtException();
}

AAX_Result AAX_CEffectGUI::Uninitialize()
try
{
  Disconnect();
  return AAX_SUCCESS;
}
catch (...)
{
  return AAX_ResultOfCaughtException();
}

AAX_Result AAX_CEffectGUI::CreateViewContainer(void*)
{
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::DeleteViewContainer()
{
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(int32_t* width, int32_t* height) const
{
  if (!width || !height) return AAX_ERROR_NULL_OBJECT;
  *width = 0;
  *height = 0;
  return AAX_SUCCESS;
}
