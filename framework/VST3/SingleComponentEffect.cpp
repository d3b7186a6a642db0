/*
 * Gives one object the processor, controller and unit-info faces of a VST3 effect. Buses and the
 * host-handler link work; parameters, state and processing give neutral answers. The adapter
 * builds buses through addAudioInput and addAudioOutput, and the host reads them back by media
 * type and direction, each lookup going through getBusList and a bounds check. setComponentHandler
 * holds a reference on the host's handler, plus one from queryInterface on its IComponentHandler3
 * when offered, and terminate or the destructor drops both. Program-list answers come from the
 * virtual getProgramCount and getProgramNameAt, so an effect with no programs reports no list.
 */
#include "SingleComponentEffect.h"

#include "pluginterfaces/base/ustring.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {
// Releases the reference held through p and nulls it, so a second call (terminate, then the
// destructor) does nothing.
template <class T> void ReleaseAndClear(T*& p)
{
  if (p)
  {
    p->release();
    p = nullptr;
  }
}
} // namespace

SingleComponentEffect::SingleComponentEffect()
  : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
    eventOutputs(kEvent, kOutput)
{
  // These are the defaults the host sees until setupProcessing replaces the whole set-up:
  // real-time, 32-bit samples, blocks of up to 1024 samples at 44.1 kHz.
  processSetup.processMode = kRealtime;
  processSetup.symbolicSampleSize = kSample32;
  processSetup.maxSamplesPerBlock = 1024;
  processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect()
{
  // Both handlers hold a reference taken in setComponentHandler; after terminate they are already
  // null and these calls do nothing.
  ReleaseAndClear(componentHandler);
  ReleaseAndClear(componentHandler3);
}

// ---------------------------------------------------------------- IPluginBase

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return ComponentBase::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // Clearing the four lists drops the references they hold on their buses; the handler references
  // go before ComponentBase::terminate runs.
  removeAllBusses();
  ReleaseAndClear(componentHandler);
  ReleaseAndClear(componentHandler3);
  return ComponentBase::terminate();
}

// ---------------------------------------------------------------- buses

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
  // A direction other than kInput or kOutput, or a media type other than audio or event, gives
  // null. getBusCount then reports 0, and the queries that take an index return kInvalidArgument.
  if (type == kAudio) return dir == kInput ? &audioInputs : (dir == kOutput ? &audioOutputs : nullptr);
  if (type == kEvent) return dir == kInput ? &eventInputs : (dir == kOutput ? &eventOutputs : nullptr);
  return nullptr;
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr)
{
  auto* bus = new AudioBus(name, kMain, BusInfo::kDefaultActive, arr);
  // IPtr with false takes over the creation reference instead of adding one, so at this point the
  // list holds the bus's only reference and the returned pointer is borrowed.
  audioInputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr)
{
  auto* bus = new AudioBus(name, kMain, BusInfo::kDefaultActive, arr);
  audioOutputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

void SingleComponentEffect::removeAllBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
  eventInputs.clear();
  eventOutputs.clear();
}

AudioBus* SingleComponentEffect::getAudioBus(BusDirection dir, int32 index)
{
  BusList* list = getBusList(kAudio, dir);
  // The index must lie in [0, size): with two output buses, index 2 or -1 gives null. The cast
  // relies on the audio lists holding AudioBus objects, as addAudioInput and addAudioOutput
  // create.
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return nullptr;
  return static_cast<AudioBus*>(list->at(static_cast<size_t>(index)).get());
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  // Processor and controller are this one object: there is no separate class.
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kResultOk;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  BusList* list = getBusList(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  // Zeroing first means fields the bus does not fill stay 0 rather than keeping whatever the host
  // passed in; type and direction come from the query, the rest from the bus.
  info = {};
  info.mediaType = type;
  info.direction = dir;
  return list->at(static_cast<size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  list->at(static_cast<size_t>(index))->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
  return kNotImplemented;
}

// ---------------------------------------------------------------- processing

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32)
{
  // Every arrangement the host proposes is declined, so the buses keep the arrangements they were
  // created with.
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  // Only audio buses have arrangements; getAudioBus's null covers both a bad direction and an
  // out-of-range index.
  AudioBus* bus = getAudioBus(dir, index);
  if (!bus) return kInvalidArgument;
  arr = bus->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Only 32-bit samples are offered, matching the kSample32 default set in the constructor.
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
  return kNoTail;
}

// ---------------------------------------------------------------- controller

tresult PLUGIN_API SingleComponentEffect::setComponentState(IBStream*)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getParameterCount()
{
  // With no parameters, getParameterInfo below refuses every index.
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32, ParameterInfo&)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::getParamStringByValue(ParamID, ParamValue, String128)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::getParamValueByString(ParamID, TChar*, ParamValue&)
{
  return kInvalidArgument;
}

ParamValue PLUGIN_API SingleComponentEffect::normalizedParamToPlain(ParamID, ParamValue valueNormalized)
{
  // This is the identity mapping: plain and normalized values coincide, so 0.25 maps to 0.25 both
  // ways.
  return valueNormalized;
}

ParamValue PLUGIN_API SingleComponentEffect::plainParamToNormalized(ParamID, ParamValue plainValue)
{
  return plainValue;
}

ParamValue PLUGIN_API SingleComponentEffect::getParamNormalized(ParamID)
{
  return 0.0;
}

tresult PLUGIN_API SingleComponentEffect::setParamNormalized(ParamID, ParamValue)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
  // Setting the same handler again returns early, keeping the one reference already held instead
  // of releasing it and taking it again.
  if (handler == componentHandler) return kResultTrue;
  ReleaseAndClear(componentHandler);
  ReleaseAndClear(componentHandler3);
  // The new handler is stored before its addRef; a null handler simply leaves both pointers
  // cleared.
  componentHandler = handler;
  if (handler)
  {
    handler->addRef();
    void* h3 = nullptr;
    // queryInterface adds the reference that componentHandler3 holds; a host without
    // IComponentHandler3 leaves it null.
    if (handler->queryInterface(IComponentHandler3::iid, &h3) == kResultOk)
      componentHandler3 = static_cast<IComponentHandler3*>(h3);
  }
  return kResultTrue;
}

IPlugView* PLUGIN_API SingleComponentEffect::createView(FIDString)
{
  return nullptr;
}

tresult SingleComponentEffect::beginEdit(ParamID id)
{
  // Edits reach the host only while a handler is set; before that, or after terminate, each
  // gesture returns kResultFalse.
  return componentHandler ? componentHandler->beginEdit(id) : kResultFalse;
}

tresult SingleComponentEffect::performEdit(ParamID id, ParamValue valueNormalized)
{
  return componentHandler ? componentHandler->performEdit(id, valueNormalized) : kResultFalse;
}

tresult SingleComponentEffect::endEdit(ParamID id)
{
  return componentHandler ? componentHandler->endEdit(id) : kResultFalse;
}

// ---------------------------------------------------------------- units and programs

int32 PLUGIN_API SingleComponentEffect::getUnitCount()
{
  return 1;
}

tresult PLUGIN_API SingleComponentEffect::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  // The root unit is the only unit, at index 0; any other index is refused.
  if (unitIndex != 0) return kInvalidArgument;
  info = {};
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  // UString writes the ASCII name as UTF-16 into the 128-character name buffer.
  UString(info.name, str16BufferSize(String128)).fromAscii("Root");
  // The root unit names the program list only when the effect has programs; with getProgramCount()
  // of 0 it reports none, matching getProgramListCount.
  info.programListId = getProgramCount() > 0 ? kProgramListId : kNoProgramListId;
  return kResultTrue;
}

int32 PLUGIN_API SingleComponentEffect::getProgramListCount()
{
  return getProgramCount() > 0 ? 1 : 0;
}

tresult PLUGIN_API SingleComponentEffect::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  // The one list exists at index 0, and only when there is at least one program.
  if (listIndex != 0 || getProgramCount() <= 0) return kInvalidArgument;
  info = {};
  info.id = kProgramListId;
  UString(info.name, str16BufferSize(String128)).fromAscii("Presets");
  info.programCount = getProgramCount();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  // With three programs, indices 0 to 2 pass and 3 is refused before the virtual getProgramNameAt
  // is asked; a false from it becomes kResultFalse.
  if (listId != kProgramListId || programIndex < 0 || programIndex >= getProgramCount() || !name)
    return kInvalidArgument;
  return getProgramNameAt(programIndex, name) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getProgramInfo(ProgramListID, int32, CString, String128)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::hasProgramPitchNames(ProgramListID, int32)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kResultFalse;
}

UnitID PLUGIN_API SingleComponentEffect::getSelectedUnit()
{
  return kRootUnitId;
}

tresult PLUGIN_API SingleComponentEffect::selectUnit(UnitID unitId)
{
  return unitId == kRootUnitId ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setUnitProgramData(int32, int32, IBStream*)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
  // Zero asks the host for none of the optional process-context fields.
  return 0;
}

} // namespace Vst
} // namespace Steinberg
