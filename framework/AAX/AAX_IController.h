#pragma once
#include "AAX.h"

// What the host tells an instance about its set-up, asked at effect
// initialisation: sample rate and the stem formats of the chosen component.
class AAX_IController
{
public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(double* sampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
};

// The transport the host hands to the render context's transport node.
// Called on the render thread: implementations must not block.
class AAX_ITransport
{
public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
};
