#pragma once
// A small VST3 host for tests, the renderer and benchmarks. It loads a bundle
// the way a Linux host does (dlopen of the module inside the bundle,
// ModuleEntry, GetPluginFactory) and drives a plug-in only through the VST3
// interfaces. A PluginInstance can also be made from a factory obtained in
// some other way (a plug-in library linked into the test itself).

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace olhost {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

// ---------------------------------------------------------------- text

std::string ToUtf8(const Steinberg::char16* text, int maxUnits = 128);
void ToUtf16(const std::string& text, Steinberg::char16* out, int size);

// ---------------------------------------------------------------- module

// One loaded VST3 module. Loading calls ModuleEntry; destruction calls
// ModuleExit and unloads the library. The module takes no factory reference
// of its own: callers ask for it with GetFactory() and release it.
class Module
{
public:
  using GetFactoryProc = Steinberg::IPluginFactory*(PLUGIN_API*)();
#if defined(_WIN32)
  using ModuleEntryProc = bool (*)(); // InitDll
#else
  using ModuleEntryProc = bool (*)(void*);
#endif
  using ModuleExitProc = bool (*)();

  // bundlePath: the NAME.vst3 folder; the library is
  // Contents/x86_64-linux/NAME.so inside it. On Windows it is the DLL
  // Contents\x86_64-win\NAME.vst3 inside the folder (or the NAME.vst3 file
  // itself, when that is no folder), loaded with LoadLibrary and entered with
  // InitDll (left with ExitDll). Null on failure, with a reason.
  static std::unique_ptr<Module> Load(const std::string& bundlePath, std::string* error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // GetPluginFactory: one new reference for the caller.
  Steinberg::IPluginFactory* GetFactory() const { return mGetFactory(); }
  GetFactoryProc GetFactoryFunction() const { return mGetFactory; }
  ModuleEntryProc EntryFunction() const { return mEntry; }
  ModuleExitProc ExitFunction() const { return mExit; }
  // Any exported symbol (null when the module does not export it).
  void* Symbol(const char* name) const;
  const std::string& LibraryPath() const { return mLibraryPath; }

private:
  Module() = default;
  void* mHandle = nullptr;
  std::string mLibraryPath;
  GetFactoryProc mGetFactory = nullptr;
  ModuleEntryProc mEntry = nullptr;
  ModuleExitProc mExit = nullptr;
};

// ---------------------------------------------------------------- host objects

// The host application object handed to initialize, with a settable name.
class HostApplication : public Steinberg::Vst::HostApplication
{
public:
  explicit HostApplication(std::string name = "OrvaneLumetrim test host") : mName(std::move(name)) {}
  tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

private:
  std::string mName;
};

// One parameter's points in a block. Fixed capacity: filling it allocates nothing.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
  static constexpr int kMaxPoints = 64;
  void Reset(ParamID id) { mId = id; mCount = 0; }
  bool Add(int32 offset, ParamValue value);

  ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return mCount; }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  ParamID mId = 0;
  int32 mCount = 0;
  int32 mOffsets[kMaxPoints] = {};
  ParamValue mValues[kMaxPoints] = {};
};

// The parameter changes of one block. Fixed capacity.
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
  static constexpr int kMaxQueues = 64;
  void Clear() { mCount = 0; }
  bool Empty() const { return mCount == 0; }
  // Adds a point to the parameter's queue (made when missing).
  bool Add(ParamID id, ParamValue value, int32 offset = 0);

  int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  int32 mCount = 0;
  ParamValueQueue mQueues[kMaxQueues];
};

// What the plug-in told the host through its component handler.
struct HandlerCall
{
  enum Kind { kBegin, kPerform, kEnd, kRestart, kContextMenu, kPopup } kind;
  ParamID id = 0;
  ParamValue value = 0.0;
  int32 x = 0, y = 0;
};

class ComponentHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler3
{
public:
  tresult PLUGIN_API beginEdit(ParamID id) override;
  tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;
  Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* plugView,
                                                             const ParamID* paramID) override;

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  std::vector<HandlerCall> Calls() const;
  void ClearCalls();
  void Record(const HandlerCall& call);

private:
  mutable std::mutex mMutex;
  std::vector<HandlerCall> mCalls;
};

// What breaks the rule that a plug-in's edits are whole gestures: a perform
// outside a begin and end of its own parameter, a begin inside another
// gesture, an end without its begin, a gesture left open. Empty when none.
std::string GestureFault(const std::vector<HandlerCall>& calls);

// ---------------------------------------------------------------- streams

// A byte stream for state. Beside plain reading and writing it can imitate
// hosts: a stream whose data start after a prefix, and one that reports an
// error with the bytes of a read that reaches the end (as WaveLab does).
class ByteStream : public Steinberg::IBStream
{
public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  void SetPosition(int64_t pos) { mPos = pos; }
  int64_t Position() const { return mPos; }
  // Reads that deliver fewer bytes than asked for (but some) report an error.
  void SetErrorOnShortRead(bool on) { mErrorOnShortRead = on; }
  // Every write is refused.
  void SetRefuseWrites(bool on) { mRefuseWrites = on; }
  // Every seek is refused.
  void SetRefuseSeeks(bool on) { mRefuseSeeks = on; }

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::vector<uint8_t> mBytes;
  int64_t mPos = 0;
  bool mErrorOnShortRead = false;
  bool mRefuseWrites = false;
  bool mRefuseSeeks = false;
};

// ---------------------------------------------------------------- plug-in instance

struct ProcessOptions
{
  Steinberg::Vst::ProcessContext* context = nullptr;
  // Channel counts the host hands over (-1: the bus arrangement's).
  int inChannels = -1;
  int outChannels = -1;
};

class PluginInstance
{
public:
  // Creates class `classIndex` of the factory, asks it for its interfaces,
  // initialises it with a host application of that name and sets the
  // component handler. Null on failure, with a reason.
  static std::unique_ptr<PluginInstance> Create(Steinberg::IPluginFactory* factory, int classIndex,
                                                std::string* error, const std::string& hostName = "");
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  ComponentHandler& Handler() { return mHandler; }

  // ---- parameters
  int ParamCount() const;
  Steinberg::Vst::ParameterInfo ParamInfo(int index) const;
  std::string ParamTitle(int index) const;
  // The identifier of the parameter with this title.
  bool FindParam(const std::string& title, ParamID* id) const;
  std::string ValueText(ParamID id, ParamValue normalized) const;
  bool TextToValue(ParamID id, const std::string& text, ParamValue* normalized) const;
  ParamValue Normalized(ParamID id) const;
  double Plain(ParamID id) const;
  // Sets the value on the controller and queues it for the next block, as
  // hosts do for automation.
  void SetParam(ParamID id, ParamValue normalized);
  // Queues a point for the next block only.
  void QueueParam(ParamID id, ParamValue normalized, int32 offset = 0);
  ParameterChanges& PendingChanges() { return mChanges; }

  // ---- processing
  // Stereo or mono main buses; false when the plug-in refuses.
  bool SetChannels(int channels);
  int Channels() const { return mChannels; }
  // The set-up Start hands to setupProcessing (real-time processing).
  static Steinberg::Vst::ProcessSetup MakeSetup(double sampleRate, int maxBlock, int sampleSize);
  // setupProcessing, setActive(true), setProcessing(true).
  bool Start(double sampleRate, int maxBlock, int sampleSize);
  void Stop();
  int SampleSize() const { return mSampleSize; }
  // One block; queued parameter changes go with it and are then cleared.
  tresult Process(float** in, float** out, int nFrames, const ProcessOptions& options = {});
  tresult Process(double** in, double** out, int nFrames, const ProcessOptions& options = {});
  // A block without audio (parameters only).
  tresult Flush();

  // ---- state
  std::vector<uint8_t> ComponentState() const;
  std::vector<uint8_t> ControllerState() const;
  tresult SetComponentState(const std::vector<uint8_t>& bytes);
  tresult SetControllerState(const std::vector<uint8_t>& bytes);
  // The controller's setComponentState.
  tresult SyncControllerToComponentState(const std::vector<uint8_t>& bytes);

  // ---- editor
  // The editor view, or null; the caller releases it.
  Steinberg::IPlugView* CreateView() const;

private:
  PluginInstance() = default;
  template <class T> tresult ProcessBlock(T** in, T** out, int nFrames, const ProcessOptions& options);

  HostApplication* mHostApp = nullptr;
  ComponentHandler mHandler;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  bool mSeparateController = false;
  ParameterChanges mChanges;
  int mChannels = 2;
  int mSampleSize = Steinberg::Vst::kSample32;
  bool mActive = false;
};

// Plain channel buffers for tests and tools: `channels` × `frames` samples.
template <class T> struct AudioBuffers
{
  AudioBuffers(int channels, int frames)
    : data(static_cast<size_t>(channels), std::vector<T>(static_cast<size_t>(frames), T(0)))
  {
    Point();
  }
  AudioBuffers(const AudioBuffers& other) : data(other.data) { Point(); }
  AudioBuffers& operator=(const AudioBuffers& other)
  {
    data = other.data;
    Point();
    return *this;
  }
  T** Ptrs() { return ptrs.data(); }

  std::vector<std::vector<T>> data;
  std::vector<T*> ptrs;

private:
  void Point()
  {
    ptrs.clear();
    for (auto& ch : data) ptrs.push_back(ch.data());
  }
};

} // namespace olhost
