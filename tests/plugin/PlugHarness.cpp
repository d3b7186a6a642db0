/*
 * A test harness that owns one plug-in instance and prepares it the way a host does, then feeds it
 * parameter changes and stereo blocks. Each block runs on copies of the input vectors, so tests
 * can reuse their inputs. The harness also reads the editor's meter controls and readout text.
 * Free helpers convert between amplitude and decibels and measure peak and RMS levels.
 */
#include "PlugHarness.h"

#include "IGraphics.h"
#include "IReadOutControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

PlugHarness::PlugHarness(double sampleRate, int blockSize, bool recallDefaults)
  : mPlug(MakePlug()), mBlockSize(blockSize)
{
  mPlug->SetSampleRate(sampleRate);
  mPlug->SetBlockSize(blockSize);
  mPlug->PrepareBuffers(blockSize);
  mPlug->Reset();
  if (recallDefaults) mPlug->RestorePreset(0);
}

void PlugHarness::Set(int idx, double value, IPlugBase::ParamChangeSource source)
{
  mPlug->GetParam(idx)->Set(value);
  // Storing the value alone does not change the sound; OnParamChange is what passes the value on
  // to the plug-in.
  mPlug->OnParamChange(idx, source);
}

StereoOut PlugHarness::Process(Samples l, Samples r)
{
  const int n = static_cast<int>(l.size());
  // The left input's length sets the frame count, so a shorter right input is zero-padded and a
  // longer one is cut.
  r.resize(l.size());
  // Outputs start at -777, so any sample the plug-in leaves unwritten stands out.
  StereoOut out{Samples(l.size(), -777.0), Samples(l.size(), -777.0)};
  double* in[2] = {l.data(), r.data()};
  double* o[2] = {out.l.data(), out.r.data()};
  mPlug->ProcessDoubleReplacing(in, o, n);
  return out;
}

StereoOut PlugHarness::ProcessConst(double l, double r, int nFrames)
{
  // An nFrames of 0 or less falls back to the harness's block size.
  const int n = nFrames > 0 ? nFrames : mBlockSize;
  return Process(Const(n, l), Const(n, r));
}

StereoOut PlugHarness::ProcessSilence(int nBlocks, int nFrames)
{
  StereoOut out;
  // Only the last block's output is kept; with nBlocks of 0 an empty StereoOut is returned.
  for (int i = 0; i < nBlocks; ++i) out = ProcessConst(0.0, 0.0, nFrames);
  return out;
}

bool PlugHarness::HasMeterControls() const
{
  IGraphics* g = mPlug->GetGUI();
  if (!g) return false;
  // Each of the four meters needs both a bar control and a hold-marker control; if any one is
  // missing the result is false.
  for (int m = 0; m < 4; ++m)
    if (!g->GetControl(mPlug->MeterControlIdx(m)) || !g->GetControl(mPlug->HoldControlIdx(m))) return false;
  return true;
}

double PlugHarness::BarValue(int m) { return mPlug->GetGUI()->GetControl(mPlug->MeterControlIdx(m))->GetValue(); }

double PlugHarness::HoldMarkerValue(int m)
{
  return mPlug->GetGUI()->GetControl(mPlug->HoldControlIdx(m))->GetValue();
}

std::string PlugHarness::PeakText() { return std::string(mPlug->PeakReadOut()->TextCopy()); }
std::string PlugHarness::RmsText() { return std::string(mPlug->RmsReadOut()->TextCopy()); }

Samples Const(int n, double v) { return Samples(static_cast<size_t>(n), v); }
// The sign of amp is ignored, and Db(0) gives minus infinity.
double Db(double amp) { return 8.685889638065037 * std::log(std::fabs(amp)); }
double DbToAmp(double db) { return std::exp(db * 0.1151292546497); }
// Maps -24..0 dB onto 0..1, so -12 dB gives 0.5.
double MeterBar(double db) { return std::clamp((db + 24.0) / 24.0, 0.0, 1.0); }

double PeakAbs(const Samples& s)
{
  double p = 0.0;
  for (double x : s) p = std::max(p, std::fabs(x));
  return p;
}

double Rms(const Samples& s)
{
  double sum = 0.0;
  for (double x : s) sum += x * x;
  // An empty vector divides 0 by 0 and gives NaN.
  return std::sqrt(sum / static_cast<double>(s.size()));
}

std::string Readout(double db)
{
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%2.2f", db);
  return buf;
}
