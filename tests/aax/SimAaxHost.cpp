/*
 * Implements the simulated host: each descriptor call becomes a text entry in the shared CallLog,
 * which also hands back any injected failure, and the call's data is kept in public members for
 * tests to inspect. The collection creates and owns effects, each effect creates and owns its
 * components, and each component owns its property maps; all of them write to the one log their
 * creator gave them. SimInstance then reads a recorded effect and component back, creates the
 * instance through the parameters procedure, points the render context's slots at storage it owns
 * and calls the render procedure once per Render.
 */
#include "SimAaxHost.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace simaax
{
// Spells the code's four bytes highest first, so 0x41424344 gives "ABCD"; bytes that are not
// printable are copied as they are.
std::string FourCC(uint32_t code)
{
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Prints the value's 32 bits as eight upper-case hex digits, so -1 gives 0xFFFFFFFF; the 11
// characters with the terminator fit the 16-byte buffer.
static std::string Hex(int32_t v)
{
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(v));
  return buf;
}

AAX_Result CallLog::Record(const std::string& op, const std::string& args)
{
  // The call is logged before the failure lookup, so a call that is made to fail still shows in
  // calls; an op with no args is logged as the bare name.
  calls.push_back(args.empty() ? op : op + " " + args);
  auto it = failures.find(calls.back()); // one exact call first, then every call of the operation
  if (it == failures.end()) it = failures.find(op);
  // Calls with no matching entry succeed.
  return it == failures.end() ? AAX_SUCCESS : it->second;
}

// Counts the bare op and the op followed by a space and its args, so Count("AddName") takes
// "AddName Foo" but not a longer name that merely starts with "AddName".
int CallLog::Count(const std::string& op) const
{
  int n = 0;
  for (const auto& c : calls)
    if (c == op || c.rfind(op + " ", 0) == 0) ++n;
  return n;
}

// A plain prefix test, unlike Count: IndexOf("AddAudio") finds the first AddAudioIn or
// AddAudioOut.
int CallLog::IndexOf(const std::string& prefix) const
{
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- property map

AAX_Result SimPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value)
{
  // The property is kept even when the log injects a failure, and repeats are kept in order.
  properties.emplace_back(property, value);
  return mLog.Record("AddProperty", std::to_string(property) + " " + Hex(value));
}

bool SimPropertyMap::Has(int32_t property) const
{
  for (const auto& p : properties)
    if (p.first == property) return true;
  return false;
}

// Returns the first value added for the property, so a later repeat is not seen.
int32_t SimPropertyMap::Get(int32_t property) const
{
  for (const auto& p : properties)
    if (p.first == property) return p.second;
  return 0;
}

// ---------------------------------------------------------------- component

AAX_Result SimComponent::AddField(const std::string& op, AAX_CFieldIndex field, FieldDesc desc,
                                  const std::string& args)
{
  // Logged before the duplicate check, so a field registered twice shows in calls before the
  // logic_error; the field is stored even when an injected failure is returned.
  const AAX_Result r = mLog.Record(op, std::to_string(field) + (args.empty() ? "" : " " + args));
  if (fields.count(field)) throw std::logic_error("context field registered twice: " + std::to_string(field));
  fields[field] = std::move(desc);
  return r;
}

AAX_Result SimComponent::AddAudioIn(AAX_CFieldIndex field)
{
  FieldDesc d;
  d.kind = "audioIn";
  return AddField("AddAudioIn", field, d, "");
}

AAX_Result SimComponent::AddAudioOut(AAX_CFieldIndex field)
{
  FieldDesc d;
  d.kind = "audioOut";
  return AddField("AddAudioOut", field, d, "");
}

AAX_Result SimComponent::AddAudioBufferLength(AAX_CFieldIndex field)
{
  FieldDesc d;
  d.kind = "bufferLength";
  return AddField("AddAudioBufferLength", field, d, "");
}

AAX_Result SimComponent::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* name,
                                     uint32_t mask)
{
  FieldDesc d;
  d.kind = "midiNode";
  d.nodeType = nodeType;
  // A null name is logged and stored as "(null)".
  d.name = name ? name : "(null)";
  d.mask = mask;
  return AddField("AddMIDINode", field, d, std::to_string(nodeType) + " " + d.name + " " + Hex(static_cast<int32_t>(mask)));
}

AAX_Result SimComponent::AddPrivateData(AAX_CFieldIndex field, int32_t sizeBytes, uint32_t options)
{
  FieldDesc d;
  d.kind = "privateData";
  d.size = sizeBytes;
  d.options = static_cast<int32_t>(options);
  return AddField("AddPrivateData", field, d, std::to_string(sizeBytes) + " " + std::to_string(options));
}

AAX_Result SimComponent::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t meterCount)
{
  FieldDesc d;
  d.kind = "meters";
  // Copies meterCount IDs, so meterIDs must point at that many; a count of zero copies none.
  for (uint32_t i = 0; i < meterCount; ++i) d.meterIDs.push_back(meterIDs[i]);
  return AddField("AddMeters", field, d, std::to_string(meterCount));
}

AAX_Result SimComponent::AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat stemFormat, const char* name)
{
  // Aux stems are no context field: they go to auxStems, with no duplicate check and no entry in
  // fields.
  auxStems.emplace_back(stemFormat, name ? name : "(null)");
  return mLog.Record("AddAuxOutputStem", std::to_string(field) + " " + Hex(stemFormat) + " " + auxStems.back().second);
}

AAX_IPropertyMap* SimComponent::NewPropertyMap()
{
  // Logged even when creation is made to fail, so tests see the attempt.
  mLog.Record("NewPropertyMap");
  if (failNewPropertyMap) return nullptr;
  // The component owns the map, so the pointer handed out lives as long as the component.
  propertyMaps.push_back(std::make_unique<SimPropertyMap>(mLog));
  return propertyMaps.back().get();
}

AAX_Result SimComponent::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, void* initProc,
                                               void* backgroundProc, int32_t* outProcID)
{
  ProcessProc p;
  p.proc = proc;
  p.properties = properties;
  // True only when initProc, backgroundProc and outProcID are all null.
  p.extrasNull = !initProc && !backgroundProc && !outProcID;
  processProcs.push_back(p);
  return mLog.Record("AddProcessProc_Native");
}

const SimPropertyMap* SimComponent::Properties() const
{
  // Null without a render procedure; the map is looked up only among this component's own maps, so
  // a null map or one from elsewhere gives null too.
  if (processProcs.empty()) return nullptr;
  for (const auto& m : propertyMaps)
    if (m.get() == processProcs.front().properties) return m.get();
  return nullptr;
}

// ---------------------------------------------------------------- effect

AAX_Result SimEffect::AddName(const char* name)
{
  names.emplace_back(name ? name : "(null)");
  return mLog.Record("AddName", names.back());
}

AAX_Result SimEffect::AddCategory(uint32_t category)
{
  categories.push_back(category);
  return mLog.Record("AddCategory", std::to_string(category));
}

AAX_Result SimEffect::AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID procID)
{
  // A second registration of the same ID replaces the first.
  procs[procID] = proc;
  return mLog.Record("AddProcPtr", std::to_string(procID));
}

AAX_IComponentDescriptor* SimEffect::NewComponentDescriptor()
{
  mLog.Record("NewComponentDescriptor");
  if (failNewComponent) return nullptr;
  // The effect owns the component; the pointer lives as long as the effect.
  created.push_back(std::make_unique<SimComponent>(mLog));
  return created.back().get();
}

AAX_Result SimEffect::AddComponent(AAX_IComponentDescriptor* component)
{
  const AAX_Result r = mLog.Record("AddComponent");
  // Only components this effect created are listed; any other pointer is logged but not added.
  // Unlike AddEffect, the component is listed even when the log returns an injected failure.
  for (const auto& c : created)
    if (c.get() == component) components.push_back(c.get());
  return r;
}

AAX_CCreateEffectParametersProc SimEffect::ParametersProc() const
{
  auto it = procs.find(kAAX_ProcPtrID_Create_EffectParameters);
  // The stored pointer is cast back to the typed creation procedure; null when that ID was never
  // registered.
  return it == procs.end() ? nullptr : reinterpret_cast<AAX_CCreateEffectParametersProc>(it->second);
}

AAX_CCreateEffectGUIProc SimEffect::GuiProc() const
{
  auto it = procs.find(kAAX_ProcPtrID_Create_EffectGUI);
  return it == procs.end() ? nullptr : reinterpret_cast<AAX_CCreateEffectGUIProc>(it->second);
}

// ---------------------------------------------------------------- collection

AAX_IEffectDescriptor* SimCollection::NewDescriptor()
{
  mLog.Record("NewDescriptor");
  if (giveNoDescriptor) return nullptr;
  created.push_back(std::make_unique<SimEffect>(mLog));
  return created.back().get();
}

AAX_Result SimCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
  const AAX_Result r = mLog.Record("AddEffect", effectID ? effectID : "(null)");
  if (r != AAX_SUCCESS) return r; // refused
  for (const auto& e : created)
    if (e.get() == descriptor) effects.emplace_back(effectID ? effectID : "", e.get());
  return r;
}

AAX_Result SimCollection::SetManufacturerName(const char* name)
{
  manufacturerNames.emplace_back(name ? name : "(null)");
  return mLog.Record("SetManufacturerName", manufacturerNames.back());
}

AAX_Result SimCollection::AddPackageName(const char* name)
{
  packageNames.emplace_back(name ? name : "(null)");
  return mLog.Record("AddPackageName", packageNames.back());
}

AAX_Result SimCollection::SetPackageVersion(uint32_t version)
{
  packageVersions.push_back(version);
  return mLog.Record("SetPackageVersion", Hex(static_cast<int32_t>(version)));
}

// ---------------------------------------------------------------- host

ACFRESULT SimHost::QueryInterface(acfIID iid, void** out)
{
  *out = nullptr;
  // Each of the three interfaces answers only while its offer flag is set; IACFUnknown answers
  // whatever the flags say.
  if (iid == IID_AAX_ICollection && offerCollection) *out = static_cast<AAX_ICollection*>(&collection);
  else if (iid == IID_AAX_IHostServices && offerServices) *out = static_cast<AAX_IHostServices*>(this);
  else if (iid == IID_AAX_IHostTrace && offerTrace) *out = static_cast<AAX_IHostTrace*>(this);
  else if (iid == IID_IACFUnknown) *out = static_cast<IACFUnknown*>(this);
  // Any other ID leaves *out null and returns ACF_E_NOINTERFACE.
  return *out ? ACF_OK : ACF_E_NOINTERFACE;
}

AAX_Result SimHost::HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) const
{
  assertions.push_back({file ? file : "", line, condition ? condition : "", flags});
  // The method is const, so the log is reached through const_cast and the lists are mutable; the
  // entry goes straight into calls, so no injected failure applies to it.
  const_cast<CallLog&>(log).calls.push_back("HandleAssertFailure");
  return AAX_SUCCESS;
}

void SimHost::Trace(int32_t, const char* message) const
{
  // The priority is ignored and a null message is kept as an empty string.
  traces.emplace_back(message ? message : "");
}

ACFRESULT SimController::QueryInterface(acfIID iid, void** out)
{
  *out = nullptr;
  if (iid == IID_AAX_IController) *out = static_cast<AAX_IController*>(this);
  else if (iid == IID_IACFUnknown) *out = static_cast<IACFUnknown*>(this);
  return *out ? ACF_OK : ACF_E_NOINTERFACE;
}

AAX_Result SimController::GetSampleRate(double* rate) const
{
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result SimController::GetInputStemFormat(AAX_EStemFormat* format) const
{
  *format = inFormat;
  return AAX_SUCCESS;
}

AAX_Result SimController::GetOutputStemFormat(AAX_EStemFormat* format) const
{
  *format = outFormat;
  return AAX_SUCCESS;
}

// ---------------------------------------------------------------- chunks

ChunkBuffer::ChunkBuffer(size_t dataSize, AAX_CTypeID id)
  : mStorage((AAX_ChunkAllocSize(dataSize) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t))
{
  // The storage is rounded up to whole max_align_t units so the chunk header starts aligned, and
  // zeroed so bytes not written later read 0; fSize holds the data size alone, not the allocation.
  std::memset(mStorage.data(), 0, mStorage.size() * sizeof(std::max_align_t));
  get()->fSize = static_cast<int32_t>(dataSize);
  get()->fChunkID = id;
}

double ChunkBuffer::Value(int idx) const
{
  double v = 0.0;
  // Skips the 4-byte count and reads the idx-th 8-byte double, so idx 2 reads data bytes 20 to 27;
  // memcpy is used because 4 + 8 * idx is not a multiple of 8.
  std::memcpy(&v, AAX_ChunkData(reinterpret_cast<const AAX_SPlugInChunk*>(mStorage.data())) + 4 + 8 * idx, 8);
  return v;
}

void ChunkBuffer::SetValue(int idx, double v)
{
  // Same layout as Value; idx is not checked against fSize or the allocation.
  std::memcpy(data() + 4 + 8 * idx, &v, 8);
}

// ---------------------------------------------------------------- instance

SimInstance::SimInstance(const SimEffect& effect, const SimComponent& component, double sampleRate)
  : mController(sampleRate, component.Properties() ? component.Properties()->Get(kAAX_Property_InputStemFormat) : 0,
                component.Properties() ? component.Properties()->Get(kAAX_Property_OutputStemFormat) : 0)
{
  // The low 16 bits of the output stem format give the channel count Render uses, so 0x00010002
  // gives 2 and 0x00000001 gives 1; both formats come from the first render procedure's property
  // map, 0 without one.
  mChannels = mController.outFormat & 0xFFFF;
  AAX_CCreateEffectParametersProc create = effect.ParametersProc();
  // Without a parameters procedure or a render procedure nothing is created.
  if (!create || component.processProcs.empty()) throw std::runtime_error("effect has no parameters procedure");
  mProc = component.processProcs.front().proc;
  mParams = create();
  if (!mParams) throw std::runtime_error("parameters procedure gave no object");
  // The instance is initialised before the fields are laid out, so ResetFieldData below runs on an
  // initialised instance.
  if (mParams->Initialize(&mController) != AAX_SUCCESS) throw std::runtime_error("Initialize failed");

  // The context is treated as an array of pointer-sized slots indexed by field number; a field
  // outside it throws instead of writing past mContext.
  void** slots = reinterpret_cast<void**>(&mContext);
  for (const auto& [field, desc] : component.fields)
  {
    if (field < 0 || field >= static_cast<int32_t>(sizeof(mContext) / sizeof(void*)))
      throw std::runtime_error("field outside the context");
    // Only private data, the transport node and the buffer length are filled here; the audio slots
    // are set on each Render and other kinds stay null.
    if (desc.kind == "privateData")
    {
      auto& block = mPrivateBlocks[field];
      // Rounded up to whole max_align_t units plus one more: 8 bytes with 16-byte units take 2
      // units.
      block.resize((static_cast<size_t>(desc.size) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1);
      // Filled with a non-zero byte pattern before ResetFieldData, so bytes the instance leaves
      // alone are not zero.
      std::memset(block.data(), 0xA5, block.size() * sizeof(std::max_align_t));
      if (mParams->ResetFieldData(field, block.data(), static_cast<uint32_t>(desc.size)) != AAX_SUCCESS)
        throw std::runtime_error("ResetFieldData failed");
      // The map keeps each block at a fixed address and the block is never resized again, so the
      // slot stays valid for the instance's life.
      slots[field] = block.data();
    }
    else if (desc.kind == "midiNode" && desc.nodeType == kAAX_MIDINodeType_Transport)
    {
      slots[field] = static_cast<AAX_ITransport*>(&transport);
    }
    else if (desc.kind == "bufferLength")
    {
      // Points at mNumSamples, which Render sets before each call.
      slots[field] = &mNumSamples;
    }
  }
}

SimInstance::~SimInstance()
{
  if (mParams)
  {
    // Only reached when creation got as far as an object.
    mParams->Uninitialize();
    mParams->Release();
  }
}

AAX_Result SimInstance::SetParam(const char* id, double normalized)
{
  return mParams->UpdateParameterNormalizedValue(id, normalized, kAAX_UpdateSource_Automation);
}

void SimInstance::Render(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out)
{
  // The frame count comes from the first input; no inputs give 0 frames.
  const int nFrames = in.empty() ? 0 : static_cast<int>(in[0].size());
  // The instance gets a copy of the inputs, so the caller's vectors are never written.
  std::vector<std::vector<float>> inCopy = in;
  // out is replaced by mChannels zeroed channels, whatever size it had.
  out.assign(static_cast<size_t>(mChannels), std::vector<float>(static_cast<size_t>(nFrames), 0.0f));
  std::vector<float*> inPtrs, outPtrs;
  for (auto& ch : inCopy) inPtrs.push_back(ch.data());
  for (auto& ch : out) outPtrs.push_back(ch.data());
  mContext.mAudioInputs = inPtrs.data();
  mContext.mAudioOutputs = outPtrs.data();
  mNumSamples = nFrames;
  // The render procedure takes a begin and an end pointer over instance contexts; here the range
  // holds one context.
  void* const contexts[1] = {&mContext};
  mProc(contexts, contexts + 1);
  // Cleared so the context keeps no pointers into the local vectors once they are gone.
  mContext.mAudioInputs = nullptr;
  mContext.mAudioOutputs = nullptr;
}

std::vector<std::vector<float>> TestSignal(int channels, int nFrames, unsigned seed)
{
  std::vector<std::vector<float>> sig(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(nFrames)));
  // The same seed gives the same signal; the state runs on across channels, so each channel gets
  // its own noise.
  uint32_t state = seed * 2654435761u + 1u;
  for (int ch = 0; ch < channels; ++ch)
    for (int i = 0; i < nFrames; ++i)
    {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits over 2^24 give [0, 1); shifted and scaled this is noise in [-0.1, 0.1).
      const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.2;
      // Channel ch carries a 0.5 sine at 220 + 110 * ch Hz for 48 kHz, so 220 Hz then 330 Hz; with
      // the 0.05 offset every sample stays within [-0.55, 0.65).
      const double tone = 0.5 * std::sin(2.0 * 3.14159265358979 * (220.0 + 110.0 * ch) * i / 48000.0);
      sig[static_cast<size_t>(ch)][static_cast<size_t>(i)] = static_cast<float>(tone + noise + 0.05);
    }
  return sig;
}
} // namespace simaax
