// What the adapter does inside the plug-in, observed in-process on the Linux
// flavour: parameter changes reaching the plug-in, the host tempo, editor
// edits and menus going to the host, the view's run loop, and a process call
// that allocates nothing.

#include "AllocationCounter.h"
#include "InProcessPlug.h"
#include "IPlugVST3View.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Host identifiers of the bypass and preset parameters; the plug-in's own parameter indexes, 0 to
// 12 in the host list, never take these values.
constexpr ParamID kBypass = 0x62707373;
constexpr ParamID kPreset = 0x70727374;

using inprocess::NewInstance;
using inprocess::PlugOf;

TEST(InProcess, InitialisationBringsEverySmootherTargetToItsDefault)
{
  // Before initialisation the targets are the construction's zeros...
  OrvaneLumetrim* raw = MakePlug();
  EXPECT_EQ(raw->Smoother(kStereoWidth).target, 0.0);
  EXPECT_EQ(raw->Smoother(kAutoGainLevel).target, 0.0);
  raw->release();

  // ... after it, the defaults.
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  ASSERT_NE(p, nullptr);
  // One entry per parameter index: Auto Gain Level (8) defaults to -6 dB and Stereo Width (10) to
  // 100 %, every other target to 0, matching the normalised defaults 0.9 and 0.5 that the host
  // list reports.
  const double defaults[kNumParams] = {0, 0, 0, 0, 0, 0, 0, 0.0, -6.0, 0.0, 100.0, 0, 0};
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(p->Smoother(i).target, defaults[i]) << "parameter " << i;
}

TEST(InProcess, QueueReachesThePlugInButSetParamNormalizedDoesNot)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  ASSERT_TRUE(plug->Start(48000.0, 64, kSample64));
  olhost::AudioBuffers<double> in(2, 64), out(2, 64);

  // At 0.75 the Gain Level parameter reads 0.75 × 120 - 60 = 30 dB, but the smoother target that
  // the audio follows stays at 0 because the value never passed through a process call's queue.
  plug->Controller()->setParamNormalized(kGainLevel, 0.75);
  plug->Process(in.Ptrs(), out.Ptrs(), 64);
  EXPECT_EQ(p->GetParam(kGainLevel)->Value(), 30.0);
  EXPECT_EQ(p->Smoother(kGainLevel).target, 0.0);

  // Queued points are applied inside Process: 0.25 gives 0.25 × 120 - 60 = -30 dB, and Pan at 1.0
  // gives the top of its -100..100 range.
  plug->QueueParam(kGainLevel, 0.25);
  plug->QueueParam(kPan, 1.0);
  plug->Process(in.Ptrs(), out.Ptrs(), 64);
  EXPECT_EQ(p->Smoother(kGainLevel).target, -30.0);
  EXPECT_EQ(p->Smoother(kPan).target, 100.0);

  // A preset recall runs the plug-in's recall for every parameter.
  plug->QueueParam(kPreset, 0.0);
  // After the recall both targets are back at their defaults, 0 dB and centre, undoing the two
  // queued changes.
  plug->Process(in.Ptrs(), out.Ptrs(), 64);
  EXPECT_EQ(p->Smoother(kGainLevel).target, 0.0);
  EXPECT_EQ(p->Smoother(kPan).target, 0.0);
}

TEST(InProcess, SetupProcessingResetsWithTheHostsRateAndBlock)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  // 333 is an odd block size and is taken as given; SampleRateHz reads the rate as a whole number
  // of hertz.
  ASSERT_TRUE(plug->Start(96000.0, 333, kSample32));
  EXPECT_EQ(p->GetSampleRate(), 96000.0);
  EXPECT_EQ(p->GetBlockSize(), 333);
  EXPECT_EQ(p->SampleRateHz(), 96000);
}

TEST(InProcess, TempoComesFromTheContextAndStaysWithoutOne)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  ASSERT_TRUE(plug->Start(48000.0, 64, kSample32));
  olhost::AudioBuffers<float> in(2, 64), out(2, 64);
  ProcessContext ctx = {};
  // The tempo is read only when kTempoValid is set in the context's state.
  ctx.state = ProcessContext::kTempoValid;
  ctx.tempo = 100.0;
  olhost::ProcessOptions withTempo;
  withTempo.context = &ctx;
  plug->Process(in.Ptrs(), out.Ptrs(), 64, withTempo);
  EXPECT_EQ(p->GetTempo(), 100.0);
  plug->Process(in.Ptrs(), out.Ptrs(), 64);
  EXPECT_EQ(p->GetTempo(), 100.0) << "no context: the last tempo stands";
  // With the flag cleared, the 140 in the context is ignored and the tempo stays at 100.
  ctx.state = 0;
  ctx.tempo = 140.0;
  plug->Process(in.Ptrs(), out.Ptrs(), 64, withTempo);
  EXPECT_EQ(p->GetTempo(), 100.0) << "a context without a valid tempo";
}

TEST(InProcess, MonoArrangementConnectsOneChannel)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  // A fresh instance is stereo, so the second channel is connected.
  EXPECT_TRUE(p->IsInChannelConnected(1));
  // Going to one channel disconnects the second input and output; going back to two reconnects
  // them.
  ASSERT_TRUE(plug->SetChannels(1));
  EXPECT_TRUE(p->IsInChannelConnected(0));
  EXPECT_FALSE(p->IsInChannelConnected(1));
  EXPECT_FALSE(p->IsOutChannelConnected(1));
  ASSERT_TRUE(plug->SetChannels(2));
  EXPECT_TRUE(p->IsOutChannelConnected(1));
}

TEST(InProcess, EditorEditsBecomeHostEditGestures)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  // Each editor edit must reach the host handler as a begin, perform, end triple carrying the
  // normalised value, and must also set the smoother target directly: 0.75 maps to 30 dB.
  p->BeginInformHostOfParamChange(kGainLevel);
  p->SetParameterFromGUI(kGainLevel, 0.75);
  p->EndInformHostOfParamChange(kGainLevel);
  const auto calls = plug->Handler().Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, olhost::HandlerCall::kBegin);
  EXPECT_EQ(calls[1].kind, olhost::HandlerCall::kPerform);
  EXPECT_EQ(calls[1].value, 0.75);
  EXPECT_EQ(calls[2].kind, olhost::HandlerCall::kEnd);
  for (const auto& c : calls) EXPECT_EQ(c.id, static_cast<ParamID>(kGainLevel));
  EXPECT_EQ(p->Smoother(kGainLevel).target, 30.0);
}

TEST(InProcess, ContextMenuNeedsTheHostAndAView)
{
  auto plug = NewInstance();
  OrvaneLumetrim* p = PlugOf(*plug);
  // The popup needs both an open view and a component handler; below, each is taken away in turn
  // to show that the call then fails.
  EXPECT_FALSE(p->PopupHostContextMenuForParam(3, 10, 20)) << "no view yet";
  IPlugView* view = plug->CreateView();
  ASSERT_NE(view, nullptr);
  // A second view is refused while the first is alive.
  EXPECT_EQ(plug->CreateView(), nullptr) << "one view at a time";
  // Success makes two handler calls: one asks for the host's context menu for parameter 3, then
  // one shows it at the given view coordinates.
  EXPECT_TRUE(p->PopupHostContextMenuForParam(3, 10, 20));
  const auto calls = plug->Handler().Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, olhost::HandlerCall::kContextMenu);
  EXPECT_EQ(calls[0].id, 3u);
  EXPECT_EQ(calls[1].kind, olhost::HandlerCall::kPopup);
  EXPECT_EQ(calls[1].x, 10);
  EXPECT_EQ(calls[1].y, 20);
  // 99 is no parameter index, so no menu is requested.
  EXPECT_FALSE(p->PopupHostContextMenuForParam(99, 1, 1));
  view->release();
  EXPECT_FALSE(p->PopupHostContextMenuForParam(3, 10, 20)) << "view gone";
  // The handler is removed and a new view opened (the old one is released), so that only the
  // handler is missing.
  plug->Controller()->setComponentHandler(nullptr);
  view = plug->CreateView();
  EXPECT_FALSE(p->PopupHostContextMenuForParam(3, 10, 20)) << "no handler";
  view->release();
}

// A host frame that offers a run loop, counting its references.
class Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultOk; }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
  // Hands out the frame interface always and the run loop only while offerRunLoop is set;
  // QUERY_INTERFACE adds a reference and returns on a match, so refs shows what the view still
  // holds.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
    if (offerRunLoop) QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; }
  // Starts at 1 for the test's own stack object; release only counts down and deletes nothing.
  int refs = 1;
  bool offerRunLoop = true;
};

TEST(InProcess, ViewTakesTheRunLoopFromTheFrame)
{
  auto plug = NewInstance();
  IPlugView* view = plug->CreateView();
  ASSERT_NE(view, nullptr);
  auto* ours = static_cast<IPlugVST3View*>(view);
  Frame frame;
  // Setting the frame makes the view ask it for the run loop, which takes one reference (refs 2);
  // clearing the frame gives that reference back (refs 1).
  EXPECT_EQ(view->setFrame(&frame), kResultTrue);
  EXPECT_EQ(ours->RunLoop(), static_cast<Linux::IRunLoop*>(&frame));
  EXPECT_EQ(frame.refs, 2);
  EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
  EXPECT_EQ(ours->RunLoop(), nullptr);
  EXPECT_EQ(frame.refs, 1);

  Frame noLoop;
  noLoop.offerRunLoop = false;
  // A frame that offers no run loop leaves the view with none.
  view->setFrame(&noLoop);
  EXPECT_EQ(ours->RunLoop(), nullptr);
  // The first frame is set again so the view holds its run loop once more; releasing the view must
  // then drop that reference.
  view->setFrame(&frame);
  view->release();
  EXPECT_EQ(frame.refs, 1) << "the view gives the run loop back when it goes";
}

// The counter is in force for every form of allocation it watches: each
// one inside a window is seen.
TEST(InProcess, AllocationCounterSeesEveryForm)
{
  // alignas(64) exceeds the default new alignment on Linux, so new and delete on Wide go through
  // the align_val_t forms of the operators.
  struct alignas(64) Wide
  {
    double x[8];
  };
  struct Case
  {
    const char* what;
    std::function<void()> allocate;
    // The global counter this form must raise: the operator new forms count in gNewCalls, malloc
    // and aligned_alloc in gMallocCalls.
    const std::atomic<long>& counter;
  };
  // Each lambda keeps its pointer in a volatile variable so the compiler cannot drop the
  // allocation and its release as unused.
  const Case cases[] = {
    {"new", [] { int* volatile p = new int(1); delete p; }, gNewCalls},
    {"new[]", [] { int* volatile p = new int[4]; delete[] p; }, gNewCalls},
    {"aligned new", [] { Wide* volatile p = new Wide; delete p; }, gNewCalls},
    {"aligned new[]", [] { Wide* volatile p = new Wide[2]; delete[] p; }, gNewCalls},
    {"nothrow new", [] { int* volatile p = new (std::nothrow) int(1); delete p; }, gNewCalls},
    {"malloc", [] { void* volatile p = std::malloc(32); std::free(p); }, gMallocCalls},
    {"aligned_alloc", [] { void* volatile p = std::aligned_alloc(64, 128); std::free(p); }, gMallocCalls},
  };
  for (const Case& c : cases)
  {
    // When malloc is not counted, the malloc-family cases are skipped rather than failing.
    if (&c.counter == &gMallocCalls && !kCountsMalloc) continue; // left to the sanitizer
    SCOPED_TRACE(c.what);
    long seen = 0;
    {
      AllocationWindow w;
      c.allocate();
      // The count is read while the window is still open.
      seen = c.counter.load();
    }
    EXPECT_GE(seen, 1);
  }
}

template <class T> void ExpectProcessAllocatesNothing()
{
  auto plug = NewInstance();
  // The sample size follows T: float drives the 32-bit path, double the 64-bit one.
  ASSERT_TRUE(plug->Start(48000.0, 512, sizeof(T) == sizeof(float) ? kSample32 : kSample64));
  olhost::AudioBuffers<T> in(2, 512), out(2, 512);
  // Both input channels carry a steady 0.5, so the chain has a real signal to process.
  for (size_t i = 0; i < 512; ++i) in.data[0][i] = in.data[1][i] = T(0.5);
  plug->Process(in.Ptrs(), out.Ptrs(), 512); // first block outside the count

  ProcessContext ctx = {};
  ctx.state = ProcessContext::kTempoValid;
  ctx.tempo = 133.0;
  olhost::ProcessOptions options;
  options.context = &ctx;
  // Four rounds with block lengths 512, 100, 1 and 2000; the last is longer than the 512 prepared
  // in Start. Round 1 turns auto gain on, round 2 bypass, and round 3 recalls the preset.
  const int lengths[] = {512, 100, 1, 2000};
  long allocations = 0;
  for (int round = 0; round < 4; ++round)
  {
    // Queueing happens before the window opens, so only the Process call is measured.
    plug->QueueParam(kGainLevel, 0.6);
    plug->QueueParam(kLimit, 1.0);
    plug->QueueParam(kAutoGainOnOff, round == 1 ? 1.0 : 0.0);
    plug->QueueParam(kBypass, round == 2 ? 1.0 : 0.0);
    if (round == 3) plug->QueueParam(kPreset, 0.0);
    // These buffers are made before the window opens, so their own vectors are not counted; 2000
    // frames cover the longest length.
    olhost::AudioBuffers<T> bigIn(2, 2000), bigOut(2, 2000);
    AllocationWindow w;
    plug->Process(bigIn.Ptrs(), bigOut.Ptrs(), lengths[round], options);
    // The four counters are read while the window is open, and each round adds its own share to
    // the total, which must stay 0.
    allocations += gNewCalls + gDeleteCalls + gMallocCalls + gFreeCalls;
  }
  EXPECT_EQ(allocations, 0) << "operator new or delete, malloc or free while processing";
}

TEST(InProcess, ProcessAllocatesNothing32)
{
  ExpectProcessAllocatesNothing<float>();
}

TEST(InProcess, ProcessAllocatesNothing64)
{
  ExpectProcessAllocatesNothing<double>();
}

} // namespace
