#include "IPlugVST3View.h"
#include "HostBoundary.h"
#include "IGraphics.h"
#include "IPlugVST3.h"

#include <cstring>

using namespace Steinberg;

IPlugVST3View::IPlugVST3View(IPlugVST3* plug) : mPlug(plug)
{
  mPlug->addRef();
  if (IGraphics* gui = mPlug->GetGUI()) rect = ViewRect(0, 0, gui->WindowWidth(), gui->WindowHeight());
}

IPlugVST3View::~IPlugVST3View()
{
  // A host that drops the view without removing it first still closes the window.
  if (isAttached())
    if (IGraphics* gui = mPlug->GetGUI()) gui->CloseWindow();
  ReleaseRunLoop();
  mPlug->OnViewDestroyed(this);
  mPlug->release();
}

FIDString IPlugVST3View::PlatformType()
{
  switch (kPlatform)
  {
    case Platform::Windows: return kPlatformTypeHWND;
    case Platform::Mac: return kPlatformTypeNSView;
    default: return kPlatformTypeX11EmbedWindowID;
  }
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
  return (type && std::strcmp(type, PlatformType()) == 0) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
try
{
  if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  if (isAttached()) return kResultFalse;
  IGraphics* gui = mPlug->GetGUI();
  if (!gui || !gui->OpenWindow(parent, mRunLoop)) return kResultFalse;
  return CPluginView::attached(parent, type);
}
catch (...)
{
  // Nothing thrown reaches the host: the window did not open.
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  if (isAttached())
    if (IGraphics* gui = mPlug->GetGUI()) gui->CloseWindow();
  return CPluginView::removed();
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  if (!size) return kInvalidArgument;
  IGraphics* gui = mPlug->GetGUI();
  if (!gui) return kResultFalse;
  *size = ViewRect(0, 0, gui->WindowWidth(), gui->WindowHeight());
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize)
{
  // The editor has one fixed size; the host's rectangle is noted only.
  if (!newSize) return kInvalidArgument;
  rect = *newSize;
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame)
{
  plugFrame = frame;
  ReleaseRunLoop();
#if SMTG_OS_LINUX
  if (frame && kPlatform == Platform::Linux)
  {
    void* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk)
      mRunLoop = static_cast<Linux::IRunLoop*>(loop);
  }
#endif
  return kResultTrue;
}

namespace {
// The VST 3 virtual key codes (VirtualKeyCodes) the text entry uses.
enum : int16
{
  kVstKeyBack = 1,
  kVstKeyReturn = 4,
  kVstKeyEscape = 6,
  kVstKeyEnd = 9,
  kVstKeyHome = 10,
  kVstKeyLeft = 11,
  kVstKeyUp = 12,
  kVstKeyRight = 13,
  kVstKeyDown = 14,
  kVstKeyEnter = 19,
  kVstKeyDelete = 22,
};
} // namespace

int IPlugVST3View::EntryKey(char16 key, int16 keyCode) const
{
  IGraphics* gui = mPlug->GetGUI();
  if (!gui || !gui->EntryOrMenuOpen()) return 0;
  switch (keyCode)
  {
    case kVstKeyBack: return IGraphics::kKeyBackspace;
    case kVstKeyReturn:
    case kVstKeyEnter: return IGraphics::kKeyEnter;
    case kVstKeyEscape: return IGraphics::kKeyEscape;
    case kVstKeyEnd: return IGraphics::kKeyEnd;
    case kVstKeyHome: return IGraphics::kKeyHome;
    case kVstKeyLeft: return IGraphics::kKeyLeft;
    case kVstKeyUp: return IGraphics::kKeyUp;
    case kVstKeyRight: return IGraphics::kKeyRight;
    case kVstKeyDown: return IGraphics::kKeyDown;
    case kVstKeyDelete: return IGraphics::kKeyDelete;
    default: break;
  }
  return (key >= 32 && key < 127) ? static_cast<int>(key) : 0;
}

tresult PLUGIN_API IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16 /*modifiers*/)
try
{
  const int k = EntryKey(key, keyCode);
  return (k && mPlug->GetGUI()->OnKeyDown(k)) ? kResultTrue : kResultFalse;
}
catch (...)
{
  // The entry's edit (text, commit to the plug-in) failed; the host goes on.
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3View::onKeyUp(char16 key, int16 keyCode, int16 /*modifiers*/)
try
{
  // The release of a key that the open entry takes belongs to it as well.
  return EntryKey(key, keyCode) ? kResultTrue : kResultFalse;
}
catch (...)
{
  return ResultOfCaughtException();
}

void IPlugVST3View::ReleaseRunLoop()
{
  if (mRunLoop)
  {
    mRunLoop->release();
    mRunLoop = nullptr;
  }
}
