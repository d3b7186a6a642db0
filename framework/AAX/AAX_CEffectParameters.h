#pragma once
#include "AAX.h"
#include "AAX_CParameter.h"
#include "AAX_IEffectParameters.h"

#include <atomic>
#include <memory>
#include <vector>

class AAX_IController;

// The effect's parameters object: keeps the host-visible parameters and the
// host's controller, and answers the host's requests (AAX_IEffectParameters).
// This base offers no chunks and zeroes private data; reference counting is
// the derived object's (AddRef/Release of IACFUnknown).
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  AAX_CEffectParameters() = default;
  virtual ~AAX_CEffectParameters();
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // IACFUnknown: answers IID_IACFUnknown and IID_AAX_IEffectParameters.
  ACFRESULT QueryInterface(acfIID iid, void** outInterface) override;

  // ---- Set-up: takes the controller and runs EffectInit; the instance is
  // initialised once EffectInit succeeds (one that fails leaves the flag as
  // it was). The flag is read by rendering on the audio thread.
  AAX_Result Initialize(IACFUnknown* controller) override;
  AAX_Result Uninitialize() override;
  bool IsInitialized() const { return mInitialized.load(); }

  // ---- Parameters.
  AAX_Result GetNumberOfParameters(int32_t* numParameters) const override;
  AAX_Result GetMasterBypassParameter(char* id, int32_t maxLen) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLen) const override;
  AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
  AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLen) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* numSteps) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text, int32_t maxLen) const override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result GetNumberOfChanges(int32_t* numChanges) const override;

  // ---- Saved-state chunks. This base offers none.
  AAX_Result GetNumberOfChunks(int32_t* numChunks) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) override;

  // ---- Render context.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t sizeBytes) const override;

protected:
  // Runs at the end of Initialize, with the controller in place.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  // The host's controller; null outside Initialize/Uninitialize or when the
  // host gave none.
  const AAX_IController* Controller() const { return mController; }

  AAX_CParameter* AddParameter(std::unique_ptr<AAX_CParameter> parameter);
  void RemoveAllParameters();
  int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
  AAX_CParameter* ParameterAt(int32_t index) const;
  // Index in creation order, -1 when no parameter has the identifier.
  int32_t FindParameterIndex(AAX_CParamID id) const;
  AAX_CParameter* FindParameter(AAX_CParamID id) const { return ParameterAt(FindParameterIndex(id)); }
  // Names the parameter the host treats as the master bypass.
  void SetMasterBypassIndex(int32_t index) { mMasterBypassIndex = index; }
  void AddChange() { mNumChanges.fetch_add(1); }

  static void CopyText(const char* src, char* dst, int32_t maxLen);
  // Nothing thrown reaches the host. Inside a catch block: the result for the
  // exception (AAX_ERROR_OUT_OF_MEMORY for a failed allocation).
  static AAX_Result ResultOfCaughtException() noexcept;

private:
  void ReleaseController();

  std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
  int32_t mMasterBypassIndex = -1;
  std::atomic<int32_t> mNumChanges{0};
  IACFUnknown* mControllerUnknown = nullptr;
  const AAX_IController* mController = nullptr;
  std::atomic<bool> mInitialized{false};
};
