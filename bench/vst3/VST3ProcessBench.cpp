// Prints, per block size, the time per stereo sample frame of
//   direct:  OrvaneLumetrim::ProcessDoubleReplacing called in-process
//   vst3-64: IAudioProcessor::process of the bundle, 64-bit buffers
//   vst3-32: IAudioProcessor::process of the bundle, 32-bit buffers
// and the ratio of each VST3 figure to the direct one. The chain runs with
// DC block and limiter on, so every path does the same signal work.
// Then, through process at 32 and 64 bit: silent input after 90 s of silence
// (that followed a loud signal) against the loud signal itself.
//
//   ol_bench_vst3 [--bundle PATH] [--frames N]   (N frames per measurement)

#include "OrvaneLumetrim.h"
#include "TestHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kRate = 48000.0;
constexpr int kRepeats = 5;

template <class T> void FillSignal(olhost::AudioBuffers<T>& b, int frames)
{
  for (int i = 0; i < frames; ++i)
  {
    b.data[0][static_cast<size_t>(i)] = static_cast<T>(0.4 * std::sin(0.01 * i) + 0.05);
    b.data[1][static_cast<size_t>(i)] = static_cast<T>(0.3 * std::sin(0.013 * i) - 0.02);
  }
}

// The calling thread's CPU time in nanoseconds: a busy machine's preemptions
// do not count.
double ThreadNs()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Best of kRepeats, nanoseconds of thread CPU time per frame.
template <class F> double NsPerFrame(F&& processBlock, int block, long totalFrames)
{
  const long blocks = std::max(1L, totalFrames / block);
  for (long b = 0; b < std::min(blocks, 64L); ++b) processBlock(); // warm up
  double best = 1e300;
  for (int r = 0; r < kRepeats; ++r)
  {
    const double t0 = ThreadNs();
    for (long b = 0; b < blocks; ++b) processBlock();
    best = std::min(best, (ThreadNs() - t0) / static_cast<double>(blocks * block));
  }
  return best;
}

double Direct(int block, long totalFrames)
{
  OrvaneLumetrim* plug = MakePlug();
  plug->SetSampleRate(kRate);
  plug->SetBlockSize(block);
  plug->PrepareBuffers(block);
  plug->RestorePreset(0);
  plug->Reset();
  for (int idx : {static_cast<int>(kDcBlock), static_cast<int>(kLimit)})
  {
    plug->GetParam(idx)->Set(1.0);
    plug->OnParamChange(idx, IPlugBase::kSourceHost);
  }
  olhost::AudioBuffers<double> in(2, block), out(2, block);
  FillSignal(in, block);
  const double ns = NsPerFrame([&] { plug->ProcessDoubleReplacing(in.Ptrs(), out.Ptrs(), block); }, block, totalFrames);
  plug->release();
  return ns;
}

// 90 s of silence at 48 kHz: long enough for the DC blockers' and the
// limiter envelopes' decay to reach subnormal numbers unless they are flushed.
constexpr long kLongSilenceFrames = 90L * 48000L;

template <class T> double ThroughVst3(olhost::Module& module, int block, long totalFrames, bool afterSilence = false)
{
  IPluginFactory* factory = module.GetFactory();
  std::string error;
  auto plug = olhost::PluginInstance::Create(factory, 0, &error);
  factory->release();
  if (!plug)
  {
    std::fprintf(stderr, "cannot create the plug-in: %s\n", error.c_str());
    std::exit(1);
  }
  plug->Start(kRate, block, sizeof(T) == sizeof(float) ? kSample32 : kSample64);
  plug->SetParam(kDcBlock, 1.0);
  plug->SetParam(kLimit, 1.0);
  olhost::AudioBuffers<T> in(2, block), out(2, block);
  FillSignal(in, block);
  ProcessContext ctx = {};
  ctx.sampleRate = kRate;
  ctx.tempo = 120.0;
  ctx.state = ProcessContext::kTempoValid;
  olhost::ProcessOptions options;
  options.context = &ctx;
  if (afterSilence)
  {
    for (int b = 0; b < 20; ++b) plug->Process(in.Ptrs(), out.Ptrs(), block, options);
    for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), T(0));
    for (long f = 0; f < kLongSilenceFrames; f += block) plug->Process(in.Ptrs(), out.Ptrs(), block, options);
  }
  return NsPerFrame([&] { plug->Process(in.Ptrs(), out.Ptrs(), block, options); }, block, totalFrames);
}

} // namespace

int main(int argc, char** argv)
{
  std::string bundle = OL_BENCH_BUNDLE;
  long totalFrames = 1L << 20;
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    if (a == "--bundle" && i + 1 < argc) bundle = argv[++i];
    else if (a == "--frames" && i + 1 < argc) totalFrames = std::max(4096L, std::atol(argv[++i]));
    else
    {
      std::fprintf(stderr, "usage: %s [--bundle PATH] [--frames N]\n", argv[0]);
      return 2;
    }
  }

  std::string error;
  auto module = olhost::Module::Load(bundle, &error);
  if (!module)
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  std::printf("VST3 process against direct ProcessDoubleReplacing, stereo, %.0f Hz, thread CPU time, best of %d runs of %ld frames\n",
              kRate, kRepeats, totalFrames);
  std::printf("%6s  %12s  %12s  %8s  %12s  %8s\n", "block", "direct ns/fr", "vst3-64 ns/fr", "ratio",
              "vst3-32 ns/fr", "ratio");
  for (int block = 32; block <= 4096; block *= 2)
  {
    const double direct = Direct(block, totalFrames);
    const double v64 = ThroughVst3<double>(*module, block, totalFrames);
    const double v32 = ThroughVst3<float>(*module, block, totalFrames);
    std::printf("%6d  %12.2f  %12.2f  %8.3f  %12.2f  %8.3f\n", block, direct, v64, v64 / direct, v32, v32 / direct);
  }

  std::printf("\nSilent input after %ld s of silence against the loud signal, ns per frame through process\n",
              kLongSilenceFrames / 48000L);
  std::printf("%6s  %12s  %12s  %8s  %12s  %12s  %8s\n", "block", "32 loud", "32 silent", "ratio", "64 loud",
              "64 silent", "ratio");
  for (int block : {512, 4096})
  {
    const double loud32 = ThroughVst3<float>(*module, block, totalFrames);
    const double silent32 = ThroughVst3<float>(*module, block, totalFrames, true);
    const double loud64 = ThroughVst3<double>(*module, block, totalFrames);
    const double silent64 = ThroughVst3<double>(*module, block, totalFrames, true);
    std::printf("%6d  %12.2f  %12.2f  %8.3f  %12.2f  %12.2f  %8.3f\n", block, loud32, silent32, silent32 / loud32,
                loud64, silent64, silent64 / loud64);
  }
  return 0;
}
