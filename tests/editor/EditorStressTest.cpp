// The hand-over between the audio thread and the editor under load: one
// thread processes blocks, one pushes host parameter changes and state
// restores, and the drawing thread redraws, reads every control value and
// readout text, and clicks the readouts. Built with -DOL_SANITIZE=thread it
// shows any data race; in every build it checks that no click is lost and
// that no readout text is seen half replaced.
#include "EditorFixture.h"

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
  PrepareAudio(plug.get(), 48000, kBlock);
  plug->RestorePreset(0);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {outL.data(), outR.data()};
    long n = 0;
    while (!stop.load())
    {
      // A level that wanders, so maxima keep rising and texts keep changing.
      const double amp = 0.05 + 0.9 * std::fabs(std::sin(n * 0.013));
      for (int i = 0; i < kBlock; ++i)
      {
        inL[static_cast<size_t>(i)] = amp * std::sin((n * kBlock + i) * 0.05);
        inR[static_cast<size_t>(i)] = -0.7 * inL[static_cast<size_t>(i)];
      }
      {
        IPlugBase::IMutexLock lock(plug.get());
        plug->ProcessBuffers(in, 2, out, 2, kBlock, false);
      }
      ++n;
      blocks.store(n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  std::thread host([&] {
    int i = 0;
    while (!stop.load())
    {
      const int idx = i % kNumParams;
      {
        IPlugBase::IMutexLock lock(plug.get());
        IParam* p = plug->GetParam(idx);
        p->SetNormalized(std::fmod(i * 0.37, 1.0));
        g->SetParameterFromPlug(idx, p->GetNormalized(), true);
        plug->OnParamChange(idx, IPlugBase::kSourceHost);
      }
      if (i % 40 == 0)
      {
        ByteChunk chunk;
        plug->SerializeParams(chunk);
        plug->UnserializeParams(chunk, 0);
        plug->RedrawParamControls();
      }
      ++i;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  // The drawing thread.
  const std::regex readout("^(-?[0-9]+\\.[0-9][0-9])?$");
  int clicks = 0, taken = 0, badTexts = 0;
  double sum = 0.0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end)
  {
    IRECT painted;
    g->PaintDirty(&painted);
    for (int i = 0; i < g->NControls(); ++i) sum += g->GetControl(i)->GetValue();
    for (IReadOutControl* r : {plug->PeakReadOut(), plug->RmsReadOut()})
      if (!std::regex_match(r->TextCopy(), readout)) ++badTexts;

    // Click one readout and wait until the audio thread has taken the click.
    const bool peak = (clicks % 2) == 0;
    IReadOutControl* r = peak ? plug->PeakReadOut() : plug->RmsReadOut();
    g->OnMouseDown(peak ? 27 : 239, 472, IMouseMod(true));
    g->OnMouseUp(peak ? 27 : 239, 472, IMouseMod(true));
    ++clicks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (r->ClickPending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!r->ClickPending()) ++taken;
  }
  stop = true;
  audio.join();
  host.join();

  EXPECT_GT(blocks.load(), 100);
  EXPECT_GT(clicks, 20);
  EXPECT_EQ(taken, clicks);
  EXPECT_EQ(badTexts, 0);
  EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
