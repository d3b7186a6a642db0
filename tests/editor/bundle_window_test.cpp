// The editor through the built VST3 bundle, opened as a Linux host opens it:
// the view from the edit controller, embedded in a host-side X11 window on a
// private Xvfb, driven by the host's run loop (given through the IPlugFrame),
// with synthetic input through XTest. What the window shows is checked
// against the generated images' frames over the background.
#include "bundle_window_pictures.h"

#include "HostEditorWindow.h"
#include "TestHost.h"
#include "../RepeatingThread.h"
#include "../vst3/ParamIds.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, ...) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace Steinberg;
using olhost::HandlerCall;

namespace {

constexpr int kEditorW = 264, kEditorH = 513;

int OpenFileCount()
{
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd"))
  {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class BundleEditorWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A build without the images fails here (an instance without them is
    // tested on its own): a skip would count as a pass.
    ASSERT_TRUE(HaveImages()) << "editor images not built in " << OL_IMAGE_DIR;
    std::string error;
    module = olhost::Module::Load(OL_TEST_BUNDLE_DIR, &error);
    ASSERT_TRUE(module) << error;
    IPluginFactory* factory = module->GetFactory();
    plugin = olhost::PluginInstance::Create(factory, 0, &error);
    factory->release();
    ASSERT_TRUE(plugin) << error;
    window = olhost::X11HostWindow::Open(kEditorW, kEditorH, "bundle editor test", &error);
    ASSERT_TRUE(window) << error;
    view = plugin->CreateView();
    ASSERT_NE(view, nullptr);
  }

  void TearDown() override
  {
    ReleaseView();
    plugin.reset(); // the instance before its module
    window.reset();
    module.reset();
  }

  bool Attach()
  {
    view->setFrame(&frame);
    if (view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk) return false;
    attached = true;
    return true;
  }
  void Remove()
  {
    EXPECT_EQ(view->removed(), kResultOk);
    attached = false;
  }
  void ReleaseView()
  {
    if (!view) return;
    if (attached) view->removed();
    attached = false;
    view->setFrame(nullptr);
    view->release();
    view = nullptr;
  }

  // The editor's window: the one window inside the host's (0 if not so).
  unsigned long EditorWindow() const
  {
    const auto children = window->Children();
    return children.size() == 1 ? children[0] : 0;
  }
  Picture Shot() const
  {
    olhost::RgbImage image;
    const unsigned long editor = EditorWindow();
    if (!editor || !window->Grab(editor, &image)) return Picture();
    return ToPicture(image);
  }
  // Runs the host's loop until the window shows what `ok` wants, for at
  // most 3 s; the last picture either way.
  Picture ShotWhen(const std::function<bool(const Picture&)>& ok)
  {
    Picture shot;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do
    {
      loop.Run(30);
      shot = Shot();
    } while (!ok(shot) && std::chrono::steady_clock::now() < end);
    return shot;
  }
  static std::function<bool(const Picture&)> Shows(const StripPlace& place, int frame)
  {
    return [&place, frame](const Picture& p) { return FrameDiff(p, place, frame) <= kPixelTol; };
  }

  // The pointer to editor pixel (x, y), through the X server.
  void XMoveTo(int x, int y)
  {
    Display* d = window->XDisplay();
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, EditorWindow(), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XFlush(d);
  }
  // A press and release of button 1 at editor pixel (x, y), through the X server.
  void XClick(int x, int y)
  {
    Display* d = window->XDisplay();
    XMoveTo(x, y);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }

  bool LastCallIsEnd() const
  {
    const auto calls = plugin->Handler().Calls();
    return !calls.empty() && calls.back().kind == HandlerCall::kEnd;
  }

  Vst::ParamID Id(const char* title) const
  {
    Vst::ParamID id = 0;
    EXPECT_TRUE(plugin->FindParam(title, &id)) << title;
    return id;
  }

  std::unique_ptr<olhost::Module> module;
  std::unique_ptr<olhost::PluginInstance> plugin;
  std::unique_ptr<olhost::X11HostWindow> window;
  olhost::RunLoop loop;
  olhost::PlugFrame frame{&loop};
  IPlugView* view = nullptr;
  bool attached = false;
};

TEST_F(BundleEditorWindow, EmbedsInTheHostsWindowAndRunsOnTheHostsLoop)
{
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  for (FIDString other : {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView})
    EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  EXPECT_EQ(size.getWidth(), kEditorW);
  EXPECT_EQ(size.getHeight(), kEditorH);
  EXPECT_EQ(view->canResize(), kResultFalse);

  // No frame, so no run loop to draw on; or another platform's type: no window.
  EXPECT_NE(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  view->setFrame(&frame);
  EXPECT_NE(view->attached(window->ParentHandle(), kPlatformTypeHWND), kResultOk);
  EXPECT_TRUE(window->Children().empty());
  EXPECT_EQ(loop.EventHandlerCount() + loop.TimerCount(), 0u);

  ASSERT_TRUE(Attach());
  EXPECT_EQ(loop.EventHandlerCount(), 1u); // the editor's X connection
  ASSERT_EQ(loop.TimerCount(), 1u);
  EXPECT_EQ(loop.TimerIntervals().back(), 33u); // 30 redraws a second
  const unsigned long editor = EditorWindow();
  ASSERT_NE(editor, 0u);
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(window->XDisplay(), editor, &attrs));
  EXPECT_EQ(attrs.x, 0);
  EXPECT_EQ(attrs.y, 0);
  EXPECT_EQ(attrs.width, kEditorW);
  EXPECT_EQ(attrs.height, kEditorH);
  EXPECT_EQ(attrs.map_state, IsViewable);

  // The untouched editor: every switch and selector at its first frame.
  const StripPlace* places[] = {&kDcBlockPlace,     &kMutePlace,       &kPhaseLPlace,
                                &kPhaseRPlace, &kAutoGainOnOffPlace,   &kClipPlace,
                                &kLimitPlace,  &kChannelSelectorPlace,  &kAutoGainModePlace};
  const Picture shot = ShotWhen([&](const Picture& p) {
    for (const StripPlace* place : places)
      if (FrameDiff(p, *place, 1) > kPixelTol) return false;
    return true;
  });
  ASSERT_EQ(shot.w, kEditorW);
  ASSERT_EQ(shot.h, kEditorH);
  for (const StripPlace* place : places)
  {
    SCOPED_TRACE(place->name);
    EXPECT_LE(FrameDiff(shot, *place, 1), kPixelTol);
  }

  // Attaching twice makes no second window.
  EXPECT_NE(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(window->Children().size(), 1u);

  // removed() takes the window away, and its handler and timer with it.
  Remove();
  EXPECT_TRUE(window->Children().empty());
  EXPECT_EQ(loop.EventHandlerCount(), 0u);
  EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(BundleEditorWindow, ClickOnTheDcSwitchIsOneEditGestureTheHostSees)
{
  ASSERT_TRUE(Attach());
  ASSERT_NE(EditorWindow(), 0u);
  ShotWhen(Shows(kDcBlockPlace, 1));

  // Two presses inside the switch, far enough apart not to make a double click.
  struct Press
  {
    int x, y;
    Vst::ParamValue value;
    const char* text;
    int frame;
  };
  const Press presses[] = {{116, 16, 1.0, "on", 2}, {135, 35, 0.0, "off", 1}};
  for (const Press& p : presses)
  {
    SCOPED_TRACE(p.text);
    plugin->Handler().ClearCalls();
    XClick(p.x, p.y);
    loop.Run(3000, [&] { return LastCallIsEnd(); });
    const auto calls = plugin->Handler().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kBegin);
    EXPECT_EQ(calls[1].kind, HandlerCall::kPerform);
    EXPECT_EQ(calls[1].value, p.value);
    EXPECT_EQ(calls[2].kind, HandlerCall::kEnd);
    for (const auto& c : calls) EXPECT_EQ(c.id, 0u);
    EXPECT_EQ(plugin->Normalized(0), p.value);
    EXPECT_EQ(plugin->ValueText(0, plugin->Normalized(0)), p.text);

    const Picture shot = ShotWhen(Shows(kDcBlockPlace, p.frame));
    EXPECT_LE(FrameDiff(shot, kDcBlockPlace, p.frame), kPixelTol);
    EXPECT_LE(FrameDiff(shot, kMutePlace, 1), kPixelTol);
  }
}

TEST_F(BundleEditorWindow, ShowsWhatTheProcessorMeasuredAndWhatTheHostSet)
{
  // One block of constant 0.25 (-12.04 dB) before the editor opens: bars and
  // hold markers just under -12 dB (frames 50 and 24), both readouts "-12.04".
  ASSERT_TRUE(plugin->SetChannels(2));
  ASSERT_TRUE(plugin->Start(48000, 480, Vst::kSample32));
  olhost::AudioBuffers<float> in(2, 480), out(2, 480);
  for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.25f);
  ASSERT_EQ(plugin->Process(in.Ptrs(), out.Ptrs(), 480), kResultOk);
  // Host changes after the block, with no audio.
  plugin->SetParam(Id("Limit"), 1.0);
  plugin->SetParam(Id("Channel Selector"), 2.0 / 3.0); // "R"
  ASSERT_EQ(plugin->Flush(), kResultOk);

  ASSERT_TRUE(Attach());
  Picture shot = ShotWhen([](const Picture& p) { return MeterDiff(p, 0, 50, 24) <= kPixelTol; });
  for (int m = 0; m < 4; ++m)
  {
    SCOPED_TRACE(kMeters[m].name);
    EXPECT_LE(MeterDiff(shot, m, 50, 24), kPixelTol);
  }
  for (int r = 0; r < 2; ++r)
  {
    SCOPED_TRACE(r);
    const IRECT ink = ReadoutInk(shot, r);
    ASSERT_TRUE(ink.HasArea());
    EXPECT_GT(ink.W(), kReadouts[r].W()); // "-12.04" is wider than its rectangle, not clipped
    EXPECT_NEAR(ink.MW(), kReadouts[r].MW(), 2.0);
  }
  EXPECT_LE(FrameDiff(shot, kLimitPlace, 2), kPixelTol);
  EXPECT_LE(FrameDiff(shot, kChannelSelectorPlace, 3), kPixelTol);
  EXPECT_LE(FrameDiff(shot, kMutePlace, 1), kPixelTol);

  // A host change while the editor is open shows on a following tick.
  plugin->SetParam(Id("Mute"), 1.0);
  ASSERT_EQ(plugin->Flush(), kResultOk);
  shot = ShotWhen(Shows(kMutePlace, 2));
  EXPECT_LE(FrameDiff(shot, kMutePlace, 2), kPixelTol);
  plugin->Stop();
}

TEST_F(BundleEditorWindow, OpensAndClosesAgainWhileTheAudioThreadProcesses)
{
  ASSERT_TRUE(plugin->SetChannels(2));
  ASSERT_TRUE(plugin->Start(48000, 256, Vst::kSample32));
  const int filesBefore = OpenFileCount();

  {
    olhost::AudioBuffers<float> in(2, 256), out(2, 256);
    int n = 0;
    RepeatingThread audio([&] {
      for (auto& ch : in.data)
        for (int i = 0; i < 256; ++i)
          ch[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(0.05 * (n * 256 + i)));
      plugin->Process(in.Ptrs(), out.Ptrs(), 256);
      ++n;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });

    for (int i = 0; i < 6; ++i)
    {
      SCOPED_TRACE(i);
      ASSERT_TRUE(Attach());
      EXPECT_NE(EditorWindow(), 0u);
      loop.Run(60); // a couple of redraw ticks with the meters moving
      EXPECT_EQ(loop.TimerCount(), 1u);
      Remove();
      EXPECT_TRUE(window->Children().empty());
      EXPECT_EQ(loop.EventHandlerCount() + loop.TimerCount(), 0u);
    }
  } // the audio thread stopped and joined
  plugin->Stop();
  EXPECT_EQ(OpenFileCount(), filesBefore);

  // Opened once more, it shows the levels at once: readouts with text and
  // peak bars lit above their unlit frame.
  ASSERT_TRUE(Attach());
  const Picture shot = ShotWhen([](const Picture& p) { return ReadoutInk(p, 0).HasArea(); });
  EXPECT_TRUE(ReadoutInk(shot, 0).HasArea());
  EXPECT_TRUE(ReadoutInk(shot, 1).HasArea());
  EXPECT_GT(MeterDiff(shot, 0, 1, 1), 40);
  EXPECT_GT(MeterDiff(shot, 1, 1, 1), 40);

  // A view released and a new one made: the new one opens as well.
  ReleaseView();
  EXPECT_TRUE(window->Children().empty());
  view = plugin->CreateView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Attach());
  EXPECT_NE(EditorWindow(), 0u);
}

} // namespace

// ---------------------------------------------------------------- the editor in a host's hands

#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

// VST 3 virtual key code of Return (VirtualKeyCodes).
constexpr int16 kVstKeyReturn = 4;

int CountCalls(const std::vector<HandlerCall>& calls, HandlerCall::Kind kind, Vst::ParamID id)
{
  return static_cast<int>(
    std::count_if(calls.begin(), calls.end(), [&](const HandlerCall& c) { return c.kind == kind && c.id == id; }));
}

class BundleEditorInHostsHands : public BundleEditorWindow
{
protected:
  // Buttons, the wheel and keys through the X server.
  void XButton(unsigned button, bool down)
  {
    XTestFakeButtonEvent(window->XDisplay(), button, down ? True : False, CurrentTime);
    XFlush(window->XDisplay());
  }
  void XWheelUp(int x, int y)
  {
    XMoveTo(x, y);
    XButton(4, true);
    XButton(4, false);
  }
  void XKey(unsigned long keysym)
  {
    Display* d = window->XDisplay();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
  }
  // Runs the host's loop until the host has seen `n` calls of `kind` for `id`.
  bool RunUntilCalls(HandlerCall::Kind kind, Vst::ParamID id, int n)
  {
    return loop.Run(5000, [&] { return CountCalls(plugin->Handler().Calls(), kind, id) >= n; });
  }
  // The view's key probe: a key release is reported as handled only while
  // the text entry (or menu) is open, and changes nothing.
  bool EntryOpen() { return view->onKeyUp('0', 0, 0) == kResultTrue; }

  // What an in-process editor shows for the given plain values, to compare
  // with the bundle's window region by region.
  struct Reference
  {
    Picture picture;
    IRECT gainKnobArea;
  };
  static Reference ReferenceFor(const std::vector<std::pair<int, double>>& values)
  {
    IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
    OrvaneLumetrim plug{IPlugInstanceInfo()};
    for (const auto& v : values) HostSet(&plug, v.first, v.second);
    IGraphics* g = plug.GetGUI();
    cairo_surface_t* s = g->RenderSnapshot();
    Reference ref{FromSurface(s), g->GetControl(8)->DrawArea(g)};
    cairo_surface_destroy(s);
    return ref;
  }
  // The bundle's window shows the reference's gain knob (frame and text)
  // and the DC Block switch at `dcFrame`.
  static bool ShowsGainKnobAndDc(const Picture& shot, const Reference& ref, int dcFrame)
  {
    return shot.w == kEditorW && MaxDiff(shot, ref.picture, ref.gainKnobArea) <= kPixelTol &&
           FrameDiff(shot, kDcBlockPlace, dcFrame) <= kPixelTol;
  }
};

TEST_F(BundleEditorInHostsHands, ShowsWhatTheHostSetThroughTheControllerAlone)
{
  // The host's own generic editor or an undo with the transport stopped:
  // setParamNormalized only, no block processed.
  Vst::IEditController* controller = plugin->Controller();
  ASSERT_EQ(controller->setParamNormalized(Id("DC Block"), 1.0), kResultTrue);
  ASSERT_EQ(controller->setParamNormalized(Id("Gain Level"), (12.0 + 60.0) / 120.0), kResultTrue);
  const Reference plus12 = ReferenceFor({{kDcBlock, 1.0}, {kGainLevel, 12.0}});

  ASSERT_TRUE(Attach());
  Picture shot = ShotWhen([&](const Picture& p) { return ShowsGainKnobAndDc(p, plus12, 2); });
  EXPECT_LE(FrameDiff(shot, kDcBlockPlace, 2), kPixelTol) << "the switch is lit";
  EXPECT_LE(MaxDiff(shot, plus12.picture, plus12.gainKnobArea), kPixelTol) << "the +12 dB frame and text";
  EXPECT_LE(FrameDiff(shot, kMutePlace, 1), kPixelTol);

  // With the editor open, a further host change shows on a following tick.
  ASSERT_EQ(controller->setParamNormalized(Id("DC Block"), 0.0), kResultTrue);
  ASSERT_EQ(controller->setParamNormalized(Id("Gain Level"), (-6.0 + 60.0) / 120.0), kResultTrue);
  const Reference minus6 = ReferenceFor({{kGainLevel, -6.0}});
  shot = ShotWhen([&](const Picture& p) { return ShowsGainKnobAndDc(p, minus6, 1); });
  EXPECT_LE(FrameDiff(shot, kDcBlockPlace, 1), kPixelTol);
  EXPECT_LE(MaxDiff(shot, minus6.picture, minus6.gainKnobArea), kPixelTol);
  // Showing is all: the host is told nothing back.
  EXPECT_TRUE(plugin->Handler().Calls().empty());
}

TEST_F(BundleEditorInHostsHands, KeysStayWithTheHostUnlessTheTextEntryTakesThem)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  EXPECT_EQ(view->onKeyDown(' ', 0, 0), kResultFalse);
  EXPECT_EQ(view->onKeyUp(' ', 0, 0), kResultFalse);

  // A click on a switch takes neither the X focus nor the host's keys.
  XClick(116, 16);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, Id("DC Block"), 1));
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(window->XDisplay(), &focus, &revert);
  EXPECT_NE(focus, EditorWindow());
  EXPECT_EQ(view->onKeyDown(' ', 0, 0), kResultFalse);
  EXPECT_EQ(view->onKeyDown(0, kVstKeyReturn, 0), kResultFalse);

  // The gain knob's text opens the entry: now the keys are its own.
  XClick(168, 269);
  ASSERT_TRUE(loop.Run(5000, [&] { return EntryOpen(); }));
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, Id("Gain Level"), 1)); // the opening press's own gesture
  plugin->Handler().ClearCalls();
  EXPECT_EQ(view->onKeyDown('1', 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyUp('1', 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyDown(0, kVstKeyReturn, 0), kResultTrue);
  const auto calls = plugin->Handler().Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerform);
  EXPECT_DOUBLE_EQ(calls[1].value, (1.0 + 60.0) / 120.0);
  EXPECT_EQ(olhost::GestureFault(calls), "");
  // Closed again, the entry leaves the keys to the host.
  EXPECT_EQ(view->onKeyDown(' ', 0, 0), kResultFalse);
  EXPECT_EQ(view->onKeyUp(0, kVstKeyReturn, 0), kResultFalse);
}

TEST_F(BundleEditorInHostsHands, DoubleClickInsideTheOpenEntryKeepsTheTypedText)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  XClick(168, 269);
  ASSERT_TRUE(loop.Run(5000, [&] { return EntryOpen(); }));
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, Id("Gain Level"), 1)); // the opening press's own gesture
  plugin->Handler().ClearCalls();
  EXPECT_EQ(view->onKeyDown('1', 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyDown('2', 0, 0), kResultTrue);

  // A double click inside the field (away from the press that opened it, so
  // that press and the next make no double click of their own), then Enter
  // through the X server: the typed 12 dB arrive as the only edit.
  XClick(161, 269);
  XClick(161, 269);
  XKey(XK_Return);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, Id("Gain Level"), 1));
  loop.Run(100); // anything else the clicks might still bring
  const auto calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerform);
  EXPECT_DOUBLE_EQ(calls[1].value, (12.0 + 60.0) / 120.0);
  EXPECT_FALSE(EntryOpen());
}

TEST_F(BundleEditorInHostsHands, WheelWhileAPressIsHeldSendsNoEditOutsideItsGesture)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  const Vst::ParamID gain = Id("Gain Level"), pan = Id("Pan");

  // Drag the gain knob up, then over the pan knob, and turn the wheel there
  // with the button still held.
  XMoveTo(140, 240);
  XButton(1, true);
  XMoveTo(140, 200);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kPerform, gain, 2));
  XWheelUp(63, 341);
  XWheelUp(63, 341);
  XButton(1, false);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, gain, 1));
  loop.Run(100);
  auto calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  EXPECT_EQ(CountCalls(calls, HandlerCall::kPerform, pan), 0) << "the wheel is ignored while a press is held";
  EXPECT_EQ(CountCalls(calls, HandlerCall::kBegin, gain), 1);

  // Released, the wheel edits the pan knob in a gesture of its own.
  plugin->Handler().ClearCalls();
  XWheelUp(63, 341);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, pan, 1));
  calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  EXPECT_EQ(CountCalls(calls, HandlerCall::kPerform, pan), 1);
}

TEST_F(BundleEditorInHostsHands, ClosingTheEditorMidDragEndsTheGesture)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  const Vst::ParamID gain = Id("Gain Level");
  XMoveTo(140, 240);
  XButton(1, true);
  XMoveTo(140, 200);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kPerform, gain, 2));

  Remove(); // the host closes the editor while the knob is held
  auto calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  EXPECT_EQ(CountCalls(calls, HandlerCall::kBegin, gain), 1);
  EXPECT_EQ(CountCalls(calls, HandlerCall::kEnd, gain), 1);
  XButton(1, false);

  // Opened again, the next press is a complete gesture of its own.
  plugin->Handler().ClearCalls();
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  XClick(116, 16);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, Id("DC Block"), 1));
  calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  EXPECT_EQ(CountCalls(calls, HandlerCall::kEnd, gain), 0);
}

// A host's run loop that is freed when the last reference to it goes; it
// notes how many handlers and timers were still registered at that moment.
class FreedRunLoop final : public olhost::RunLoop
{
public:
  struct Log
  {
    bool freed = false;
    size_t registeredWhenFreed = 0;
  };
  explicit FreedRunLoop(Log* log) : mLog(log) {}
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const Steinberg::uint32 n = --mRefs;
    if (n == 0)
    {
      mLog->freed = true;
      mLog->registeredWhenFreed = EventHandlerCount() + TimerCount();
      delete this;
    }
    return n;
  }

private:
  Log* mLog;
  Steinberg::uint32 mRefs = 1;
};

TEST_F(BundleEditorInHostsHands, TheRunLoopOutlivesTheWindowsUseOfItInEitherOrder)
{
  for (const bool frameFirst : {true, false})
  {
    SCOPED_TRACE(frameFirst ? "setFrame(nullptr), then removed" : "removed, then setFrame(nullptr)");
    if (!view) view = plugin->CreateView();
    ASSERT_NE(view, nullptr);
    FreedRunLoop::Log log;
    auto* hostLoop = new FreedRunLoop(&log);
    olhost::PlugFrame hostFrame(hostLoop);
    view->setFrame(&hostFrame);
    ASSERT_EQ(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    hostLoop->Run(100); // a few redraw ticks
    EXPECT_EQ(hostLoop->TimerCount(), 1u);
    hostLoop->release(); // the host's own reference goes; the plug-in's hold it

    if (frameFirst)
    {
      view->setFrame(nullptr);
      EXPECT_EQ(view->removed(), kResultOk);
    }
    else
    {
      EXPECT_EQ(view->removed(), kResultOk);
      view->setFrame(nullptr);
    }
    EXPECT_TRUE(log.freed) << "every reference given back";
    EXPECT_EQ(log.registeredWhenFreed, 0u) << "unregistered before the loop went";
    EXPECT_TRUE(window->Children().empty());
    view->release();
    view = nullptr;
  }
}

} // namespace

// ---------------------------------------------------------------- habits of other hosts

#include "FailingAllocator.h"

#include <poll.h>

namespace {

// A host's own X error handler: the plug-in's X errors must never reach it.
int gHostXErrors = 0;
int CountHostXError(Display*, XErrorEvent*)
{
  ++gHostXErrors;
  return 0;
}

// The handler installed while a test runs, and the one before it again after.
class HostXErrorHandler
{
public:
  HostXErrorHandler() : mPrevious(XSetErrorHandler(CountHostXError)) { gHostXErrors = 0; }
  ~HostXErrorHandler() { XSetErrorHandler(mPrevious); }
  // The host's handler is still the one installed.
  static bool Installed()
  {
    const XErrorHandler current = XSetErrorHandler(CountHostXError);
    return current == CountHostXError;
  }

private:
  XErrorHandler mPrevious;
};

// A component handler that lets the host act inside beginEdit, as hosts that
// rebuild their user interface on an edit do.
class ActingHandler : public olhost::ComponentHandler
{
public:
  std::function<void()> onBegin; // run once, inside the next beginEdit
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override
  {
    const tresult r = ComponentHandler::beginEdit(id);
    if (onBegin)
    {
      auto act = std::move(onBegin);
      onBegin = nullptr;
      act();
    }
    return r;
  }
};

// A host run loop that also lets the test call the editor's descriptor
// handler and timer itself (the loop's own work allocates).
class CallbackLoop final : public olhost::RunLoop
{
public:
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    events = handler;
    eventsFd = fd;
    return RunLoop::registerEventHandler(handler, fd);
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    timer = handler;
    return RunLoop::registerTimer(handler, ms);
  }
  Linux::IEventHandler* events = nullptr;
  Linux::FileDescriptor eventsFd = -1;
  Linux::ITimerHandler* timer = nullptr;
};

class BundleEditorHostHabits : public BundleEditorInHostsHands
{
protected:
  // The X input focus, as the host's connection sees it.
  unsigned long Focus() const
  {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(window->XDisplay(), &focus, &revert);
    return focus;
  }
  // Key presses the host's window received since the last call.
  int HostKeys()
  {
    Display* d = window->XDisplay();
    XSync(d, False);
    int n = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(d, window->Id(), KeyPress, &ev)) ++n;
    return n;
  }
  // A press of `keysym`, after which the host's loop runs long enough for
  // the editor to take it if it would: the number of times the host got it.
  int HostGetsKey(unsigned long keysym)
  {
    HostKeys();
    XKey(keysym);
    loop.Run(100);
    return HostKeys();
  }
};

TEST_F(BundleEditorHostHabits, HostWindowDestroyedFirstLeavesTheHostRunning)
{
  enum After
  {
    kRunLoop,
    kParameterChangeAndRedraw,
    kRemovedAtOnce
  };
  const struct
  {
    After after;
    const char* name;
  } cases[] = {{kRunLoop, "then the run loop"},
               {kParameterChangeAndRedraw, "then a parameter change and a redraw"},
               {kRemovedAtOnce, "then removed() at once"}};
  HostXErrorHandler hostHandler;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (!view) view = plugin->CreateView();
    ASSERT_NE(view, nullptr);
    std::string error;
    if (!window) window = olhost::X11HostWindow::Open(kEditorW, kEditorH, "bundle editor test", &error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(Attach());
    ShotWhen(Shows(kDcBlockPlace, 1));
    // The gain knob held and dragged: its gesture is in progress.
    plugin->Handler().ClearCalls();
    XMoveTo(140, 240);
    XButton(1, true);
    XMoveTo(140, 200);
    ASSERT_TRUE(RunUntilCalls(HandlerCall::kPerform, Id("Gain Level"), 2));

    window->Destroy(); // the editor's window goes with it
    switch (c.after)
    {
      case kRunLoop: loop.Run(200); break;
      case kParameterChangeAndRedraw:
        ASSERT_EQ(plugin->Controller()->setParamNormalized(Id("Mute"), 1.0), kResultTrue);
        plugin->SetParam(Id("Gain Level"), 0.75);
        ASSERT_EQ(plugin->Flush(), kResultOk);
        loop.Run(200);
        break;
      case kRemovedAtOnce: break;
    }
    if (c.after != kRemovedAtOnce)
    {
      EXPECT_EQ(CountCalls(plugin->Handler().Calls(), HandlerCall::kEnd, Id("Gain Level")), 1)
        << "the gesture ends once the editor finds its window gone";
    }
    Remove();
    XButton(1, false);
    const auto calls = plugin->Handler().Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(calls, HandlerCall::kEnd, Id("Gain Level")), 1);
    EXPECT_EQ(loop.EventHandlerCount() + loop.TimerCount(), 0u);
    EXPECT_EQ(gHostXErrors, 0) << "an X error of the editor reached the host's handler";
    EXPECT_TRUE(HostXErrorHandler::Installed()) << "the host's X error handler was replaced";
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    window.reset();
  }

  // The plug-in goes on: it processes, and its editor opens in a new window.
  ASSERT_TRUE(plugin->SetChannels(2));
  ASSERT_TRUE(plugin->Start(48000, 64, Vst::kSample32));
  olhost::AudioBuffers<float> in(2, 64), out(2, 64);
  EXPECT_EQ(plugin->Process(in.Ptrs(), out.Ptrs(), 64), kResultOk);
  plugin->Stop();
  std::string error;
  window = olhost::X11HostWindow::Open(kEditorW, kEditorH, "bundle editor test", &error);
  ASSERT_TRUE(window) << error;
  view = plugin->CreateView();
  ASSERT_TRUE(Attach());
  EXPECT_LE(FrameDiff(ShotWhen(Shows(kMutePlace, 2)), kMutePlace, 2), kPixelTol);
  EXPECT_EQ(gHostXErrors, 0);
}

TEST_F(BundleEditorHostHabits, KeysReachTheHostWhereverThePointerIsUnlessTheEntryIsOpen)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  // The host listens for keys on its window, which has the focus.
  Display* d = window->XDisplay();
  XSelectInput(d, window->Id(), KeyPressMask);
  XSetInputFocus(d, window->Id(), RevertToParent, CurrentTime);
  ASSERT_EQ(Focus(), window->Id());

  XTestFakeMotionEvent(d, DefaultScreen(d), 500, 700, CurrentTime); // outside the editor
  EXPECT_EQ(HostGetsKey(XK_space), 1) << "pointer outside the editor";
  XMoveTo(60, 300);
  EXPECT_EQ(HostGetsKey(XK_space), 1) << "pointer over the idle editor";

  // The gain knob's text opens the entry, which then has the focus and the keys.
  const Vst::ParamID gain = Id("Gain Level");
  XClick(168, 269);
  ASSERT_TRUE(loop.Run(5000, [&] { return EntryOpen() && Focus() == EditorWindow(); }));
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, gain, 1)); // the opening press's own gesture
  plugin->Handler().ClearCalls();
  HostKeys();
  XKey(XK_1);
  XKey(XK_2);
  XKey(XK_Return);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, gain, 1));
  EXPECT_EQ(HostKeys(), 0) << "the entry's keys are its own";
  const auto calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_DOUBLE_EQ(calls[1].value, (12.0 + 60.0) / 120.0);

  // Closed with Enter, the entry hands the focus back to the host's window.
  ASSERT_TRUE(loop.Run(5000, [&] { return Focus() == window->Id(); }));
  EXPECT_EQ(HostGetsKey(XK_space), 1) << "after the entry, pointer over it";
  XMoveTo(60, 300);
  EXPECT_EQ(HostGetsKey(XK_space), 1) << "after the entry, pointer over the editor";
}

TEST_F(BundleEditorHostHabits, HostThatClosesTheEditorInsideBeginEditGetsEveryEnd)
{
  ActingHandler handler;
  ASSERT_EQ(plugin->Controller()->setComponentHandler(&handler), kResultTrue);
  const Vst::ParamID gain = Id("Gain Level");
  const struct
  {
    const char* name;
    int x, y;
  } presses[] = {{"on the gain knob's text", 168, 269}, {"on the gain knob's body", 140, 240}};
  for (const auto& p : presses)
  {
    SCOPED_TRACE(p.name);
    handler.ClearCalls();
    ASSERT_TRUE(Attach());
    ShotWhen(Shows(kDcBlockPlace, 1));
    handler.onBegin = [this] { Remove(); };
    XClick(p.x, p.y);
    ASSERT_TRUE(loop.Run(5000, [&] { return !attached; })) << "the host closed the editor";
    const auto calls = handler.Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(calls, HandlerCall::kBegin, gain), 1);
    EXPECT_EQ(CountCalls(calls, HandlerCall::kEnd, gain), 1);
    EXPECT_EQ(loop.EventHandlerCount() + loop.TimerCount(), 0u);

    // Opened again, the editor has no entry open and the next click is a
    // whole gesture of its own.
    handler.ClearCalls();
    ASSERT_TRUE(Attach());
    ShotWhen(Shows(kDcBlockPlace, 1));
    EXPECT_FALSE(EntryOpen());
    XClick(116, 16);
    ASSERT_TRUE(loop.Run(5000, [&] { return CountCalls(handler.Calls(), HandlerCall::kEnd, Id("DC Block")) == 1; }));
    EXPECT_EQ(olhost::GestureFault(handler.Calls()), "");
    loop.Run(300); // no double click with the next press
    XClick(135, 35);
    ASSERT_TRUE(loop.Run(5000, [&] { return CountCalls(handler.Calls(), HandlerCall::kEnd, Id("DC Block")) == 2; }));
    Remove();
  }
  plugin->Controller()->setComponentHandler(&plugin->Handler());
}

// An allocation that fails while the editor takes a key for its text entry
// ends that call only, whichever way the key comes: through the view, or
// through X to the run loop's descriptor callback or to a redraw tick. Every
// allocation of the call fails in turn. The entry's Enter commits typed
// text to the host, whose record of edits allocates as it grows.
TEST_F(BundleEditorHostHabits, AllocationFailureDuringAKeyLeavesHostAndPlugInRunning)
{
  CallbackLoop hostLoop;
  olhost::PlugFrame hostFrame(&hostLoop);
  view->setFrame(&hostFrame);
  ASSERT_EQ(view->attached(window->ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  attached = true;
  hostLoop.Run(100);
  ASSERT_NE(hostLoop.events, nullptr);
  ASSERT_NE(hostLoop.timer, nullptr);
  const Vst::ParamID gain = Id("Gain Level");
  Display* d = window->XDisplay();
  XSetInputFocus(d, window->Id(), RevertToParent, CurrentTime);

  int round = 0;
  std::vector<std::unique_ptr<olhost::ComponentHandler>> hosts;
  // The entry open with a digit of this round's own typed (so that Enter is
  // an edit), and a fresh record of edits on the host's side.
  auto prepare = [&] {
    ++round;
    if (!EntryOpen())
    {
      XClick(round % 2 ? 162 : 174, 269); // never a double click with the last press
      ASSERT_TRUE(hostLoop.Run(5000, [&] { return EntryOpen() && Focus() == EditorWindow(); }));
    }
    ASSERT_EQ(view->onKeyDown(static_cast<char16>('1' + round % 9), 0, 0), kResultTrue);
    hosts.push_back(std::make_unique<olhost::ComponentHandler>());
    ASSERT_EQ(plugin->Controller()->setComponentHandler(hosts.back().get()), kResultTrue);
  };
  // Enter through the X server, waiting on the editor's connection.
  auto enterThroughX = [&] {
    XKey(XK_Return);
    XSync(d, False);
    pollfd fd = {hostLoop.eventsFd, POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
  };
  const struct
  {
    const char* name;
    bool throughX;
    std::function<void()> take;
  } paths[] = {
    {"through the view's onKeyDown", false, [&] { view->onKeyDown(0, kVstKeyReturn, 0); }},
    {"through X to the descriptor callback", true, [&] { hostLoop.events->onFDIsSet(hostLoop.eventsFd); }},
    {"through X to a redraw tick", true, [&] { hostLoop.timer->onTimer(); }},
  };
  for (const auto& path : paths)
  {
    SCOPED_TRACE(path.name);
    int failures = 0;
    for (;;)
    {
      prepare();
      if (path.throughX) enterThroughX();
      if (HasFatalFailure()) return;
      failalloc::FailAfter(static_cast<std::size_t>(failures));
      path.take();
      failalloc::Disarm();
      if (!failalloc::Failed()) break;
      ++failures;
      ASSERT_LT(failures, 100);
    }
    EXPECT_GE(failures, 1) << "no allocation failed";
    // The round without a failure: the typed value, as one whole edit.
    const auto calls = hosts.back()->Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    ASSERT_EQ(CountCalls(calls, HandlerCall::kPerform, gain), 1);
    EXPECT_DOUBLE_EQ(calls[1].value, (('1' + round % 9 - '0') + 60.0) / 120.0);
    EXPECT_FALSE(EntryOpen());
  }

  // Host and plug-in go on: a click is a whole edit, and audio runs.
  ASSERT_EQ(plugin->Controller()->setComponentHandler(&plugin->Handler()), kResultTrue);
  hostLoop.Run(500); // no double click with the last press
  XClick(116, 16);
  ASSERT_TRUE(
    hostLoop.Run(5000, [&] { return CountCalls(plugin->Handler().Calls(), HandlerCall::kEnd, Id("DC Block")) == 1; }));
  EXPECT_EQ(plugin->Normalized(Id("DC Block")), 1.0);
  ASSERT_TRUE(plugin->SetChannels(2));
  ASSERT_TRUE(plugin->Start(48000, 64, Vst::kSample32));
  olhost::AudioBuffers<float> in(2, 64), out(2, 64);
  EXPECT_EQ(plugin->Process(in.Ptrs(), out.Ptrs(), 64), kResultOk);
  plugin->Stop();
  Remove();
  view->setFrame(nullptr);
}

} // namespace

// ---------------------------------------------------------------- the keyboard and the mouse around the entry

namespace {

class BundleEditorEntry : public BundleEditorHostHabits
{
protected:
  // The host listens for keys on its window, which has the focus.
  void HostTakesTheKeys()
  {
    Display* d = window->XDisplay();
    XSelectInput(d, window->Id(), KeyPressMask | FocusChangeMask);
    XSetInputFocus(d, window->Id(), RevertToParent, CurrentTime);
    XSync(d, False);
  }
  // The times the host's window got the focus since the last call.
  int HostFocusIns()
  {
    Display* d = window->XDisplay();
    XSync(d, False);
    int n = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(d, window->Id(), FocusIn, &ev))
      if (ev.xfocus.detail != NotifyPointer) ++n;
    return n;
  }
  void PointerOutsideTheEditor()
  {
    Display* d = window->XDisplay();
    XTestFakeMotionEvent(d, DefaultScreen(d), 500, 700, CurrentTime);
    XFlush(d);
  }
  // Long enough that the next press makes no double click with the last.
  void PassDoubleClickTime() { loop.Run(500); }
  // With the host's record of edits cleared: a press at editor pixel (x, y),
  // 30 pixels down with the button held, and the release.
  void PressDragDownAndRelease(int x, int y)
  {
    PassDoubleClickTime();
    plugin->Handler().ClearCalls();
    XMoveTo(x, y);
    XButton(1, true);
    for (int dy = 3; dy <= 30; dy += 3) XMoveTo(x, y + dy);
    XButton(1, false);
  }
};

// Whatever presses open, close and reopen entries, the entry that is open
// once the presses are handled has the X focus and every typed key; after
// its Enter the host has the focus back and gets its next key once. The
// same with a host that answers the editor's connection 10 ms late.
TEST_F(BundleEditorEntry, TheKeyboardFollowsTheEntryWhateverOpensOrClosesIt)
{
  struct Input
  {
    int x, y;                 // a click at editor pixel (x, y), or
    unsigned long keysym = 0; // a key, or
    bool entryHasKeys = false; // a wait until the entry has the keys
  };
  struct Case
  {
    const char* name;
    std::vector<Input> inputs; // sent at once, one after the other
    const char* param;         // the parameter of the entry left open
    int presses;               // how many of the clicks were on its text
    int focusBacks;            // how often the host has the focus back meanwhile
    std::vector<unsigned long> typed;
    double typedValue; // normalised
  };
  using namespace paramids;
  const Case cases[] = {
    {"a double click on the Auto Gain Level text", {{78, 282}, {78, 282}}, "Auto Gain Level", 2, 0,
     {XK_minus, XK_1, XK_2}, AutoLevelN(-12.0)},
    {"a press on the pan knob's text while the gain knob's entry is open", {{168, 269}, {91, 371}}, "Pan", 1, 0,
     {XK_1, XK_2}, PanN(12.0)},
    {"Escape in the gain knob's entry, then a press on the width knob's text",
     {{168, 269}, {0, 0, 0, true}, {0, 0, XK_Escape}, {172, 371}}, "Stereo Width", 1, 1, {XK_1, XK_2}, WidthN(12.0)},
    {"a press on the gain knob's text while the Auto Gain Level entry is open", {{78, 282}, {168, 269}},
     "Gain Level", 1, 0, {XK_1, XK_2}, GainN(12.0)},
  };
  // Each case starts from the parameters' defaults.
  const std::pair<const char*, double> defaults[] = {
    {"Gain Level", GainN(0.0)}, {"Auto Gain Level", AutoLevelN(-6.0)}, {"Pan", PanN(0.0)},
    {"Stereo Width", WidthN(100.0)}};

  // Each case in a window of its own; a failing case leaves the next alone.
  auto run = [&](const Case& c, int lateMs) {
    for (const auto& d : defaults)
      ASSERT_EQ(plugin->Controller()->setParamNormalized(Id(d.first), d.second), kResultTrue);
    loop.SetLateness(0);
    ASSERT_TRUE(Attach());
    ShotWhen(Shows(kDcBlockPlace, 1));
    PassDoubleClickTime();
    HostTakesTheKeys();
    HostFocusIns();
    plugin->Handler().ClearCalls();
    loop.SetLateness(lateMs);

    for (const Input& in : c.inputs)
    {
      if (in.entryHasKeys)
        ASSERT_TRUE(loop.Run(5000, [&] { return EntryOpen() && Focus() == EditorWindow(); }));
      else if (in.keysym)
        XKey(in.keysym);
      else
        XClick(in.x, in.y);
    }
    // Once the last click is handled (its gesture ended), an entry is open
    // and has the focus.
    const Vst::ParamID id = Id(c.param);
    ASSERT_TRUE(loop.Run(5000, [&] {
      return CountCalls(plugin->Handler().Calls(), HandlerCall::kEnd, id) >= c.presses && EntryOpen() &&
             Focus() == EditorWindow();
    })) << "an entry is open and has the focus";
    EXPECT_EQ(HostFocusIns(), c.focusBacks) << "the editor gave the focus back while an entry stayed open";

    // Typed with the pointer outside the editor: every key is the entry's.
    PointerOutsideTheEditor();
    HostKeys();
    for (const unsigned long k : c.typed) XKey(k);
    XKey(XK_Return);
    ASSERT_TRUE(loop.Run(5000, [&] {
      return CountCalls(plugin->Handler().Calls(), HandlerCall::kPerform, id) >= 1 && LastCallIsEnd();
    })) << "the typed value is committed";
    const auto calls = plugin->Handler().Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(calls, HandlerCall::kPerform, id), 1);
    EXPECT_DOUBLE_EQ(plugin->Normalized(id), c.typedValue);
    EXPECT_EQ(HostKeys(), 0) << "a key of the entry's reached the host";
    EXPECT_FALSE(EntryOpen());

    // Enter gave the focus back, once: the host gets its next key, once.
    ASSERT_TRUE(loop.Run(5000, [&] { return Focus() == window->Id(); }));
    EXPECT_EQ(HostFocusIns(), 1);
    EXPECT_EQ(HostGetsKey(XK_space), 1);
  };
  for (const int lateMs : {0, 10})
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.name) + (lateMs ? ", the host 10 ms late" : ", the host at once"));
      run(c, lateMs);
      loop.SetLateness(0);
      if (attached) Remove();
    }
  }

  // A double click on a knob's text restores its default and closes the
  // entry: the keys stay the host's.
  ASSERT_EQ(plugin->Controller()->setParamNormalized(Id("Gain Level"), paramids::GainN(12.0)), kResultTrue);
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  HostTakesTheKeys();
  loop.SetLateness(10);
  XClick(168, 269);
  XClick(168, 269);
  ASSERT_TRUE(loop.Run(5000, [&] { return plugin->Normalized(Id("Gain Level")) == 0.5; }));
  loop.SetLateness(0);
  loop.Run(100); // anything else the clicks might still bring
  EXPECT_FALSE(EntryOpen());
  EXPECT_EQ(Focus(), window->Id());
  EXPECT_EQ(HostGetsKey(XK_space), 1);
}

// The click that opens a knob's text entry moves nothing, however the mouse
// moves before its release; the entry then commits or cancels the value it
// shows. A press off the text still drags the knob.
TEST_F(BundleEditorEntry, APressOnAKnobsTextStartsNoDrag)
{
  ASSERT_TRUE(Attach());
  ShotWhen(Shows(kDcBlockPlace, 1));
  const Vst::ParamID gain = Id("Gain Level");
  for (const unsigned long closingKey : {XK_Return, XK_Escape})
  {
    SCOPED_TRACE(closingKey == XK_Return ? "closed with Enter" : "closed with Escape");
    PressDragDownAndRelease(168, 269);
    // The release ends the press's gesture, after every movement before it.
    ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, gain, 1));
    auto calls = plugin->Handler().Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(calls, HandlerCall::kBegin, gain), 1);
    EXPECT_EQ(CountCalls(calls, HandlerCall::kPerform, gain), 0) << "the knob moved behind the entry";
    EXPECT_EQ(plugin->Normalized(gain), 0.5);
    EXPECT_TRUE(EntryOpen());

    XKey(closingKey);
    ASSERT_TRUE(loop.Run(5000, [&] { return !EntryOpen(); }));
    calls = plugin->Handler().Calls();
    EXPECT_EQ(olhost::GestureFault(calls), "");
    EXPECT_EQ(CountCalls(calls, HandlerCall::kPerform, gain), 0);
    EXPECT_EQ(plugin->Normalized(gain), 0.5);
  }

  // On the knob's body the press sends the unchanged value, and the drag
  // turns the knob down, in one gesture.
  PressDragDownAndRelease(140, 240);
  ASSERT_TRUE(RunUntilCalls(HandlerCall::kEnd, gain, 1));
  const auto calls = plugin->Handler().Calls();
  EXPECT_EQ(olhost::GestureFault(calls), "");
  EXPECT_EQ(CountCalls(calls, HandlerCall::kBegin, gain), 1);
  ASSERT_GE(CountCalls(calls, HandlerCall::kPerform, gain), 2);
  EXPECT_EQ(calls[1].value, 0.5) << "the press sends the value unchanged";
  EXPECT_LT(plugin->Normalized(gain), 0.5);
  EXPECT_FALSE(EntryOpen());
}

// What the window shows is the editor's own picture, pixel for pixel.
TEST_F(BundleEditorInHostsHands, TheWindowShowsTheEditorsPictureExactly)
{
  const Vst::ParamID ids[] = {Id("DC Block"), Id("Gain Level"), Id("Channel Selector")};
  const double values[] = {1.0, paramids::GainN(12.0), paramids::SelectorN(2)};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(plugin->Controller()->setParamNormalized(ids[i], values[i]), kResultTrue);
  const Reference ref = ReferenceFor({{kDcBlock, 1.0}, {kGainLevel, 12.0}, {kChannelSelector, 2.0}});
  const IRECT whole(0, 0, kEditorW, kEditorH);
  ASSERT_TRUE(Attach());
  const Picture shot =
    ShotWhen([&](const Picture& p) { return p.w == kEditorW && MaxDiff(p, ref.picture, whole) == 0; });
  ASSERT_EQ(shot.w, kEditorW);
  EXPECT_EQ(MaxDiff(shot, ref.picture, whole), 0);
}

} // namespace
