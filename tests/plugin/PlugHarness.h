#pragma once
// Drives one OrvaneLumetrim instance in-process the way the framework does:
// sample rate and block size, buffers, Reset, the recall of preset 0 that a
// VST3 host's initialisation makes, parameter changes through OnParamChange
// and blocks through ProcessDoubleReplacing.
#include "OrvaneLumetrim.h"

#include <memory>
#include <string>
#include <vector>

using Samples = std::vector<double>;

struct StereoOut
{
  Samples l, r;
};

class PlugHarness
{
public:
  explicit PlugHarness(double sampleRate = 44100.0, int blockSize = 512, bool recallDefaults = true);

  OrvaneLumetrim* operator->() { return mPlug.get(); }
  OrvaneLumetrim& Plug() { return *mPlug; }
  int BlockSize() const { return mBlockSize; }

  // Sets a plain value and tells the plug-in, as a host or the editor does.
  void Set(int idx, double value, IPlugBase::ParamChangeSource source = IPlugBase::kSourceHost);
  double Value(int idx) { return mPlug->GetParam(idx)->Value(); }

  // One block on copies of the inputs (the chain writes its inputs in place).
  StereoOut Process(Samples l, Samples r);
  StereoOut ProcessConst(double l, double r, int nFrames = 0); // 0: the harness's block size
  StereoOut ProcessSilence(int nBlocks = 1, int nFrames = 0);  // returns the last block

  // Editor hand-over, as the drawing reads it.
  bool HasMeterControls() const; // the editor layout with bar and hold-marker controls is present
  double BarValue(int m);
  double HoldMarkerValue(int m);
  std::string PeakText();
  std::string RmsText();

private:
  std::unique_ptr<OrvaneLumetrim> mPlug;
  int mBlockSize;
};

Samples Const(int n, double v);
double Db(double amp);         // 8.685889638065037 * ln|amp|
double DbToAmp(double db);     // exp(db * 0.1151292546497)
double MeterBar(double db);    // (db + 24) / 24 clamped to 0..1
double PeakAbs(const Samples& s);
double Rms(const Samples& s);
std::string Readout(double db); // "%2.2f"
