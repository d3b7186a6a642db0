#pragma once
#include "AAX.h"
#include "AAX_Chunk.h"

typedef const char* AAX_CParamID;

// The effect's parameters object as the host sees it: set-up, the
// host-visible parameters, saved-state chunks and the initialisation of the
// render context's private data. The host holds it by reference count
// (IACFUnknown) and never deletes it.
//
// Text results are written zero-terminated into the caller's buffer of
// maxLen bytes and cut to fit.
class AAX_IEffectParameters : public IACFUnknown
{
public:
  // ---- Set-up. The host hands its controller (an unknown that answers
  // IID_AAX_IController); initialising again starts over with the new one.
  virtual AAX_Result Initialize(IACFUnknown* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;

  // ---- Parameters.
  virtual AAX_Result GetNumberOfParameters(int32_t* numParameters) const = 0;
  virtual AAX_Result GetMasterBypassParameter(char* id, int32_t maxLen) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLen) const = 0;
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLen) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* numSteps) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  // Text of a normalised value of the parameter.
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text,
                                             int32_t maxLen) const = 0;
  // A parameter change from the host (automation or a control surface).
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;
  // How many times the object changed its state on its own (chunk restores);
  // the host compares it with the count it saw last.
  virtual AAX_Result GetNumberOfChanges(int32_t* numChanges) const = 0;

  // ---- Saved-state chunks.
  virtual AAX_Result GetNumberOfChunks(int32_t* numChunks) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) = 0;

  // ---- Render context: fills one private-data block of an instance's
  // context when the host sets the instance up.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t sizeBytes) const = 0;

protected:
  ~AAX_IEffectParameters() = default;
};

// The effect's editor object as the host sees it. The host connects it to
// the instance's parameters object and asks it to open and close its view in
// a native parent window.
class AAX_IEffectGUI : public IACFUnknown
{
public:
  // effectParameters: an unknown that answers IID_AAX_IEffectParameters.
  virtual AAX_Result Initialize(IACFUnknown* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result CreateViewContainer(void* nativeParent) = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  virtual AAX_Result GetViewSize(int32_t* width, int32_t* height) const = 0;

protected:
  ~AAX_IEffectGUI() = default;
};
