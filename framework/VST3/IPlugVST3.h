#pragma once
// The VST3 format adapter: one plug-in instance as a VST3 processor and edit
// controller in one object. It builds the host's buses and parameter list
// from the plug-in's channel configurations and parameters, runs the host's
// blocks through IPlugBase's processing support, and reads and writes the
// saved state.
//
// Host parameters: "Preset" (program change), "Bypass", then the plug-in's
// own parameters with their indices as identifiers.
// Saved state: the parameter block (IPlugBase::SerializeState) followed by a
// 32-bit bypass word; the component and the controller share it.
//
// Nothing thrown reaches the host: the entry points that allocate or run
// plug-in code catch at their boundary (HostBoundary.h).

#include "IPlugBase.h"
#include "SingleComponentEffect.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <vector>

class IPlugVST3View;

class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::SingleComponentEffect,
                  public Steinberg::Vst::IMidiMapping
{
public:
  using tresult = Steinberg::tresult;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  // Identifiers of the two host parameters that are not plug-in parameters;
  // the plug-in's own use their indices (0 to NParams() - 1).
  static constexpr ParamID kPresetParamID = 0x70727374; // 'prst'
  static constexpr ParamID kBypassParamID = 0x62707373; // 'bpss'

  // Blocks longer than this are never prepared for; longer host blocks are
  // processed in pieces of the prepared size.
  static constexpr int kMaxPreparedBlock = 65536;

  IPlugVST3(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
            int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans);
  ~IPlugVST3() override;

  // ---- IPluginBase
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // ---- IComponent / IEditController state (one block for both)
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;

  // ---- IComponent: activation reaches the plug-in as OnActivate
  tresult PLUGIN_API setActive(Steinberg::TBool state) override;

  // ---- IAudioProcessor
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs,
                                        Steinberg::int32 numOuts) override;
  tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

  // ---- IEditController
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // ---- IProcessContextRequirements: the limiter follows the host tempo
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // ---- IMidiMapping: no MIDI controller is mapped
  tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                 Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                 ParamID& id) override;

  // ---- Program list of the root unit: the plug-in's presets
  Steinberg::int32 getProgramCount() override;
  bool getProgramNameAt(Steinberg::int32 programIndex, Steinberg::Vst::String128 name) override;

  // ---- IPlugBase hooks: editor edits become host edit gestures
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  bool PopupHostContextMenuForParam(int idx, int x, int y) override;

  // ---- Saved state: the one writer and the one reader. 0 (kResultOk) on
  // success, 1 (kResultFalse) on failure, kOutOfMemory when memory ran out.
  // Neither holds the plug-in's lock while it calls the host's stream. The
  // reader takes a block only whole (the count, the values it announces and
  // the 4-byte bypass word, each read and the seek succeeding); anything
  // less is refused and changes nothing.
  tresult getEditorState(Steinberg::IBStream* stream);
  tresult setEditorState(Steinberg::IBStream* stream);

  // The host's bypass flag.
  bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

  // The view tells its plug-in when it goes.
  void OnViewDestroyed(IPlugVST3View* view);

  OBJ_METHODS(IPlugVST3, SingleComponentEffect)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
  END_DEFINE_INTERFACES(SingleComponentEffect)
  REFCOUNT_METHODS(SingleComponentEffect)

private:
  void BuildBuses();
  void BuildParameterList();
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  int PresetIndexOf(ParamValue normalized) const;

  std::vector<Steinberg::Vst::ParameterInfo> mParamInfos;
  std::atomic<bool> mBypassed{false};
  std::atomic<double> mPresetNormalized{0.0};
  IPlugVST3View* mView = nullptr;
};
