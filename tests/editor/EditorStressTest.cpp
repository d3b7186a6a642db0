// The hand-over between the audio thread and the editor under load: one
// thread processes blocks, one pushes host parameter changes and state
// restores, and the drawing thread redraws, reads every control value and
// readout text, and clicks the readouts. Built with -DOL_SANITIZE=thread it
// shows any data race; in every build it checks that every click is taken
// once, that no readout text is seen half replaced and that no parameter
// value is lost. The work is a fixed amount, not a time window: a loaded
// machine only takes longer.
#include "EditorFixture.h"
#include "../RepeatingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

namespace {

TEST(EditorHandOver, AudioParametersAndDrawingAtOnce)
{
  IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
  std::unique_ptr<OrvaneLumetrim> plug(MakePlug());
  IGraphics* g = plug->GetGUI();
  constexpr int kBlock = 256;
  constexpr long kBlocks = 400;
  constexpr int kHostChanges = 1000;
  constexpr int kClicks = 60;
  PrepareAudio(plug.get(), 48000, kBlock);
  plug->RestorePreset(0);

  std::atomic<long> blocks{0};
  std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  RepeatingThread audio([&] {
    // A level that wanders, so maxima keep rising and texts keep changing.
    const long n = blocks.load();
    const double amp = 0.05 + 0.9 * std::fabs(std::sin(n * 0.013));
    for (int i = 0; i < kBlock; ++i)
    {
      inL[static_cast<size_t>(i)] = amp * std::sin((n * kBlock + i) * 0.05);
      inR[static_cast<size_t>(i)] = -0.7 * inL[static_cast<size_t>(i)];
    }
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {outL.data(), outR.data()};
    {
      IPlugBase::IMutexLock lock(plug.get());
      plug->ProcessBuffers(in, 2, out, 2, kBlock, false);
    }
    blocks.store(n + 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  });

  // The host: a fixed number of changes and state round trips, then one last
  // value for every parameter (learning switched off first, so that the
  // audio thread writes no gain after it). The last values must stand.
  std::atomic<bool> hostDone{false};
  double last[kNumParams] = {};
  int change = 0;
  auto hostSet = [&](int idx, double normalized) {
    IPlugBase::IMutexLock lock(plug.get());
    IParam* p = plug->GetParam(idx);
    p->SetNormalized(normalized);
    g->SetParameterFromPlug(idx, p->GetNormalized(), true);
    plug->OnParamChange(idx, IPlugBase::kSourceHost);
    last[idx] = p->GetNormalized();
  };
  RepeatingThread host([&] {
    if (hostDone.load())
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    const int i = change++;
    if (i < kHostChanges)
    {
      hostSet(i % kNumParams, std::fmod(i * 0.37, 1.0));
      if (i % 40 == 0)
      {
        ByteChunk chunk;
        plug->SerializeParams(chunk);
        plug->UnserializeParams(chunk, 0);
        plug->RedrawParamControls();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      return;
    }
    hostSet(kAutoGainOnOff, 0.0);
    for (int idx = 0; idx < kNumParams; ++idx)
      if (idx != kAutoGainOnOff) hostSet(idx, std::fmod(0.13 + idx * 0.29, 1.0));
    hostDone = true;
  });

  // The drawing thread: a fixed number of clicks, each waited for; then it
  // goes on drawing until the host and the audio thread have done their part.
  const std::regex readout("^(-?[0-9]+\\.[0-9][0-9])?$");
  int clicks = 0, taken = 0, badTexts = 0;
  double sum = 0.0;
  auto drawAndRead = [&] {
    IRECT painted;
    g->PaintDirty(&painted);
    for (int i = 0; i < g->NControls(); ++i) sum += g->GetControl(i)->GetValue();
    for (IReadOutControl* r : {plug->PeakReadOut(), plug->RmsReadOut()})
      if (!std::regex_match(r->TextCopy(), readout)) ++badTexts;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (; clicks < kClicks && std::chrono::steady_clock::now() < deadline; ++clicks)
  {
    drawAndRead();
    // Click one readout and wait until the audio thread has taken the click.
    const bool peak = (clicks % 2) == 0;
    IReadOutControl* r = peak ? plug->PeakReadOut() : plug->RmsReadOut();
    g->OnMouseDown(peak ? 27 : 239, 472, IMouseMod(true));
    g->OnMouseUp(peak ? 27 : 239, 472, IMouseMod(true));
    while (r->ClickPending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!r->ClickPending()) ++taken;
  }
  while (!(hostDone.load() && blocks.load() >= kBlocks) && std::chrono::steady_clock::now() < deadline)
    drawAndRead();
  host.Stop();
  audio.Stop();

  EXPECT_EQ(clicks, kClicks) << "the clicks did not finish before the deadline";
  EXPECT_EQ(taken, clicks) << "clicks the audio thread never took";
  EXPECT_FALSE(plug->PeakReadOut()->ClickPending());
  EXPECT_FALSE(plug->RmsReadOut()->ClickPending());
  ASSERT_TRUE(hostDone.load()) << "the host's changes did not finish before the deadline";
  EXPECT_GE(blocks.load(), kBlocks);
  EXPECT_EQ(badTexts, 0);
  EXPECT_TRUE(std::isfinite(sum));

  // No value lost: every parameter holds the host's last value, and every
  // control of it shows that value.
  for (int idx = 0; idx < kNumParams; ++idx)
  {
    SCOPED_TRACE(plug->GetParam(idx)->GetNameForHost());
    EXPECT_EQ(plug->GetParam(idx)->GetNormalized(), last[idx]);
    for (int c = 0; c < g->NControls(); ++c)
    {
      if (g->GetControl(c)->ParamIdx() != idx) continue;
      EXPECT_EQ(g->GetControl(c)->GetValue(), last[idx]) << "control " << c;
    }
  }
}

} // namespace
