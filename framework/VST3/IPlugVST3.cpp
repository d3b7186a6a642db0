#include "IPlugVST3.h"
#include "HostBoundary.h"
#include "FlushDenormals.h"
#include "IGraphics.h"
#include "IPlugVST3View.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// UTF-8 into a zero-terminated UTF-16 field of `size` units (cut to fit).
void ToUtf16(const char* in, TChar* out, int size)
{
  if (!out || size <= 0) return;
  int n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(in ? in : "");
  while (*s && n < size - 1)
  {
    uint32 cp = *s++;
    int extra = 0;
    if (cp >= 0xF0) { cp &= 0x07; extra = 3; }
    else if (cp >= 0xE0) { cp &= 0x0F; extra = 2; }
    else if (cp >= 0xC0) { cp &= 0x1F; extra = 1; }
    else if (cp >= 0x80) { cp = 0xFFFD; }
    for (; extra > 0; --extra)
    {
      if ((*s & 0xC0) != 0x80) { cp = 0xFFFD; break; }
      cp = (cp << 6) | (*s++ & 0x3F);
    }
    if (cp > 0xFFFF)
    {
      if (n + 2 > size - 1) break;
      cp -= 0x10000;
      out[n++] = static_cast<TChar>(0xD800 + (cp >> 10));
      out[n++] = static_cast<TChar>(0xDC00 + (cp & 0x3FF));
    }
    else
    {
      out[n++] = static_cast<TChar>(cp);
    }
  }
  out[n] = 0;
}

// A zero-terminated UTF-16 text of at most maxUnits units as UTF-8.
std::string ToUtf8(const TChar* in, int maxUnits)
{
  std::string out;
  if (!in) return out;
  for (int i = 0; i < maxUnits && in[i]; ++i)
  {
    uint32 cp = static_cast<uint16>(in[i]);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxUnits && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
    {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16>(in[i + 1]) - 0xDC00);
      ++i;
    }
    if (cp < 0x80)
    {
      out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The number a text starts with (after blanks and an optional '+'), read the
// same in every locale; a decimal comma counts as a point.
bool ParseLeadingNumber(std::string text, double* value)
{
  std::replace(text.begin(), text.end(), ',', '.');
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double v = 0.0;
  auto result = std::from_chars(p, end, v);
  if (result.ec != std::errc() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

ParamValue Clamp01(ParamValue v)
{
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

template <class T>
void ProcessInPieces(IPlugBase* plug, T** inputs, int nIn, T** outputs, int nOut, int nFrames, bool bypass,
                     int maxPiece)
{
  T* in[IPlugBase::kMaxChannels] = {};
  T* out[IPlugBase::kMaxChannels] = {};
  for (int pos = 0; pos < nFrames;)
  {
    const int n = std::min(maxPiece, nFrames - pos);
    for (int ch = 0; ch < IPlugBase::kMaxChannels; ++ch)
    {
      in[ch] = (inputs && ch < nIn && inputs[ch]) ? inputs[ch] + pos : nullptr;
      out[ch] = (outputs && ch < nOut && outputs[ch]) ? outputs[ch] + pos : nullptr;
    }
    plug->ProcessBuffers(in, nIn, out, nOut, n, bypass);
    pos += n;
  }
}

} // namespace

IPlugVST3::IPlugVST3(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                     int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                     int plugScChans)
  : IPlugBase(instanceInfo, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, plugScChans)
{
}

IPlugVST3::~IPlugVST3() = default;

// ---------------------------------------------------------------- set-up

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
try
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk) return result;

  FUnknownPtr<IHostApplication> app(context);
  if (app)
  {
    String128 name = {};
    if (app->getName(name) == kResultOk) SetHostName(ToUtf8(name, 128).c_str());
  }

  BuildBuses();
  BuildParameterList();
  PrepareBuffers(GetBlockSize());

  // Every parameter passes through OnParamChange (recall) before any audio.
  RestorePreset(0);
  mPresetNormalized.store(0.0);
  return kResultOk;
}
catch (...)
{
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3::terminate()
try
{
  mParamInfos.clear();
  return SingleComponentEffect::terminate();
}
catch (...)
{
  return ResultOfCaughtException();
}

void IPlugVST3::BuildBuses()
{
  removeAllBusses();
  // Stereo when the plug-in allows it, else mono; the host may switch
  // between the legal configurations with setBusArrangements.
  const bool stereo = LegalIO(2, 2);
  const SpeakerArrangement arr = stereo ? SpeakerArr::kStereo : SpeakerArr::kMono;
  TChar name[128];
  ToUtf16("Main Input", name, 128);
  addAudioInput(name, arr);
  ToUtf16("Output", name, 128);
  addAudioOutput(name, arr);
  SetInputChannelConnections(stereo ? 2 : 1);
  SetOutputChannelConnections(stereo ? 2 : 1);
}

void IPlugVST3::BuildParameterList()
{
  mParamInfos.clear();
  mParamInfos.reserve(static_cast<size_t>(NParams()) + 2);

  ParameterInfo preset = {};
  preset.id = kPresetParamID;
  ToUtf16("Preset", preset.title, 128);
  preset.stepCount = std::max(0, NPresets() - 1);
  preset.defaultNormalizedValue = 0.0;
  preset.unitId = kRootUnitId;
  preset.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
  mParamInfos.push_back(preset);

  ParameterInfo bypass = {};
  bypass.id = kBypassParamID;
  ToUtf16("Bypass", bypass.title, 128);
  bypass.stepCount = 1;
  bypass.defaultNormalizedValue = 0.0;
  bypass.unitId = kRootUnitId;
  bypass.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList;
  mParamInfos.push_back(bypass);

  for (int i = 0; i < NParams(); ++i)
  {
    const IParam* param = GetParam(i);
    ParameterInfo info = {};
    info.id = static_cast<ParamID>(i);
    ToUtf16(param->GetNameForHost(), info.title, 128);
    ToUtf16(param->GetLabel(), info.units, 128);
    info.unitId = kRootUnitId;
    info.defaultNormalizedValue = param->GetDefaultNormalized();
    info.flags = ParameterInfo::kCanAutomate;
    switch (param->Type())
    {
      case IParam::kTypeBool:
      case IParam::kTypeEnum:
        // A list of its values; the host shows their texts.
        info.stepCount = static_cast<int32>(std::lround(param->GetRange()));
        info.flags |= ParameterInfo::kIsList;
        break;
      case IParam::kTypeInt:
        info.stepCount = static_cast<int32>(std::lround(param->GetRange()));
        break;
      default:
        info.stepCount = 0; // continuous, linear between minimum and maximum
        break;
    }
    mParamInfos.push_back(info);
  }
}

// ---------------------------------------------------------------- processing

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
try
{
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
  const SpeakerArrangement in = inputs[0];
  const SpeakerArrangement out = outputs[0];
  int channels = 0;
  if (in == SpeakerArr::kMono && out == SpeakerArr::kMono && LegalIO(1, 1))
    channels = 1;
  else if (in == SpeakerArr::kStereo && out == SpeakerArr::kStereo && LegalIO(2, 2))
    channels = 2;
  else
    return kResultFalse;

  AudioBus* inBus = getAudioBus(kInput, 0);
  AudioBus* outBus = getAudioBus(kOutput, 0);
  if (!inBus || !outBus) return kResultFalse;

  IMutexLock lock(this);
  inBus->setArrangement(in);
  outBus->setArrangement(out);
  SetInputChannelConnections(channels);
  SetOutputChannelConnections(channels);
  return kResultTrue;
}
catch (...)
{
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
try
{
  return static_cast<uint32>(std::max(0, GetLatency()));
}
catch (...)
{
  return 0;
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
try
{
  // A rate the chain cannot hold in whole hertz, or a block size that is no
  // usable number, would reach the plug-in's coefficients and buffers: refuse
  // it and keep the last set-up.
  if (!IsUsableSampleRate(setup.sampleRate) || setup.maxSamplesPerBlock <= 0) return kInvalidArgument;
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kInvalidArgument;

  // Out of memory: the last set-up stays (kOutOfMemory below).
  IMutexLock lock(this);
  SetUpProcessing(setup.sampleRate, std::min<int32>(setup.maxSamplesPerBlock, kMaxPreparedBlock));
  SingleComponentEffect::setupProcessing(setup);
  return kResultOk;
}
catch (...)
{
  return ResultOfCaughtException();
}

int IPlugVST3::PresetIndexOf(ParamValue normalized) const
{
  const int n = NPresets();
  if (n <= 1) return 0;
  const int idx = static_cast<int>(std::lround(Clamp01(normalized) * (n - 1)));
  return std::clamp(idx, 0, n - 1);
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes)
{
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q)
  {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    if (queue->getPoint(nPoints - 1, offset, value) != kResultOk) continue;
    if (std::isnan(value)) continue;
    value = Clamp01(value);

    const ParamID id = queue->getParameterId();
    if (id == kBypassParamID)
    {
      mBypassed.store(value > 0.5);
    }
    else if (id == kPresetParamID)
    {
      mPresetNormalized.store(value);
      RestorePreset(PresetIndexOf(value));
    }
    else if (id < static_cast<ParamID>(NParams()))
    {
      const int idx = static_cast<int>(id);
      IParam* param = GetParam(idx);
      param->SetNormalized(value);
      if (IGraphics* gui = GetGUI()) gui->SetParameterFromPlug(idx, param->GetNormalized(), true);
      OnParamChange(idx, kSourceHost);
    }
  }
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
try
{
  ScopedAudioFloatingPoint fp; // subnormals flushed, exceptions masked, the host's environment back on return
  IMutexLock lock(this);
  EnsureProcessingSetUp();

  if (data.inputParameterChanges) ApplyParameterChanges(data.inputParameterChanges);

  // The host's tempo for this block; without one the last tempo stands.
  if (data.processContext && (data.processContext->state & ProcessContext::kTempoValid))
    SetTempo(data.processContext->tempo);

  // A flush (no samples, or no output to write) delivers parameters only.
  if (data.numSamples <= 0 || data.numOutputs < 1 || !data.outputs) return kResultOk;
  AudioBusBuffers& outBus = data.outputs[0];
  const int nOut = std::min<int32>(outBus.numChannels, kMaxChannels);
  if (nOut <= 0) return kResultOk;

  AudioBusBuffers* inBus = (data.numInputs >= 1 && data.inputs) ? &data.inputs[0] : nullptr;
  const int nIn = inBus ? std::clamp<int32>(inBus->numChannels, 0, kMaxChannels) : 0;
  const bool bypass = IsBypassed();
  const int piece = std::max(1, GetBlockSize());

  if (data.symbolicSampleSize == kSample64)
  {
    if (!outBus.channelBuffers64) return kResultOk;
    ProcessInPieces<double>(this, inBus ? inBus->channelBuffers64 : nullptr, nIn, outBus.channelBuffers64, nOut,
                            data.numSamples, bypass, piece);
  }
  else if (data.symbolicSampleSize == kSample32)
  {
    if (!outBus.channelBuffers32) return kResultOk;
    ProcessInPieces<float>(this, inBus ? inBus->channelBuffers32 : nullptr, nIn, outBus.channelBuffers32, nOut,
                           data.numSamples, bypass, piece);
  }
  else
  {
    return kInvalidArgument;
  }
  outBus.silenceFlags = 0;
  return kResultOk;
}
catch (...)
{
  return ResultOfCaughtException();
}

uint32 PLUGIN_API IPlugVST3::getProcessContextRequirements()
{
  return IProcessContextRequirements::kNeedTempo;
}

// ---------------------------------------------------------------- parameters

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return static_cast<int32>(mParamInfos.size());
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
  info = mParamInfos[static_cast<size_t>(paramIndex)];
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
try
{
  if (!string || std::isnan(valueNormalized)) return kInvalidArgument;
  const ParamValue v = Clamp01(valueNormalized);
  if (id == kBypassParamID)
  {
    ToUtf16(v > 0.5 ? "on" : "off", string, 128);
    return kResultTrue;
  }
  if (id == kPresetParamID)
  {
    ToUtf16(GetPresetName(PresetIndexOf(v)), string, 128);
    return kResultTrue;
  }
  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!param) return kInvalidArgument;
  char buf[128];
  param->GetDisplayForHost(v, true, buf, sizeof(buf));
  ToUtf16(buf, string, 128);
  return kResultTrue;
}
catch (...)
{
  if (string) string[0] = 0;
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
try
{
  if (!string) return kInvalidArgument;
  const std::string text = ToUtf8(string, 128);
  double number = 0.0;

  if (id == kBypassParamID)
  {
    if (text == "off") valueNormalized = 0.0;
    else if (text == "on") valueNormalized = 1.0;
    else if (ParseLeadingNumber(text, &number)) valueNormalized = number > 0.5 ? 1.0 : 0.0;
    else return kResultFalse;
    return kResultTrue;
  }
  if (id == kPresetParamID)
  {
    for (int i = 0; i < NPresets(); ++i)
    {
      if (text == GetPresetName(i))
      {
        valueNormalized = NPresets() > 1 ? static_cast<double>(i) / (NPresets() - 1) : 0.0;
        return kResultTrue;
      }
    }
    return kResultFalse;
  }

  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!param) return kInvalidArgument;
  double plain = 0.0;
  if (!param->MapDisplayText(text.c_str(), &plain))
  {
    if (!ParseLeadingNumber(text, &number)) return kResultFalse;
    plain = param->GetNegateDisplay() ? -number : number;
  }
  valueNormalized = param->GetNormalized(plain);
  return kResultTrue;
}
catch (...)
{
  return ResultOfCaughtException();
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
try
{
  if (id == kBypassParamID) return Clamp01(valueNormalized) > 0.5 ? 1.0 : 0.0;
  if (id == kPresetParamID) return PresetIndexOf(valueNormalized);
  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->GetNonNormalized(valueNormalized) : valueNormalized;
}
catch (...)
{
  return valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
try
{
  if (id == kBypassParamID) return Clamp01(plainValue);
  if (id == kPresetParamID) return NPresets() > 1 ? Clamp01(plainValue / (NPresets() - 1)) : 0.0;
  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->GetNormalized(plainValue) : plainValue;
}
catch (...)
{
  return plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
try
{
  if (id == kBypassParamID) return IsBypassed() ? 1.0 : 0.0;
  if (id == kPresetParamID) return mPresetNormalized.load();
  const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->GetNormalized() : 0.0;
}
catch (...)
{
  return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
try
{
  // Stores the value (no lock, no OnParamChange): the plug-in follows when
  // the host sends the change through processing or a state. The editor's
  // controls take it at once, lock-free as from processing, so that an open
  // editor draws it at its next tick and one opened later shows it.
  if (std::isnan(value)) return kResultFalse;
  value = Clamp01(value);
  if (id == kBypassParamID)
  {
    mBypassed.store(value > 0.5);
    return kResultTrue;
  }
  if (id == kPresetParamID)
  {
    mPresetNormalized.store(value);
    return kResultTrue;
  }
  IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!param) return kInvalidArgument;
  param->SetNormalized(value);
  if (IGraphics* gui = GetGUI()) gui->SetParameterFromPlug(static_cast<int>(id), param->GetNormalized(), true);
  return kResultTrue;
}
catch (...)
{
  return ResultOfCaughtException();
}

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID& id)
{
  id = 0;
  return kResultFalse;
}

int32 IPlugVST3::getProgramCount()
{
  return NPresets();
}

bool IPlugVST3::getProgramNameAt(int32 programIndex, String128 name)
try
{
  if (programIndex < 0 || programIndex >= NPresets()) return false;
  ToUtf16(GetPresetName(programIndex), name, 128);
  return true;
}
catch (...)
{
  if (name) name[0] = 0;
  return false;
}

// ---------------------------------------------------------------- editor

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
try
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
  if (!GetGUI() || mView) return nullptr;
  // The editor view. It opens the editor's window when the host attaches it;
  // until the editor can open a window on this platform, attaching fails.
  mView = new IPlugVST3View(this);
  return mView;
}
catch (...)
{
  return nullptr;
}

void IPlugVST3::OnViewDestroyed(IPlugVST3View* view)
{
  if (mView == view) mView = nullptr;
}

void IPlugVST3::BeginInformHostOfParamChange(int idx)
{
  beginEdit(static_cast<ParamID>(idx));
}

void IPlugVST3::InformHostOfParamChange(int idx, double normalizedValue)
{
  performEdit(static_cast<ParamID>(idx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int idx)
{
  endEdit(static_cast<ParamID>(idx));
}

bool IPlugVST3::PopupHostContextMenuForParam(int idx, int x, int y)
{
  IComponentHandler3* handler = getComponentHandler3();
  if (!handler || !mView || idx < 0 || idx >= NParams()) return false;
  const ParamID id = static_cast<ParamID>(idx);
  IContextMenu* menu = handler->createContextMenu(mView, &id);
  if (!menu) return false;
  menu->popup(x, y);
  menu->release();
  return true;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
try
{
  IMutexLock lock(this);
  OnActivate(state != 0);
  return SingleComponentEffect::setActive(state);
}
catch (...)
{
  return ResultOfCaughtException();
}

// ---------------------------------------------------------------- state

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  return getEditorState(state);
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  return setEditorState(state);
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state)
{
  return setEditorState(state);
}

tresult IPlugVST3::getEditorState(IBStream* stream)
try
{
  if (!stream) return kResultFalse;
  // The block is taken under the lock; the host's stream, which may be slow
  // (a disk, a network share), is written after the lock is released, so
  // that processing never waits for it.
  ByteChunk chunk;
  int32 bypass = 0;
  {
    IMutexLock lock(this);
    if (!SerializeState(chunk)) return kResultFalse;
    // Saved state is little-endian; so are all the platforms built here.
    bypass = IsBypassed() ? 1 : 0;
  }
  // A stream that does not take every byte has not saved the state: the host
  // is told so rather than left with a state it cannot restore. (A stream
  // that reports no count at all is taken at its result.)
  auto put = [stream](void* data, int32 size) {
    int32 written = -1;
    const tresult r = stream->write(data, size, &written);
    return r == kResultOk && (written == -1 || written == size);
  };
  if (!put(chunk.GetBytes(), chunk.Size()) || !put(&bypass, sizeof(bypass))) return kResultFalse;
  return kResultOk;
}
catch (...)
{
  return ResultOfCaughtException();
}

tresult IPlugVST3::setEditorState(IBStream* stream)
try
{
  if (!stream) return kResultFalse;
  // The host's stream is read whole before the lock is taken, and the block
  // is checked whole before anything changes: a state that is refused
  // changes no value, no bypass and no control.

  // Positions in the block count from where the host's stream stands now.
  int64 start = 0;
  if (stream->tell(&start) != kResultOk || start < 0) start = 0;

  // Gather what the stream holds. WaveLab reports an error with the last
  // bytes it delivers; from other hosts such a read ends the data.
  ByteChunk chunk;
  const bool waveLab = IsHostWaveLab();
  char buf[128];
  for (;;)
  {
    int32 got = 0;
    const tresult r = stream->read(buf, sizeof(buf), &got);
    if (got <= 0) break;
    got = std::min<int32>(got, sizeof(buf));
    if (r != kResultOk && !waveLab) break;
    chunk.PutBytes(buf, got);
  }

  // The parameter block, then the whole bypass word where the block ends.
  const int end = StateEnd(chunk, 0);
  if (end < 0) return kResultFalse;
  int32 bypass = 0;
  constexpr int32 kBypassBytes = sizeof(bypass);
  int32 got = 0;
  if (stream->seek(start + end, IBStream::kIBSeekSet, nullptr) != kResultOk) return kResultFalse;
  if (stream->read(&bypass, kBypassBytes, &got) != kResultOk || got != kBypassBytes) return kResultFalse;

  IMutexLock lock(this);
  if (UnserializeState(chunk, 0) < 0) return kResultFalse;
  mBypassed.store(bypass != 0);
  RedrawParamControls();
  return kResultOk;
}
catch (...)
{
  return ResultOfCaughtException();
}
