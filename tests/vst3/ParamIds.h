#pragma once
// The plug-in's thirteen parameters as a VST3 host addresses them: their
// identifiers are their indices.
#include "pluginterfaces/vst/vsttypes.h"

namespace paramids {

using Steinberg::Vst::ParamID;

constexpr ParamID kDcBlock = 0;
constexpr ParamID kMute = 1;
constexpr ParamID kSelector = 2;
constexpr ParamID kPhaseL = 3;
constexpr ParamID kPhaseR = 4;
constexpr ParamID kAutoMode = 5;
constexpr ParamID kAutoOnOff = 6;
constexpr ParamID kGain = 7;
constexpr ParamID kAutoLevel = 8;
constexpr ParamID kPan = 9;
constexpr ParamID kWidth = 10;
constexpr ParamID kClip = 11;
constexpr ParamID kLimit = 12;

// Normalized values of the continuous ones and of the channel selector.
inline double GainN(double dB) { return (dB + 60.0) / 120.0; }
inline double AutoLevelN(double dB) { return (dB + 60.0) / 60.0; }
inline double PanN(double p) { return (p + 100.0) / 200.0; }
inline double WidthN(double w) { return w / 200.0; }
inline double SelectorN(int s) { return s / 3.0; }

} // namespace paramids
