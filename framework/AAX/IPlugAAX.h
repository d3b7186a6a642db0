#pragma once
// The AAX adapter: one plug-in instance as the AAX host sees it. The host
// creates it through the parameters creation procedure, initialises it with
// its controller, updates its parameters, saves and restores its one chunk
// and renders it through the render callback.
#include "AAX_CIPlugParameters.h"
#include "CACFUnknown.h"
#include "IPlugBase.h"

class IPlugAAX : public IPlugBase, public AAX_CIPlugParameters, public CACFUnknown
{
public:
  // Identifier of the host's "Master Bypass" parameter; the plug-in's
  // parameters follow it with the identifiers "1" to "N".
  static constexpr const char* kMasterBypassID = "MasterBypass";
  // Largest block rendered in one piece; the buffers are made this large at
  // effect initialisation so that rendering never allocates. Longer host
  // blocks are rendered in pieces of this size.
  static constexpr int kMaxRenderBlock = 8192;

  IPlugAAX(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
           const char* effectName, const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
           int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans);
  ~IPlugAAX() override;

  // ---- IACFUnknown (the CACFUnknown side counts the references).
  ACFRESULT QueryInterface(acfIID iid, void** outInterface) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // ---- Host parameter changes.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text, int32_t maxLen) const override;

  // ---- The one chunk: the parameter block, ID = the plug-in's unique ID.
  AAX_Result GetNumberOfChunks(int32_t* numChunks) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) override;

  // ---- Rendering (the render callback's call for this instance).
  void RenderAudio(AAX_SIPlugRenderInfo* context) override;

  // ---- Editor edits reach the host's copy of the parameter.
  void InformHostOfParamChange(int idx, double normalizedValue) override;

  bool IsMasterBypassed() const;

protected:
  // Builds the host parameters (once), takes the sample rate and channel
  // counts from the controller, sizes the buffers, calls Reset and brings
  // the plug-in's per-parameter state to the parameter values. A sample rate
  // the chain cannot hold (IPlugBase::IsUsableSampleRate) is refused with
  // AAX_ERROR_INVALID_ARGUMENT and nothing changed.
  AAX_Result EffectInit() override;

private:
  // All or none of them: one that throws leaves no parameter behind.
  void BuildAaxParameters();
  void AddAaxParameters();
  // The plug-in parameter behind an AAX parameter index (-1 for the bypass).
  int PlugParamIdx(int32_t aaxIndex) const { return aaxIndex - 1; }

  AAX_CParameter* mMasterBypass = nullptr;
  int mRenderBlockSize = 0; // block length at the last Reset from rendering
};
