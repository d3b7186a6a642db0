#pragma once
// A simulated AAX host over our AAX interface layer: a collection and
// descriptors that record every call in order (with failures that a test can
// inject per operation), host services that record assertions and traces, a
// controller and a transport for instances, and an instance driver that
// sets up a render context from a recorded component and renders through
// the registered render procedure.
//
// It uses only the interface headers, so it can drive the library loaded
// with dlopen as well as the plug-in linked into a test.

#include "AAX.h"
#include "AAX_Chunk.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IPlugRenderInfo.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IController.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IHostServices.h"
#include "AAX_IPropertyMap.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace simaax
{
std::string FourCC(uint32_t code);

// Calls in order ("AddPrivateData 8 8 0"), and failures to inject: keyed by
// an operation name ("AddName") for every call of it, or by a whole call text
// ("AddProperty 151 0x00000001") for that call only.
struct CallLog
{
  std::vector<std::string> calls;
  std::map<std::string, AAX_Result> failures;

  AAX_Result Record(const std::string& op, const std::string& args = "");
  int Count(const std::string& op) const;
  // Position of the first call whose text starts with prefix; -1 when none.
  int IndexOf(const std::string& prefix) const;
};

struct FieldDesc
{
  std::string kind; // "audioIn", "audioOut", "bufferLength", "midiNode", "privateData", "meters"
  int32_t size = 0; // private data
  int32_t options = 0;
  AAX_EMIDINodeType nodeType = kAAX_MIDINodeType_LocalInput;
  std::string name;
  uint32_t mask = 0;
  std::vector<AAX_CTypeID> meterIDs;
};

class SimPropertyMap : public AAX_IPropertyMap
{
public:
  explicit SimPropertyMap(CallLog& log) : mLog(log) {}
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;

  std::vector<std::pair<int32_t, int32_t>> properties; // in order
  bool Has(int32_t property) const;
  int32_t Get(int32_t property) const; // 0 when absent

private:
  CallLog& mLog;
};

struct ProcessProc
{
  AAX_CProcessProc proc = nullptr;
  AAX_IPropertyMap* properties = nullptr;
  bool extrasNull = true;
};

class SimComponent : public AAX_IComponentDescriptor
{
public:
  explicit SimComponent(CallLog& log) : mLog(log) {}
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* name, uint32_t mask) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t sizeBytes, uint32_t options) override;
  AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t meterCount) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat stemFormat, const char* name) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, void* initProc,
                                   void* backgroundProc, int32_t* outProcID) override;

  std::map<int32_t, FieldDesc> fields;
  std::vector<std::pair<AAX_EStemFormat, std::string>> auxStems;
  std::vector<std::unique_ptr<SimPropertyMap>> propertyMaps;
  std::vector<ProcessProc> processProcs;
  bool failNewPropertyMap = false;

  // The property map of the first registered render procedure.
  const SimPropertyMap* Properties() const;

private:
  AAX_Result AddField(const std::string& op, AAX_CFieldIndex field, FieldDesc desc, const std::string& args);
  CallLog& mLog;
};

class SimEffect : public AAX_IEffectDescriptor
{
public:
  explicit SimEffect(CallLog& log) : mLog(log) {}
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID procID) override;
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;

  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  std::map<int32_t, AAX_CProcPtr> procs;
  std::vector<std::unique_ptr<SimComponent>> created;
  std::vector<SimComponent*> components; // added, in order
  bool failNewComponent = false;

  AAX_CCreateEffectParametersProc ParametersProc() const;
  AAX_CCreateEffectGUIProc GuiProc() const;

private:
  CallLog& mLog;
};

class SimCollection : public AAX_ICollection
{
public:
  explicit SimCollection(CallLog& log) : mLog(log) {}
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  bool giveNoDescriptor = false;
  std::vector<std::unique_ptr<SimEffect>> created;
  std::vector<std::pair<std::string, SimEffect*>> effects; // added
  std::vector<std::string> packageNames;
  std::vector<std::string> manufacturerNames;
  std::vector<uint32_t> packageVersions;

private:
  CallLog& mLog;
};

struct Assertion
{
  std::string file;
  int32_t line = 0;
  std::string condition;
  int32_t flags = 0;
};

// The host as the module sees it: an unknown that answers the collection,
// the host services and the trace log (each can be withheld).
class SimHost : public IACFUnknown, public AAX_IHostServices, public AAX_IHostTrace
{
public:
  SimHost() : collection(log) {}
  virtual ~SimHost() = default;

  ACFRESULT QueryInterface(acfIID iid, void** out) override;
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }

  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) const override;
  void Trace(int32_t priority, const char* message) const override;

  CallLog log;
  SimCollection collection;
  bool offerCollection = true;
  bool offerServices = true;
  bool offerTrace = true;
  int32_t refs = 0;
  mutable std::vector<Assertion> assertions;
  mutable std::vector<std::string> traces;
};

// The controller an instance is initialised with.
class SimController : public IACFUnknown, public AAX_IController
{
public:
  SimController(double rate, AAX_EStemFormat in, AAX_EStemFormat out) : sampleRate(rate), inFormat(in), outFormat(out) {}
  virtual ~SimController() = default;
  ACFRESULT QueryInterface(acfIID iid, void** out) override;
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  AAX_Result GetSampleRate(double* rate) const override;
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override;
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override;

  double sampleRate;
  AAX_EStemFormat inFormat, outFormat;
  int32_t refs = 0;
};

class SimTransport : public AAX_ITransport
{
public:
  AAX_Result GetCurrentTempo(double* bpm) const override
  {
    *bpm = tempo;
    return AAX_SUCCESS;
  }
  double tempo = 120.0;
};

// A chunk the host allocates for dataSize bytes of data.
class ChunkBuffer
{
public:
  explicit ChunkBuffer(size_t dataSize, AAX_CTypeID id);
  AAX_SPlugInChunk* get() { return reinterpret_cast<AAX_SPlugInChunk*>(mStorage.data()); }
  unsigned char* data() { return AAX_ChunkData(get()); }
  double Value(int idx) const; // stored value of parameter idx (after the count)
  void SetValue(int idx, double v);

private:
  std::vector<std::max_align_t> mStorage;
};

// One instance as the host runs it: created through the registered
// parameters procedure, initialised, its render context laid out from the
// recorded component (a private block of the registered size for every
// private-data field, filled by the instance), rendered through the
// component's registered render procedure with 32-bit buffers.
class SimInstance
{
public:
  SimInstance(const SimEffect& effect, const SimComponent& component, double sampleRate);
  ~SimInstance();
  SimInstance(const SimInstance&) = delete;
  SimInstance& operator=(const SimInstance&) = delete;

  AAX_IEffectParameters* params() const { return mParams; }
  int channels() const { return mChannels; }
  // Renders one block in place of the outputs; in[ch] has nFrames samples.
  void Render(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out);
  AAX_SIPlugRenderInfo& context() { return mContext; }

  AAX_Result SetParam(const char* id, double normalized);
  SimTransport transport;

private:
  AAX_IEffectParameters* mParams = nullptr;
  SimController mController;
  AAX_CProcessProc mProc = nullptr;
  int mChannels = 0;
  AAX_SIPlugRenderInfo mContext{};
  std::map<int32_t, std::vector<std::max_align_t>> mPrivateBlocks;
  int32_t mNumSamples = 0;
};

// A deterministic test signal: two uncorrelated channels with DC offset.
std::vector<std::vector<float>> TestSignal(int channels, int nFrames, unsigned seed);
} // namespace simaax
