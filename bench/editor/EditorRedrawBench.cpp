// One redraw tick of the editor while audio runs: the audio thread processes
// 512-sample blocks at 48 kHz in real time and marks every control dirty each
// block; the drawing thread repaints everything that is marked, 30 times a
// second. Prints the time of a tick and the share of one core it costs.
#include "IGraphics.h"
#include "OrvaneLumetrim.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  IGraphics::SetResourceSearchPath(OL_IMAGE_DIR);
  std::unique_ptr<OrvaneLumetrim> plug(MakePlug());
  IGraphics* g = plug->GetGUI();
  constexpr int kBlock = 512;
  constexpr double kRate = 48000.0;
  {
    IPlugBase::IMutexLock lock(plug.get());
    plug->SetSampleRate(kRate);
    plug->SetBlockSize(kBlock);
    plug->PrepareBuffers(kBlock);
    plug->Reset();
  }
  plug->RestorePreset(0);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {outL.data(), outR.data()};
    const auto period = std::chrono::microseconds(static_cast<long>(1e6 * kBlock / kRate));
    auto next = std::chrono::steady_clock::now();
    long n = 0;
    while (!stop.load())
    {
      const double amp = 0.1 + 0.8 * std::fabs(std::sin(n * 0.01));
      for (int i = 0; i < kBlock; ++i)
      {
        inL[static_cast<size_t>(i)] = amp * std::sin((n * kBlock + i) * 0.031);
        inR[static_cast<size_t>(i)] = amp * std::sin((n * kBlock + i) * 0.027);
      }
      {
        IPlugBase::IMutexLock lock(plug.get());
        plug->ProcessBuffers(in, 2, out, 2, kBlock, false);
      }
      ++n;
      next += period;
      std::this_thread::sleep_until(next);
    }
  });

  IRECT painted;
  g->PaintDirty(&painted); // first paint and font set-up, not counted
  std::vector<double> us;
  us.reserve(static_cast<size_t>(ticks));
  long fullTicks = 0;
  auto next = std::chrono::steady_clock::now();
  for (int t = 0; t < ticks; ++t)
  {
    next += std::chrono::microseconds(33333);
    std::this_thread::sleep_until(next);
    g->SetAllControlsDirty(); // as every processed block does
    const auto t0 = std::chrono::steady_clock::now();
    g->PaintDirty(&painted);
    const auto t1 = std::chrono::steady_clock::now();
    if (painted == IRECT(0, 0, g->Width(), g->Height())) ++fullTicks;
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  stop = true;
  audio.join();

  std::sort(us.begin(), us.end());
  double sum = 0.0;
  for (double v : us) sum += v;
  const double mean = sum / us.size();
  const double median = us[us.size() / 2];
  const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  std::printf("editor redraw tick, every control dirty, audio running (512 @ 48 kHz), %d ticks\n", ticks);
  std::printf("  whole editor repainted in %ld of %d ticks\n", fullTicks, ticks);
  std::printf("  time per tick: mean %.1f us, median %.1f us, p99 %.1f us, max %.1f us\n", mean, median, p99,
              us.back());
  std::printf("  share of one core at 30 ticks/s: %.2f %%\n", mean * 30.0 / 1e6 * 100.0);
  return 0;
}
