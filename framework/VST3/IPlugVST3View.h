#pragma once
// The editor as a VST3 view: the host embeds the plug-in's editor window in
// its own (an X11 window on Linux, an HWND on Windows, an NSView on macOS).
// The window itself is the editor's (IGraphics::OpenWindow/CloseWindow); the
// view only hands it the host's parent window and, on Linux, the host's run
// loop, on which the editor registers its timer and event handling.

#include "public.sdk/source/common/pluginview.h"

#include "pluginterfaces/gui/iplugview.h"

class IPlugVST3;

#if SMTG_OS_LINUX
using IPlugVST3RunLoop = Steinberg::Linux::IRunLoop;
#else
using IPlugVST3RunLoop = Steinberg::FUnknown; // no run loop off Linux
#endif

class IPlugVST3View : public Steinberg::CPluginView
{
public:
  // The view keeps its plug-in alive while it exists.
  explicit IPlugVST3View(IPlugVST3* plug);
  ~IPlugVST3View() override;

  // The platform type this flavour embeds in.
  static Steinberg::FIDString PlatformType();

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  // Keys the host hands over: taken only by an open text entry or menu; any
  // other key is reported as not handled, so the host keeps its shortcuts.
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;

  // The host's run loop (Linux), null elsewhere or when the host has none.
  IPlugVST3RunLoop* RunLoop() const { return mRunLoop; }

private:
  void ReleaseRunLoop();
  // The editor's key for a host key while its text entry or menu is open; 0
  // when there is none open or the entry has no use for the key.
  int EntryKey(Steinberg::char16 key, Steinberg::int16 keyCode) const;

  IPlugVST3* mPlug;
  IPlugVST3RunLoop* mRunLoop = nullptr;
};
