/*
 * Answers the host's parameter queries from a vector of owned parameters kept in creation order,
 * and holds the host's controller between Initialize and Uninitialize. Lookups by identifier go
 * through FindParameterIndex, a linear strcmp scan, and then ParameterAt, which turns any
 * out-of-range index into null; each host call maps that null to AAX_ERROR_INVALID_PARAMETER_ID.
 * Text results pass through CopyText, which cuts them to the caller's buffer. Chunk calls report
 * that there are none.
 */
#include "AAX_CEffectParameters.h"
#include "AAX_HostBoundary.h"
#include "AAX_IController.h"

#include <cstdio>
#include <cstring>
#include <new>

AAX_CEffectParameters::~AAX_CEffectParameters()
{
  // Gives back the controller reference if Uninitialize never ran.
  ReleaseController();
}

ACFRESULT AAX_CEffectParameters::QueryInterface(acfIID iid, void** outInterface)
{
  if (!outInterface) return ACF_E_POINTER;
  *outInterface = nullptr;
  if (iid == IID_IACFUnknown || iid == IID_AAX_IEffectParameters)
  {
    *outInterface = static_cast<AAX_IEffectParameters*>(this);
    return ACF_OK;
  }
  return ACF_E_NOINTERFACE;
}

void AAX_CEffectParameters::ReleaseController()
{
  // The typed pointer is cleared before the release that may end the controller's life, so it
  // never points at a freed object.
  mController = nullptr;
  if (mControllerUnknown) mControllerUnknown->Release();
  mControllerUnknown = nullptr;
}

AAX_Result AAX_CEffectParameters::Initialize(IACFUnknown* controller)
try
{
  // Any earlier controller is dropped, so initialising again starts over with the new one.
  ReleaseController();
  if (controller)
  {
    // The reference is kept even when the controller does not answer IID_AAX_IController;
    // Controller() then stays null.
    controller->AddRef();
    mControllerUnknown = controller;
    void* p = nullptr;
    if (controller->QueryInterface(IID_AAX_IController, &p) == ACF_OK) mController = static_cast<AAX_IController*>(p);
  }
  // EffectInit runs with or without a controller. A failure leaves mInitialized as it was, and the
  // controller stays held.
  const AAX_Result result = EffectInit();
  if (result == AAX_SUCCESS) mInitialized.store(true);
  return result;
}
catch (...)
{
  return ResultOfCaughtException();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  ReleaseController();
  mInitialized.store(false);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResultOfCaughtException() noexcept
{
  return AAX_ResultOfCaughtException();
}

void AAX_CEffectParameters::CopyText(const char* src, char* dst, int32_t maxLen)
{
  if (!dst || maxLen <= 0) return;
  // snprintf always zero-terminates within maxLen bytes. For example, a 10-character source with
  // maxLen 4 gives three characters and the terminator. A null source writes an empty string.
  std::snprintf(dst, static_cast<size_t>(maxLen), "%s", src ? src : "");
}

AAX_CParameter* AAX_CEffectParameters::AddParameter(std::unique_ptr<AAX_CParameter> parameter)
{
  if (!parameter) return nullptr;
  mParameters.push_back(std::move(parameter));
  return mParameters.back().get();
}

void AAX_CEffectParameters::RemoveAllParameters()
{
  mParameters.clear();
  // Without this reset, the bypass index could point past the end or at a later parameter added in
  // the old one's place.
  mMasterBypassIndex = -1;
}

AAX_CParameter* AAX_CEffectParameters::ParameterAt(int32_t index) const
{
  // Any index outside 0..count-1, including the -1 from FindParameterIndex, gives null.
  return (index >= 0 && index < NumParameters()) ? mParameters[static_cast<size_t>(index)].get() : nullptr;
}

int32_t AAX_CEffectParameters::FindParameterIndex(AAX_CParamID id) const
{
  if (!id) return -1;
  for (int32_t i = 0; i < NumParameters(); ++i)
    if (std::strcmp(mParameters[static_cast<size_t>(i)]->ID(), id) == 0) return i;
  return -1;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* numParameters) const
{
  if (!numParameters) return AAX_ERROR_NULL_OBJECT;
  *numParameters = NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(char* id, int32_t maxLen) const
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  // With no bypass set (index -1), the caller gets an empty string and still AAX_SUCCESS.
  const AAX_CParameter* p = ParameterAt(mMasterBypassIndex);
  CopyText(p ? p->ID() : "", id, maxLen);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLen) const
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = ParameterAt(index);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  CopyText(p->ID(), id, maxLen);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const
{
  if (!index) return AAX_ERROR_NULL_OBJECT;
  *index = FindParameterIndex(id);
  // index holds -1 on failure.
  return *index < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char* name, int32_t maxLen) const
{
  if (!name) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  CopyText(p->Name(), name, maxLen);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* numSteps) const
{
  if (!numSteps) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  *numSteps = p->NumberOfSteps();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
  if (!value) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = p->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
  if (!value) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = p->DefaultNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, double normalized, char* text,
                                                          int32_t maxLen) const
{
  if (!text) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  // A binary parameter gives its on or off text, so 0.7 shows the on text. Other parameters print
  // the value with three decimals, so 0.25 becomes 0.250. When maxLen is 0 or less, nothing is
  // written and the call still succeeds.
  if (p->HasBinaryTexts())
  {
    CopyText(p->BinaryText(normalized), text, maxLen);
  }
  else if (maxLen > 0)
  {
    std::snprintf(text, static_cast<size_t>(maxLen), "%.3f", normalized);
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
  AAX_CParameter* p = FindParameter(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  // A NaN is reported as an error instead of being silently ignored. Out-of-range values are
  // clamped by the parameter, so 1.4 is stored as 1.0. The source is not used, and AddChange is
  // not called for host updates.
  if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
  p->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* numChanges) const
{
  if (!numChanges) return AAX_ERROR_NULL_OBJECT;
  *numChanges = mNumChanges.load();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* numChunks) const
{
  if (!numChunks) return AAX_ERROR_NULL_OBJECT;
  *numChunks = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID) const
{
  if (!chunkID) return AAX_ERROR_NULL_OBJECT;
  *chunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* size)
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean* isEqual)
{
  if (!isEqual) return AAX_ERROR_NULL_OBJECT;
  *isEqual = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t sizeBytes) const
{
  if (!data) return AAX_ERROR_NULL_OBJECT;
  // Every field is zeroed over sizeBytes, whatever its index.
  std::memset(data, 0, sizeBytes);
  return AAX_SUCCESS;
}
