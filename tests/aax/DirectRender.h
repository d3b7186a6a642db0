#pragma once
// One block rendered straight through an instance's render call, as the
// render callback makes it, with 32-bit channel buffers.
#include "AAX_CIPlugParameters.h"
#include "AAX_IPlugRenderInfo.h"

#include <vector>

namespace simaax
{
// Renders in[ch] into out[ch] (same sizes), handing the instance the
// caller's input buffers themselves, as a host does.
inline void RenderBuffers(AAX_CIPlugParameters* plug, std::vector<std::vector<float>>& in,
                          std::vector<std::vector<float>>& out, AAX_ITransport* transport)
{
  std::vector<float*> ip, op;
  for (auto& c : in) ip.push_back(c.data());
  for (auto& c : out) op.push_back(c.data());
  int32_t n = static_cast<int32_t>(in[0].size());
  AAX_SIPlugRenderInfo ctx{};
  ctx.mAudioInputs = ip.data();
  ctx.mAudioOutputs = op.data();
  ctx.mNumSamples = &n;
  ctx.mTransport = transport;
  plug->RenderAudio(&ctx);
}

// The same from a copy of the inputs, so the caller's stay intact.
inline void RenderDirect(AAX_CIPlugParameters* plug, const std::vector<std::vector<float>>& in,
                         std::vector<std::vector<float>>& out, AAX_ITransport* transport)
{
  std::vector<std::vector<float>> inCopy = in;
  RenderBuffers(plug, inCopy, out, transport);
}
} // namespace simaax
