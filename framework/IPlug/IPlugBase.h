#pragma once
#include "ByteChunk.h"
#include "IParam.h"
#include "IPlugStructs.h"
#include "IPreset.h"
#include "Platform.h"
#include "WDL_Mutex.h"

#include <memory>
#include <string>
#include <vector>

class IGraphics;

// The plug-in base: identity, parameters, presets, channel configuration,
// per-instance lock, saved state and the editor hook-up. Format adapters
// (IPlugVST3, IPlugAAX) derive from it and the plug-in derives from an adapter.
class IPlugBase
{
public:
  // Where a parameter change comes from, as OnParamChange is told.
  enum ParamChangeSource
  {
    kSourceHost = 1,   // a host change (automation, host parameter set)
    kSourceRecall = 2, // a state or preset recall
    kSourceEditor = 3, // an edit in the plug-in's editor
    kSourcePlug = 4,   // the plug-in's own write
  };

  // Scoped per-instance lock (recursive).
  class IMutexLock
  {
  public:
    explicit IMutexLock(IPlugBase* plug) : mLock(plug ? &plug->mMutex : nullptr) {}

  private:
    WDL_MutexLock mLock;
  };

  static constexpr int kMaxChannels = 2;

  IPlugBase(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
            int plugScChans);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Hooks the plug-in overrides.
  // Reset may allocate (its buffers for the block size), but does so before
  // it changes anything: one that throws leaves the plug-in as it was.
  virtual void Reset() {}
  virtual void OnParamChange(int /*paramIdx*/, ParamChangeSource /*source*/) {}
  // The host activates (true) or deactivates (false) processing; under the lock.
  virtual void OnActivate(bool /*active*/) {}
  // Default: copies inputs to outputs.
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  // Processing straight on the host's buffers, 64 or 32 bit; every channel
  // pointer is valid (missing inputs read silence, missing outputs go to the
  // framework's spare buffers) and an output may be the same buffer as an
  // input. An override reads each frame's inputs before writing that frame's
  // outputs and never writes an input. Default: hands ProcessDoubleReplacing
  // 64-bit copies of the inputs (and, for 32 bit, converts its outputs).
  virtual void ProcessReplacing(const double* const* inputs, double* const* outputs, int nFrames);
  virtual void ProcessReplacing(const float* const* inputs, float* const* outputs, int nFrames);

  // ---- Identity.
  const char* GetEffectName() const { return mEffectName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  int GetEffectVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetLatency() const { return mLatency; }
  bool DoesMIDI() const { return mDoesMIDI; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool IsInst() const { return mIsInst; }
  int GetSideChainChannels() const { return mScChans; }
  // "1.2.1" from the encoded version.
  std::string GetEffectVersionStr() const;

  // ---- Parameters.
  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int idx) { return (idx >= 0 && idx < NParams()) ? mParams[idx].get() : nullptr; }
  const IParam* GetParam(int idx) const { return (idx >= 0 && idx < NParams()) ? mParams[idx].get() : nullptr; }

  // ---- Channels.
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const ChannelIO* GetIOConfig(int idx) const
  {
    return (idx >= 0 && idx < NIOConfigs()) ? &mIOConfigs[idx] : nullptr;
  }
  // True when some configuration has nIn inputs and nOut outputs; -1 matches any count.
  bool LegalIO(int nIn, int nOut) const;
  int NInChannels() const { return mMaxIn; }
  int NOutChannels() const { return mMaxOut; }
  bool IsInChannelConnected(int ch) const { return ch >= 0 && ch < mInConnected; }
  bool IsOutChannelConnected(int ch) const { return ch >= 0 && ch < mOutConnected; }
  // The adapter tells how many channels of each side the host connects.
  void SetInputChannelConnections(int nConnected);
  void SetOutputChannelConnections(int nConnected);
  int NInChannelsConnected() const { return mInConnected; }
  int NOutChannelsConnected() const { return mOutConnected; }

  // ---- Timing.
  // The set-up processing has when the host gives none.
  static constexpr double kDefaultSampleRate = 44100.0;
  static constexpr int kDefaultBlockSize = 1024;
  // A rate the chain can hold: one that truncates to a whole number of hertz
  // from 1 to 2^31 - 1 (an int, as the plug-in keeps it). False for NaN.
  static bool IsUsableSampleRate(double sampleRate) { return sampleRate >= 1.0 && sampleRate < 2147483648.0; }
  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  // Largest block the host announced; the framework's buffers hold at least this.
  int GetBlockSize() const { return mBlockSize; }
  void SetBlockSize(int blockSize);
  // Host tempo in beats per minute for the current block; 0 when the host gave none.
  virtual double GetTempo() const { return mTempo; }

  // ---- Presets.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  const char* GetPresetName(int idx) const;
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  // Fills the first nPresets empty slots with the current values, named name.
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  // Recalls a filled slot (OnParamChange with kSourceRecall for every parameter,
  // then RedrawParamControls). False when the slot is missing or empty.
  bool RestorePreset(int idx);

  // ---- Saved state.
  bool SerializeParams(ByteChunk& chunk);
  // Reads a whole parameter block at startPos: every value it holds is set
  // (clamped), then OnParamChange(kSourceRecall) runs for every parameter.
  // Returns the position after the block. A block that is not whole changes
  // nothing and gives -1.
  int UnserializeParams(const ByteChunk& chunk, int startPos);
  // Where the parameter block at startPos ends, or -1 when the data end
  // inside its count or inside the values it announces. Reads the chunk only.
  int ParamBlockEnd(const ByteChunk& chunk, int startPos) const;
  virtual bool SerializeState(ByteChunk& chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(const ByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  // What UnserializeState would read, checked without changing anything.
  virtual int StateEnd(const ByteChunk& chunk, int startPos) const { return ParamBlockEnd(chunk, startPos); }

  // ---- Editor.
  void AttachGraphics(IGraphics* graphics);
  IGraphics* GetGUI() const { return mGraphics; }
  // Pushes every parameter's value to the editor's controls (nothing without an editor).
  void RedrawParamControls();
  // An edit in the editor: value set, host informed, OnParamChange(kSourceEditor).
  void SetParameterFromGUI(int idx, double normalizedValue);
  // Host edit gestures around editor edits; the VST3 adapter forwards them.
  virtual void BeginInformHostOfParamChange(int /*idx*/) {}
  virtual void InformHostOfParamChange(int /*idx*/, double /*normalizedValue*/) {}
  virtual void EndInformHostOfParamChange(int /*idx*/) {}
  // A right press on a parameter control: true when the host showed its own
  // menu (the control is then not pressed).
  virtual bool PopupHostContextMenuForParam(int /*idx*/, int /*x*/, int /*y*/) { return false; }

  // Host name as the adapter learned it (may be empty).
  const char* GetHostName() const { return mHostName.c_str(); }
  bool IsHostWaveLab() const;

  // ---- Set by the format adapter (and by in-process drivers such as tests).
  void SetHostName(const char* name) { mHostName = name ? name : ""; }
  void SetTempo(double bpm) { mTempo = bpm; }

  // ---- Processing support for adapters. Prepare on a non-audio thread with
  // the largest block; Process* then never allocate for blocks up to that size.
  void PrepareBuffers(int maxBlockSize);
  // Sets the sample rate (IsUsableSampleRate) and the largest block, prepares
  // the buffers and runs Reset, all or nothing: when memory runs out the
  // std::bad_alloc passes on and the set-up and the plug-in stay as they were.
  void SetUpProcessing(double sampleRate, int maxBlockSize);
  // Before a block: the default set-up when processing was never set up.
  void EnsureProcessingSetUp();
  // Hands the plug-in (ProcessReplacing) the host's buffers, pointing missing
  // channels at the framework's own buffers. With bypass on, copies inputs to
  // outputs without calling the plug-in.
  void ProcessBuffers(double* const* inputs, int nIn, double* const* outputs, int nOut, int nFrames, bool bypass);
  void ProcessBuffers(float* const* inputs, int nIn, float* const* outputs, int nOut, int nFrames, bool bypass);

protected:
  WDL_Mutex mMutex;

private:
  friend class IMutexLock;

  void ParseChannelIO(const char* channelIOStr);
  // How many values a parameter block announces; advances pos past the
  // count (-1 when the count is cut short).
  int ParamBlockCount(const ByteChunk& chunk, int* pos) const;
  void EnsureBuffers(int nFrames);
  template <class T>
  void ProcessHostBuffers(T* const* inputs, int nIn, T* const* outputs, int nOut, int nFrames, bool bypass);
  const double* SilentInput(double*) const { return mSilence.data(); }
  const float* SilentInput(float*) const { return mSilence32.data(); }
  double* SpareOutput(int ch, double*) { return mOutBuf[ch].data(); }
  float* SpareOutput(int ch, float*) { return mOutBuf32[ch].data(); }
  // Where bypass puts a block's input aside (buffers bypass leaves unused).
  double* BypassAside(int ch, double*) { return mInBuf[ch].data(); }
  float* BypassAside(int ch, float*) { return mOutBuf32[ch].data(); }

  std::string mEffectName, mProductName, mMfrName, mHostName;
  int mVersion, mUniqueID, mMfrID, mLatency, mScChans;
  bool mDoesMIDI, mStateChunks, mIsInst;

  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<ChannelIO> mIOConfigs;
  int mMaxIn = 0, mMaxOut = 0;
  int mInConnected = 0, mOutConnected = 0;

  double mSampleRate = kDefaultSampleRate;
  int mBlockSize = kDefaultBlockSize;
  bool mProcessingSetUp = false;
  double mTempo = 0.0;

  std::vector<IPreset> mPresets;
  int mCurrentPresetIdx = 0;

  IGraphics* mGraphics = nullptr;

  // Framework-owned channel buffers: silence for missing inputs, outputs the
  // host does not take (64 and 32 bit), and the default ProcessReplacing's
  // 64-bit input copies.
  int mBufferFrames = 0;
  std::vector<double> mSilence;
  std::vector<float> mSilence32;
  std::vector<double> mInBuf[kMaxChannels];
  std::vector<double> mOutBuf[kMaxChannels];
  std::vector<float> mOutBuf32[kMaxChannels];
};
