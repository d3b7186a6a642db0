/*
 * Adapts one IPlug instance to the AAX host: reference counting goes to CACFUnknown, parameter
 * storage to the AAX parameters base and processing to IPlugBase. EffectInit builds the host
 * parameters, with the master bypass at AAX index 0 and plug-in parameter i at index i + 1, then
 * sizes processing for kMaxRenderBlock. Host updates are stored in the AAX parameter first and
 * then copied into the IParam under the instance lock; editor edits travel back through
 * InformHostOfParamChange. State is saved as one chunk of serialized parameters, and RenderAudio
 * splits each host block into pieces no longer than kMaxRenderBlock.
 */
#include "IPlugAAX.h"
#include "FlushDenormals.h"
#include "IGraphics.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

IPlugAAX::IPlugAAX(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                   const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                   int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                   int plugScChans)
  : IPlugBase(instanceInfo, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, plugScChans)
{
}

IPlugAAX::~IPlugAAX() = default;

// Both reference calls go to the CACFUnknown count; Release deletes the instance when the count
// reaches zero.
uint32_t IPlugAAX::AddRef()
{
  return InternalAddRef();
}

uint32_t IPlugAAX::Release()
{
  return InternalRelease();
}

// Interface lookup is left entirely to the effect-parameters base.
ACFRESULT IPlugAAX::QueryInterface(acfIID iid, void** outInterface)
{
  return AAX_CEffectParameters::QueryInterface(iid, outInterface);
}

// ---------------------------------------------------------------- set-up

void IPlugAAX::BuildAaxParameters()
{
  // Existing parameters mean an earlier EffectInit built them, so a repeated initialisation adds
  // no duplicates.
  if (NumParameters() > 0) return;
  try
  {
    AddAaxParameters();
  }
  catch (...)
  {
    // All or none: a later initialisation builds them again.
    RemoveAllParameters();
    // Cleared because the object it pointed to was just removed; IsMasterBypassed then reads
    // false.
    mMasterBypass = nullptr;
    throw;
  }
}

void IPlugAAX::AddAaxParameters()
{
  // The bypass is added first so that it takes AAX index 0 and each plug-in parameter i lands at i
  // + 1, the mapping that PlugParamIdx undoes.
  auto bypass = std::make_unique<AAX_CParameter>(kMasterBypassID, "Master Bypass", 0.0, 2);
  bypass->SetBinaryTexts("bypass", "on");
  mMasterBypass = AddParameter(std::move(bypass));
  SetMasterBypassIndex(0);

  for (int i = 0; i < NParams(); ++i)
  {
    const IParam* p = GetParam(i);
    int32_t steps = 2;
    switch (p->Type())
    {
      case IParam::kTypeBool:
        steps = 2;
        break;
      case IParam::kTypeEnum:
      case IParam::kTypeInt:
        // Discrete types get one step per integer in their range plus one; for example, a range of
        // 4 gives 5 steps.
        steps = static_cast<int32_t>(std::lround(p->GetRange())) + 1;
        break;
      default:
        // Continuous values use range over step plus one when a step is set, so range 1 with step
        // 0.25 gives 5 steps; without a step they get 128.
        steps = p->GetStep() > 0.0 ? static_cast<int32_t>(std::lround(p->GetRange() / p->GetStep())) + 1 : 128;
        break;
    }
    // IDs are the 1-based index as text, so parameter 0 gets "1".
    const std::string id = std::to_string(i + 1);
    AAX_CParameter* aax =
      AddParameter(std::make_unique<AAX_CParameter>(id.c_str(), p->GetNameForHost(), p->GetDefaultNormalized(), steps));
    // The host copy starts at the parameter's current value, with its default taken from the
    // parameter's default.
    aax->SetNormalizedValue(p->GetNormalized());
  }
}

AAX_Result IPlugAAX::EffectInit()
{
  // Under the lock throughout: rendering reads what this sets.
  IMutexLock lock(this);
  double rate = GetSampleRate();
  int nIn = NInChannelsConnected();
  int nOut = NOutChannelsConnected();
  // Without a controller, or when a query fails, the values the base already holds are kept.
  if (const AAX_IController* controller = Controller())
  {
    double hostRate = 0.0;
    if (controller->GetSampleRate(&hostRate) == AAX_SUCCESS)
    {
      // A rate the chain cannot hold in whole hertz is refused; nothing changes.
      if (!IsUsableSampleRate(hostRate)) return AAX_ERROR_INVALID_ARGUMENT;
      rate = hostRate;
    }
    AAX_EStemFormat format = 0;
    // Only the low 16 bits of the stem format are read as the channel count; for example,
    // 0x00030002 gives 2.
    if (controller->GetInputStemFormat(&format) == AAX_SUCCESS) nIn = format & 0xFFFF;
    if (controller->GetOutputStemFormat(&format) == AAX_SUCCESS) nOut = format & 0xFFFF;
  }

  // Out of memory: the exception reaches Initialize, which reports it; the
  // set-up stays as it was, the parameters are built wholly or not at all.
  BuildAaxParameters();
  // This is reached only after the parameters exist, so a throw from BuildAaxParameters leaves
  // processing unchanged.
  SetUpProcessing(rate, kMaxRenderBlock);
  SetInputChannelConnections(nIn);
  SetOutputChannelConnections(nOut);
  // Zero never equals a positive block length, so the first render after initialisation calls
  // Reset.
  mRenderBlockSize = 0;
  // Start from the parameter values, as a VST3 instance does through its
  // preset recall at initialisation.
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, kSourceRecall);
  return AAX_SUCCESS;
}

// ---------------------------------------------------------------- parameters

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source)
try
{
  // The base stores the value in the AAX parameter first. A failure stops here, before any plug-in
  // state changes.
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  if (result != AAX_SUCCESS) return result;

  // The master bypass at AAX index 0 maps to -1 here.
  const int idx = PlugParamIdx(FindParameterIndex(id));
  IParam* param = GetParam(idx);
  if (!param) return AAX_SUCCESS; // the master bypass: read by rendering

  IMutexLock lock(this);
  // The plug-in takes the value back from the AAX parameter, so it holds what the base stored
  // rather than the raw argument.
  param->SetNormalized(ParameterAt(idx + 1)->GetNormalizedValue());
  if (GetGUI()) GetGUI()->SetParameterFromPlug(idx, param->GetNormalized(), true);
  OnParamChange(idx, kSourceHost);
  return AAX_SUCCESS;
}
catch (...)
{
  // Any exception is turned into an AAX result instead of crossing into the host.
  return ResultOfCaughtException();
}

AAX_Result IPlugAAX::GetParameterValueString(AAX_CParamID id, double normalized, char* text, int32_t maxLen) const
try
{
  const IParam* param = GetParam(PlugParamIdx(FindParameterIndex(id)));
  // The bypass and a null buffer fall back to the base's formatting.
  if (!param || !text) return AAX_CEffectParameters::GetParameterValueString(id, normalized, text, maxLen);
  // With no room, nothing is written, yet success is still returned.
  if (maxLen > 0) param->GetDisplayForHost(normalized, true, text, maxLen);
  return AAX_SUCCESS;
}
catch (...)
{
  // An empty string is left behind so the host gets no partial text.
  if (text && maxLen > 0) text[0] = '\0';
  return ResultOfCaughtException();
}

void IPlugAAX::InformHostOfParamChange(int idx, double normalizedValue)
{
  if (AAX_CParameter* aax = ParameterAt(idx + 1)) aax->SetNormalizedValue(normalizedValue);
}

bool IPlugAAX::IsMasterBypassed() const
{
  return mMasterBypass && mMasterBypass->GetNormalizedValue() >= 0.5;
}

// ---------------------------------------------------------------- chunks

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* numChunks) const
{
  if (!numChunks) return AAX_ERROR_NULL_OBJECT;
  *numChunks = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID) return AAX_ERROR_NULL_OBJECT;
  // Only index 0 exists; any other index gets ID 0 and an error.
  if (index != 0)
  {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = static_cast<AAX_CTypeID>(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size)
try
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = 0;
  // The size is measured by serialising into a scratch block, so it matches what GetChunk writes
  // for the same state.
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  ByteChunk block;
  SerializeParams(block);
  *size = static_cast<uint32_t>(block.Size());
  return AAX_SUCCESS;
}
catch (...)
{
  return ResultOfCaughtException();
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk)
try
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  ByteChunk block;
  if (!SerializeParams(block)) return AAX_ERROR_INVALID_CHUNK_ID;
  // fSize holds the room the host allocated: never write past it.
  if (chunk->fSize < block.Size()) return AAX_ERROR_INVALID_CHUNK_ID;
  std::memcpy(AAX_ChunkData(chunk), block.GetBytes(), static_cast<size_t>(block.Size()));
  // fSize is set to the bytes actually written, which may be less than the room the host
  // allocated.
  chunk->fSize = block.Size();
  return AAX_SUCCESS;
}
catch (...)
{
  return ResultOfCaughtException();
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
try
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;

  ByteChunk block;
  // An empty chunk leaves the block empty, and UnserializeParams decides whether that is accepted.
  if (chunk->fSize > 0) block.PutBytes(AAX_ChunkData(chunk), chunk->fSize);
  // A chunk too short for the values it announces is refused and changes nothing.
  if (UnserializeParams(block, 0) < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;

  // The host's AAX parameters are brought to the restored values so that both copies agree.
  for (int i = 0; i < NParams(); ++i)
    if (AAX_CParameter* aax = ParameterAt(i + 1)) aax->SetNormalizedValue(GetParam(i)->GetNormalized());
  RedrawParamControls();
  AddChange();
  return AAX_SUCCESS;
}
catch (...)
{
  return ResultOfCaughtException();
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual)
try
{
  if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
  *isEqual = 1;
  // A chunk with a different ID is reported as equal.
  if (chunk->fChunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_SUCCESS;

  // The values follow the count; a chunk too short to hold all of them
  // differs from the current state (and is not read past its end).
  const int offset = kStateHasParamCount ? static_cast<int>(sizeof(int32_t)) : 0;
  // For example, with the count present and 3 parameters, 4 + 3 × 8 = 28 bytes are needed.
  const int needed = offset + NParams() * static_cast<int>(sizeof(double));
  if (chunk->fSize < needed)
  {
    *isEqual = 0;
    return AAX_SUCCESS;
  }

  const unsigned char* data = AAX_ChunkData(chunk);
  // Locked so that no parameter changes while the values are compared.
  IMutexLock lock(this);
  for (int i = 0; i < NParams(); ++i)
  {
    double stored = 0.0;
    std::memcpy(&stored, data + offset + i * static_cast<int>(sizeof(double)), sizeof(double));
    // Compared at 32-bit precision; a value beyond float range cannot match.
    if (!(std::fabs(stored) <= FLT_MAX))
    {
      *isEqual = 0;
      return AAX_SUCCESS;
    }
    // Each stored value is compared with the parameter's Value() within 0.00001, after both are
    // cast to float; a NaN difference fails the test and counts as unequal.
    const float diff = std::fabs(static_cast<float>(stored) - static_cast<float>(GetParam(i)->Value()));
    if (!(diff < 0.00001f))
    {
      *isEqual = 0;
      return AAX_SUCCESS;
    }
  }
  return AAX_SUCCESS;
}
catch (...)
{
  return ResultOfCaughtException();
}

// ---------------------------------------------------------------- rendering

void IPlugAAX::RenderAudio(AAX_SIPlugRenderInfo* context)
try
{
  ScopedAudioFloatingPoint fp; // subnormals flushed, exceptions masked, the host's environment back on return
  if (!context || !context->mNumSamples) return;
  const int nFrames = *context->mNumSamples;
  if (nFrames <= 0) return;

  // The lock keeps set-up changes from EffectInit and host parameter updates out of the block.
  IMutexLock lock(this);
  const int nIn = NInChannelsConnected();
  const int nOut = NOutChannelsConnected();
  float* const* inputs = context->mAudioInputs;
  float* const* outputs = context->mAudioOutputs;

  if (!IsInitialized())
  {
    // The buffers and coefficients are not set up before initialisation.
    for (int ch = 0; ch < nOut; ++ch)
      if (outputs && outputs[ch]) std::memset(outputs[ch], 0, sizeof(float) * static_cast<size_t>(nFrames));
    return;
  }

  double bpm = 0.0;
  // The tempo is passed on only when a transport node is present and answers.
  if (context->mTransport && context->mTransport->GetCurrentTempo(&bpm) == AAX_SUCCESS) SetTempo(bpm);

  // A change of host block length, for example from 512 to 1024, resets the plug-in once; an
  // unchanged length skips the reset.
  if (nFrames != mRenderBlockSize)
  {
    mRenderBlockSize = nFrames;
    Reset();
  }

  // Read once so that every piece of the block uses the same bypass state.
  const bool bypass = IsMasterBypassed();
  for (int done = 0; done < nFrames; done += kMaxRenderBlock)
  {
    // For example, 20000 frames are rendered as 8192, 8192 and 3616.
    const int n = (nFrames - done < kMaxRenderBlock) ? nFrames - done : kMaxRenderBlock;
    // Zero-initialised so that channels beyond the connected counts, and missing buffers, stay
    // null; connected ones point at this piece's offset.
    float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    for (int ch = 0; ch < kMaxChannels; ++ch)
    {
      if (ch < nIn && inputs && inputs[ch]) in[ch] = inputs[ch] + done;
      if (ch < nOut && outputs && outputs[ch]) out[ch] = outputs[ch] + done;
    }
    ProcessBuffers(in, nIn, out, nOut, n, bypass);
  }
}
catch (...)
{
  // Nothing thrown reaches the host; the block's output is what was written.
}
