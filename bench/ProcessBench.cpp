// Cost of OrvaneLumetrim::ProcessDoubleReplacing per stereo sample.
//
//   process/<mode>/<block>   mode: floor (copying two channels in to out),
//                            recursion (the serial work alone: one pass
//                            that runs only the chain's own DC-blocker and
//                            limiter stage functions on Stereo frames, as
//                            the loops with a recursion do), off (every
//                            stage off), on (DC
//                            block, clip, limit, width 150 %, pan 30,
//                            gain 6 dB)
//   meters/<load>/<block>    load: idle (auto gain off, meters steady),
//                            learning (auto gain learning, meters steady) or
//                            busy (auto gain learning and both readouts
//                            clicked before every block, so markers, maxima
//                            and readout texts are rewritten in every block)
//
// After the usual table it prints a summary: ns per stereo sample and the
// ratios measured in the same run: every stage off to the copy floor, every
// stage on to the recursion floor, block 32 to block 512 per sample, and
// auto gain to idle. Without a
// --benchmark_min_time argument each case runs for 0.05 s, a few seconds in all.
#include "OrvaneLumetrim.h"
#include "IReadOutControl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kBlocks[] = {32, 64, 128, 512, 4096};
const int kMeterBlocks[] = {32, 512};

enum class Mode { Floor, Recursion, Off, On, Idle, Learning, Busy };

// The chain's serial work alone: the DC-blocker and limiter stages, the
// chain's own stage functions on one Stereo frame (both sides in one Pair)
// at a time with the recursions' state in locals, as the chain's loops with
// a recursion run them. Whatever the chain does beyond this can run in
// parallel with it.
class RecursionFloor
{
public:
  RecursionFloor(int rate, double tempo)
  {
    for (auto& f : mDc) f.SetSampleRate(rate);
    for (auto& e : mEnv) e.SetTimes(0.0, 60000.0 / tempo, rate);
  }

  void Block(double* const* in, double* const* out, int n)
  {
    StereoRecursions r(mDc, mEnv);
    for (int i = 0; i < n; ++i) Store(out[0], out[1], i, Limit(DcBlock(LoadStereo(in[0], in[1], i), r), r));
    r.StoreTo(mDc, mEnv);
  }

private:
  DcBlocker mDc[2];
  EnvelopeFollower mEnv[2];
};

// One instance set up as a host would, with its own channel buffers.
class Rig
{
public:
  Rig(int nFrames, Mode mode) : mFrames(nFrames)
  {
    // The four channel buffers share one arena, each 40 doubles past the end
    // of the one before: a source and destination that lie a multiple of
    // 4 KiB apart make some processors' block copies many times slower,
    // which would measure the buffer placement instead of the processing.
    const size_t stride = static_cast<size_t>(nFrames) + 40;
    mArena.assign(4 * stride, 0.0);
    for (int ch = 0; ch < 2; ++ch)
    {
      mIn[ch] = mArena.data() + (2 * ch) * stride;
      mOut[ch] = mArena.data() + (2 * ch + 1) * stride;
    }
    unsigned seed = 2024u;
    for (int ch = 0; ch < 2; ++ch)
    {
      for (int i = 0; i < nFrames; ++i)
      {
        seed = seed * 1664525u + 1013904223u;
        mIn[ch][i] = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * (ch ? 0.6 : 0.9);
      }
    }
    if (mode == Mode::Floor) return;
    if (mode == Mode::Recursion)
    {
      mRecursion.reset(new RecursionFloor(44100, 120.0));
      return;
    }

    mPlug.reset(MakePlug());
    mPlug->SetSampleRate(44100.0);
    mPlug->SetBlockSize(nFrames);
    mPlug->PrepareBuffers(nFrames);
    mPlug->Reset();
    mPlug->RestorePreset(0);
    mPlug->SetTempo(120.0);
    if (mode == Mode::On)
    {
      Set(kDcBlock, 1.0);
      Set(kClip, 1.0);
      Set(kLimit, 1.0);
      Set(kStereoWidth, 150.0);
      Set(kPan, 30.0);
      Set(kGainLevel, 6.0);
    }
    if (mode == Mode::Learning || mode == Mode::Busy) Set(kAutoGainOnOff, 1.0);
    mBusy = (mode == Mode::Busy);
    for (int b = 0; b < 200; ++b) Block(); // smoothers settled, meters running
  }

  void Block()
  {
    double* in[2] = {mIn[0], mIn[1]};
    double* out[2] = {mOut[0], mOut[1]};
    if (mRecursion)
    {
      mRecursion->Block(in, out, mFrames);
      return;
    }
    if (!mPlug)
    {
      std::memcpy(out[0], in[0], sizeof(double) * static_cast<size_t>(mFrames));
      std::memcpy(out[1], in[1], sizeof(double) * static_cast<size_t>(mFrames));
      return;
    }
    if (mBusy)
    {
      mPlug->PeakReadOut()->Click();
      mPlug->RmsReadOut()->Click();
    }
    mPlug->ProcessDoubleReplacing(in, out, mFrames);
  }

  const double* Out() const { return mOut[0]; }

private:
  void Set(int idx, double v)
  {
    mPlug->GetParam(idx)->Set(v);
    mPlug->OnParamChange(idx, IPlugBase::kSourceHost);
  }

  int mFrames;
  bool mBusy = false;
  std::unique_ptr<OrvaneLumetrim> mPlug;
  std::unique_ptr<RecursionFloor> mRecursion;
  std::vector<double> mArena;
  double* mIn[2] = {};
  double* mOut[2] = {};
};

void RunBlocks(benchmark::State& state, Mode mode, int nFrames)
{
  Rig rig(nFrames, mode);
  for (auto _ : state)
  {
    rig.Block();
    benchmark::DoNotOptimize(rig.Out());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * nFrames);
  state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * nFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string Name(const char* group, const char* mode, int n)
{
  return std::string(group) + "/" + mode + "/" + std::to_string(n);
}

// Keeps the table on the console and the time per block of every case: the
// thread's CPU time, which a busy machine's preemptions do not inflate.
class Collector : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& r : runs)
    {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      mSecondsPerBlock[r.run_name.str()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // ns per stereo sample, or a negative value when the case did not run.
  double NsPerSample(const std::string& name, int n) const
  {
    auto it = mSecondsPerBlock.find(name);
    return it == mSecondsPerBlock.end() ? -1.0 : it->second * 1e9 / n;
  }

private:
  std::map<std::string, double> mSecondsPerBlock;
};

void Cell(double ns, double ref)
{
  if (ns < 0.0)
    std::printf("  %20s", "-");
  else if (ref > 0.0)
    std::printf("  %9.3f (%7.1fx)", ns, ns / ref);
  else
    std::printf("  %9.3f %10s", ns, "");
}

void PrintSummary(const Collector& c)
{
  std::printf("\nProcessDoubleReplacing, ns per stereo sample (ratios within this run)\n");
  std::printf("%6s  %20s  %20s  %20s  %20s\n", "block", "floor: copy in->out", "floor: recursions",
              "stages off (x copy)", "stages on (x recur.)");
  for (int n : kBlocks)
  {
    const double floor = c.NsPerSample(Name("process", "floor", n), n);
    const double recursion = c.NsPerSample(Name("process", "recursion", n), n);
    std::printf("%6d", n);
    Cell(floor, 0.0);
    Cell(recursion, 0.0);
    Cell(c.NsPerSample(Name("process", "off", n), n), floor);
    Cell(c.NsPerSample(Name("process", "on", n), n), recursion);
    std::printf("\n");
  }
  std::printf("\nPer sample, block 32 against block 512\n");
  std::printf("%6s  %20s  %20s\n", "", "stages off", "stages on");
  std::printf("%6s", "32");
  for (const char* mode : {"off", "on"})
    Cell(c.NsPerSample(Name("process", mode, 32), 32), c.NsPerSample(Name("process", mode, 512), 512));
  std::printf("\n");
  std::printf("\nAuto gain and meters, ns per stereo sample (ratio to idle)\n");
  std::printf("%6s  %20s  %20s  %20s\n", "block", "idle", "auto gain learning", "learning + meters busy");
  for (int n : kMeterBlocks)
  {
    const double idle = c.NsPerSample(Name("meters", "idle", n), n);
    std::printf("%6d", n);
    Cell(idle, 0.0);
    Cell(c.NsPerSample(Name("meters", "learning", n), n), idle);
    Cell(c.NsPerSample(Name("meters", "busy", n), n), idle);
    std::printf("\n");
  }
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<char*> args(argv, argv + argc);
  bool hasMinTime = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) hasMinTime = true;
  static char shortRun[] = "--benchmark_min_time=0.05";
  if (!hasMinTime) args.push_back(shortRun);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  const std::pair<const char*, Mode> processModes[] = {
    {"floor", Mode::Floor}, {"recursion", Mode::Recursion}, {"off", Mode::Off}, {"on", Mode::On}};
  for (int block : kBlocks)
    for (const auto& m : processModes)
      benchmark::RegisterBenchmark(Name("process", m.first, block).c_str(), RunBlocks, m.second, block);
  const std::pair<const char*, Mode> meterModes[] = {
    {"idle", Mode::Idle}, {"learning", Mode::Learning}, {"busy", Mode::Busy}};
  for (int block : kMeterBlocks)
    for (const auto& m : meterModes)
      benchmark::RegisterBenchmark(Name("meters", m.first, block).c_str(), RunBlocks, m.second, block);

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintSummary(collector);
  benchmark::Shutdown();
  return 0;
}
