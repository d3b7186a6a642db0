/*
 * Holds a plug-in's parameters, channel configurations, presets and saved state, and routes the
 * host's audio buffers to the plug-in. An adapter first calls SetUpProcessing or PrepareBuffers
 * off the audio thread, so EnsureBuffers has already grown the framework buffers. Each block then
 * goes through ProcessBuffers and ProcessHostBuffers, which either copies inputs to outputs for
 * bypass or fills every channel slot and calls ProcessReplacing. The default ProcessReplacing
 * converts to 64-bit copies for ProcessDoubleReplacing. State is a parameter block of an optional
 * 32-bit count followed by one double per parameter. UnserializeParams checks the block with
 * ParamBlockEnd before it sets anything. Parameter, preset, state and editor changes run under the
 * recursive per-instance mutex.
 */
#include "IPlugBase.h"
#include "FlushDenormals.h"
#include "IGraphics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

IPlugBase::IPlugBase(IPlugInstanceInfo, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                     int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                     int plugScChans)
  : mEffectName(effectName ? effectName : ""), mProductName(productName ? productName : ""),
    mMfrName(mfrName ? mfrName : ""), mVersion(vendorVersion), mUniqueID(uniqueID), mMfrID(mfrID),
    mLatency(latency), mScChans(plugScChans), mDoesMIDI(plugDoesMidi), mStateChunks(plugDoesChunks),
    mIsInst(plugIsInst)
{
  // Each parameter is allocated on its own, since IParam cannot be copied or moved, which keeps
  // its address fixed as the vector grows.
  for (int i = 0; i < nParams; ++i) mParams.push_back(std::make_unique<IParam>());
  ParseChannelIO(channelIOStr);
  // Every channel the configurations allow counts as connected until the adapter says otherwise.
  mInConnected = mMaxIn;
  mOutConnected = mMaxOut;
  mPresets.resize(static_cast<size_t>(std::max(0, nPresets)));
}

IPlugBase::~IPlugBase()
{
  delete mGraphics;
}

void IPlugBase::ParseChannelIO(const char* s)
{
  // Pairs "in-out" separated by blanks.
  while (s && *s)
  {
    while (*s == ' ') ++s;
    if (!*s) break;
    int nIn = 0, nOut = 0;
    // Tokens that do not read as two numbers are skipped. For example, "1-1 2-2" gives the
    // configurations {1,1} and {2,2} with a max of 2 on each side.
    if (std::sscanf(s, "%d-%d", &nIn, &nOut) == 2)
    {
      mIOConfigs.push_back({nIn, nOut});
      mMaxIn = std::max(mMaxIn, nIn);
      mMaxOut = std::max(mMaxOut, nOut);
    }
    while (*s && *s != ' ') ++s;
  }
  // A listed count above kMaxChannels stays in mIOConfigs for LegalIO, but the channel counts used
  // for processing stop at 2.
  mMaxIn = std::min(mMaxIn, kMaxChannels);
  mMaxOut = std::min(mMaxOut, kMaxChannels);
}

bool IPlugBase::LegalIO(int nIn, int nOut) const
{
  for (const auto& io : mIOConfigs)
    if ((nIn < 0 || nIn == io.mIn) && (nOut < 0 || nOut == io.mOut)) return true;
  return false;
}

void IPlugBase::SetInputChannelConnections(int n) { mInConnected = std::clamp(n, 0, mMaxIn); }
void IPlugBase::SetOutputChannelConnections(int n) { mOutConnected = std::clamp(n, 0, mMaxOut); }

void IPlugBase::SetBlockSize(int blockSize)
{
  mBlockSize = std::max(1, blockSize);
}

std::string IPlugBase::GetEffectVersionStr() const
{
  char buf[32];
  // The top 16 bits, the next 8 bits and the low 8 bits make the three parts: 0x10203 gives
  // "1.2.3".
  std::snprintf(buf, sizeof(buf), "%d.%d.%d", (mVersion >> 16) & 0xFFFF, (mVersion >> 8) & 0xFF, mVersion & 0xFF);
  return buf;
}

bool IPlugBase::IsHostWaveLab() const
{
  std::string lower = mHostName;
  // Lowercasing both the name and the probe makes the substring match case-insensitive.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("wavelab") != std::string::npos;
}

void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  for (int ch = 0; ch < mMaxOut; ++ch)
  {
    // Only channels present on both sides are copied, and buffers that are the same memory (in
    // place) are left as they are.
    if (ch < mMaxIn && inputs[ch] != outputs[ch])
      std::memcpy(outputs[ch], inputs[ch], sizeof(double) * static_cast<size_t>(std::max(0, nFrames)));
  }
}

// ---------------------------------------------------------------- presets

const char* IPlugBase::GetPresetName(int idx) const
{
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresets[static_cast<size_t>(idx)].mName.c_str();
}

void IPlugBase::MakeDefaultPreset(const char* name, int nPresets)
{
  IMutexLock lock(this);
  for (auto& preset : mPresets)
  {
    // Only empty slots are filled and counted, so filled slots are skipped without using up
    // nPresets.
    if (nPresets <= 0) break;
    if (preset.mInitialized) continue;
    preset.mInitialized = true;
    preset.mName = name ? name : "Empty";
    preset.mChunk.Clear();
    // SerializeParams takes the same lock again, which works because the lock is recursive.
    SerializeParams(preset.mChunk);
    --nPresets;
  }
}

bool IPlugBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets()) return false;
  IPreset& preset = mPresets[static_cast<size_t>(idx)];
  if (!preset.mInitialized) return false;
  {
    // The lock covers the recall only and is released before RedrawParamControls pushes values to
    // the editor.
    IMutexLock lock(this);
    mCurrentPresetIdx = idx;
    UnserializeParams(preset.mChunk, 0);
  }
  RedrawParamControls();
  return true;
}

// ---------------------------------------------------------------- state

bool IPlugBase::SerializeParams(ByteChunk& chunk)
{
  IMutexLock lock(this);
  if (kStateHasParamCount)
  {
    int32_t n = NParams();
    // With the count present, a block reads back as [int32 n][n doubles]. Without it, the block is
    // just NParams doubles.
    chunk.Put(&n);
  }
  for (int i = 0; i < NParams(); ++i)
  {
    double v = mParams[static_cast<size_t>(i)]->Value();
    if (chunk.Put(&v) <= 0) return false;
  }
  return true;
}

int IPlugBase::ParamBlockCount(const ByteChunk& chunk, int* pos) const
{
  // Without a stored count, pos is left untouched and every parameter is expected.
  if (!kStateHasParamCount) return NParams();
  int32_t stored = 0;
  *pos = chunk.Get(&stored, *pos);
  // Only as many as there are parameters; a count of 0 or below reads none.
  return std::min<int>(stored, NParams());
}

int IPlugBase::ParamBlockEnd(const ByteChunk& chunk, int pos) const
{
  const int n = ParamBlockCount(chunk, &pos);
  // The loop stops at the first failed read, whose -1 then becomes the result.
  for (int i = 0; i < n && pos >= 0; ++i)
  {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
  }
  return pos;
}

int IPlugBase::UnserializeParams(const ByteChunk& chunk, int pos)
{
  // Checked whole first: corrupt or cut data must not become settings.
  if (ParamBlockEnd(chunk, pos) < 0) return -1;

  // The lock is taken only after validation, so a rejected block never holds it.
  IMutexLock lock(this);
  const int n = ParamBlockCount(chunk, &pos);
  for (int i = 0; i < n; ++i)
  {
    IParam* param = mParams[static_cast<size_t>(i)].get();
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    // A stored NaN would pass the clamp and reach the audio; the default is
    // the one value that is surely sound.
    if (std::isnan(v)) v = param->GetDefault();
    param->Set(v);
  }

  // Every parameter is notified, including any the block did not cover because its count was
  // smaller.
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, kSourceRecall);
  return pos;
}

// ---------------------------------------------------------------- editor

void IPlugBase::AttachGraphics(IGraphics* graphics)
{
  if (!graphics) return;
  IMutexLock lock(this);
  // The editor is owned here. A previous one is deleted, and the destructor deletes the last.
  delete mGraphics;
  mGraphics = graphics;
  for (int i = 0; i < NParams(); ++i) mGraphics->SetParameterFromPlug(i, GetParam(i)->GetNormalized(), true);
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics) return;
  for (int i = 0; i < NParams(); ++i) mGraphics->SetParameterFromPlug(i, GetParam(i)->Value(), false);
}

void IPlugBase::SetParameterFromGUI(int idx, double normalizedValue)
{
  IParam* param = GetParam(idx);
  // A NaN is rejected before the lock, so it neither changes the value nor reaches the host.
  if (!param || std::isnan(normalizedValue)) return;
  IMutexLock lock(this);
  param->SetNormalized(normalizedValue);
  // The host gets the clamped value read back, not the raw input. An edit at 1.3 is set to the max
  // and reported as 1.0.
  InformHostOfParamChange(idx, param->GetNormalized());
  OnParamChange(idx, kSourceEditor);
}

// ---------------------------------------------------------------- processing

void IPlugBase::PrepareBuffers(int maxBlockSize)
{
  EnsureBuffers(std::max(maxBlockSize, 1));
}

void IPlugBase::SetUpProcessing(double sampleRate, int maxBlockSize)
{
  // The coefficients' arithmetic may divide by zero on purpose (an attack of
  // 0 ms): no trap in a host that unmasks them.
  ScopedMaskedFloatingPointExceptions fp;
  IMutexLock lock(this);
  // These are saved so that a throw from PrepareBuffers or Reset can restore the previous rate and
  // block size.
  const double lastRate = mSampleRate;
  const int lastBlockSize = mBlockSize;
  SetSampleRate(sampleRate);
  SetBlockSize(maxBlockSize);
  try
  {
    // Buffers that grew before an allocation failed stay grown: harmless.
    PrepareBuffers(mBlockSize);
    Reset();
  }
  catch (...)
  {
    mSampleRate = lastRate;
    mBlockSize = lastBlockSize;
    throw;
  }
  // This is reached only when nothing threw, so a failed set-up is tried again by
  // EnsureProcessingSetUp.
  mProcessingSetUp = true;
}

void IPlugBase::EnsureProcessingSetUp()
{
  // The adapter made the buffers for the default block at initialisation, so
  // on the audio thread this allocates nothing.
  if (!mProcessingSetUp) SetUpProcessing(kDefaultSampleRate, kDefaultBlockSize);
}

void IPlugBase::EnsureBuffers(int nFrames)
{
  // The buffers only grow. A block no longer than before reuses them without allocating.
  if (nFrames <= mBufferFrames) return;
  const size_t n = static_cast<size_t>(nFrames);
  mSilence.assign(n, 0.0);
  mSilence32.assign(n, 0.0f);
  for (int ch = 0; ch < kMaxChannels; ++ch)
  {
    mInBuf[ch].assign(n, 0.0);
    mOutBuf[ch].assign(n, 0.0);
    mOutBuf32[ch].assign(n, 0.0f);
  }
  // This is updated last, so a throw from any assign leaves the old size, and the next call grows
  // every buffer again.
  mBufferFrames = nFrames;
}

namespace {
// Whether two blocks of `bytes` bytes share any byte.
bool Overlaps(const void* a, const void* b, size_t bytes)
{
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  // The ranges are half-open. For example, a at 100 and b at 150 with 64 bytes overlap, since 100
  // < 214 and 150 < 164.
  return x < y + bytes && y < x + bytes;
}
} // namespace

template <class T>
void IPlugBase::ProcessHostBuffers(T* const* inputs, int nIn, T* const* outputs, int nOut, int nFrames, bool bypass)
{
  if (nFrames <= 0) return;
  EnsureBuffers(nFrames); // allocates only for a block longer than announced
  const size_t bytes = sizeof(T) * static_cast<size_t>(nFrames);

  if (bypass)
  {
    // Each output gets its own channel's input, or silence. The host's
    // buffers may alias: in place, or outputs crossed over inputs (out L =
    // in R). Where an output overlaps another channel's input, writing it
    // would overwrite an input not yet copied, so then every input is put
    // aside first.
    const int nCh = std::min(nOut, static_cast<int>(kMaxChannels));
    const T* src[kMaxChannels] = {};
    for (int ch = 0; ch < nCh; ++ch) src[ch] = (ch < nIn && inputs && inputs[ch]) ? inputs[ch] : nullptr;
    bool crossed = false;
    for (int o = 0; o < nCh && outputs && !crossed; ++o)
      for (int i = 0; i < nCh && outputs[o] && !crossed; ++i)
        crossed = i != o && src[i] && Overlaps(outputs[o], src[i], bytes);
    if (crossed)
    {
      for (int ch = 0; ch < nCh; ++ch)
      {
        if (!src[ch]) continue;
        // The aside buffers are ones this path never writes as outputs, so copying into them
        // cannot overwrite a host input.
        T* aside = BypassAside(ch, static_cast<T*>(nullptr));
        std::memcpy(aside, src[ch], bytes);
        src[ch] = aside;
      }
    }
    for (int ch = 0; ch < nCh; ++ch)
    {
      if (!outputs || !outputs[ch]) continue;
      if (src[ch])
      {
        // memmove is used because a host input and output can still overlap in part.
        if (src[ch] != outputs[ch]) std::memmove(outputs[ch], src[ch], bytes);
      }
      else
      {
        std::memset(outputs[ch], 0, bytes);
      }
    }
    return;
  }

  const T* in[kMaxChannels];
  T* out[kMaxChannels];
  for (int ch = 0; ch < kMaxChannels; ++ch)
  {
    // Every slot up to kMaxChannels gets a valid pointer, so ProcessReplacing never checks for
    // null.
    in[ch] = (ch < nIn && inputs && inputs[ch]) ? inputs[ch] : SilentInput(static_cast<T*>(nullptr));
    out[ch] = (ch < nOut && outputs && outputs[ch]) ? outputs[ch] : SpareOutput(ch, static_cast<T*>(nullptr));
  }
  ProcessReplacing(in, out, nFrames);
}

void IPlugBase::ProcessBuffers(double* const* inputs, int nIn, double* const* outputs, int nOut, int nFrames,
                               bool bypass)
{
  ProcessHostBuffers(inputs, nIn, outputs, nOut, nFrames, bypass);
}

void IPlugBase::ProcessBuffers(float* const* inputs, int nIn, float* const* outputs, int nOut, int nFrames,
                               bool bypass)
{
  ProcessHostBuffers(inputs, nIn, outputs, nOut, nFrames, bypass);
}

void IPlugBase::ProcessReplacing(const double* const* inputs, double* const* outputs, int nFrames)
{
  // The host's inputs stay intact while the plug-in works on its copies in place.
  double* in[kMaxChannels];
  double* out[kMaxChannels];
  for (int ch = 0; ch < kMaxChannels; ++ch)
  {
    in[ch] = mInBuf[ch].data();
    // The copies exist because ProcessDoubleReplacing takes writable input pointers, and the
    // host's buffers must stay unchanged.
    std::memcpy(in[ch], inputs[ch], sizeof(double) * static_cast<size_t>(nFrames));
    out[ch] = outputs[ch];
  }
  ProcessDoubleReplacing(in, out, nFrames);
}

void IPlugBase::ProcessReplacing(const float* const* inputs, float* const* outputs, int nFrames)
{
  double* in[kMaxChannels];
  double* out[kMaxChannels];
  for (int ch = 0; ch < kMaxChannels; ++ch)
  {
    in[ch] = mInBuf[ch].data();
    out[ch] = mOutBuf[ch].data();
    // Each float sample widens to double exactly. The outputs narrow back to float only after
    // processing.
    for (int s = 0; s < nFrames; ++s) in[ch][s] = inputs[ch][s];
  }
  ProcessDoubleReplacing(in, out, nFrames);
  for (int ch = 0; ch < kMaxChannels; ++ch)
    for (int s = 0; s < nFrames; ++s) outputs[ch][s] = static_cast<float>(out[ch][s]);
}
