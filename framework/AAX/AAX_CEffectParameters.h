#pragma once
#include "AAX.h"
#include "AAX_CParameter.h"
#include "AAX_Chunk.h"

#include <atomic>
#include <memory>
#include <vector>

class AAX_IController;

// The effect's parameters object as the host drives it: set-up, the
// host-visible parameters, saved-state chunks and the initialisation of the
// render context's private data. Reference counting is the derived object's
// (AddRef/Release of IACFUnknown).
//
// Everything the host calls is virtual, so a host reaches the library's own
// code through the object alone. Text results are written zero-terminated
// into the caller's buffer of maxLen bytes and cut to fit.
class AAX_CEffectParameters : public IACFUnknown
{
public:
  AAX_CEffectParameters() = default;
  virtual ~AAX_CEffectParameters();
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // IACFUnknown: answers IID_IACFUnknown and IID_AAX_IEffectParameters.
  ACFRESULT QueryInterface(acfIID iid, void** outInterface) override;

  // ---- Set-up. The host hands its controller (an unknown that answers
  // IID_AAX_IController) and the object runs EffectInit. Initialising again
  // starts over with the new controller.
  virtual AAX_Result Initialize(IACFUnknown* controller);
  virtual AAX_Result Uninitialize();
  bool IsInitialized() const { return mInitialized; }

  // ---- Parameters.
  virtual AAX_Result GetNumberOfParameters(int32_t* numParameters) const;
  virtual AAX_Result GetMasterBypassParameter(char* id, int32_t maxLen) const;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLen) const;
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const;
  virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLen) const;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* numSteps) const;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const;
  // Text of a normalised value of the parameter.
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text, int32_t maxLen) const;
  // A parameter change from the host (automation or a control surface).
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source);
  // How many times the object changed its state on its own (chunk restores);
  // the host compares it with the count it saw last.
  virtual AAX_Result GetNumberOfChanges(int32_t* numChanges) const;

  // ---- Saved-state chunks. This base offers none.
  virtual AAX_Result GetNumberOfChunks(int32_t* numChunks) const;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size);
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk);
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk);
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual);

  // ---- Render context: fills one private-data block of an instance's
  // context when the host sets the instance up. This base zeroes it.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t sizeBytes) const;

protected:
  // Runs at the end of Initialize, with the controller in place.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  // The host's controller; null outside Initialize/Uninitialize or when the
  // host gave none.
  const AAX_IController* Controller() const { return mController; }

  AAX_CParameter* AddParameter(std::unique_ptr<AAX_CParameter> parameter);
  int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
  AAX_CParameter* ParameterAt(int32_t index) const;
  // Index in creation order, -1 when no parameter has the identifier.
  int32_t FindParameterIndex(AAX_CParamID id) const;
  AAX_CParameter* FindParameter(AAX_CParamID id) const { return ParameterAt(FindParameterIndex(id)); }
  // Names the parameter the host treats as the master bypass.
  void SetMasterBypassIndex(int32_t index) { mMasterBypassIndex = index; }
  void AddChange() { mNumChanges.fetch_add(1); }

  static void CopyText(const char* src, char* dst, int32_t maxLen);

private:
  void ReleaseController();

  std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
  int32_t mMasterBypassIndex = -1;
  std::atomic<int32_t> mNumChanges{0};
  IACFUnknown* mControllerUnknown = nullptr;
  const AAX_IController* mController = nullptr;
  bool mInitialized = false;
};
