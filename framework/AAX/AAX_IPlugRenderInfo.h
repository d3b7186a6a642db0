#pragma once
// The render context of an IPlug effect, as the component description lays
// it out and the host fills it for each instance.
#include "AAX.h"
#include "AAX_IController.h"

#include <cstddef>

class AAX_CIPlugParameters;

// The private-data block of field 8: the address of the instance's
// parameters object, written when the host sets the instance up.
struct AAX_SIPlugPrivateData
{
  AAX_CIPlugParameters* mPlug;
};

// The render context the host fills for each instance: pointer-sized fields
// numbered from 0, laid out as the component description registers them.
struct AAX_SIPlugRenderInfo
{
  float** mAudioInputs;                 // 0: input channel buffers
  float** mAudioOutputs;                // 1: output channel buffers
  void* mField2;                        // 2: not described
  int32_t* mNumSamples;                 // 3: block length
  void* mField4;                        // 4: not described
  void* mInputNodeOrPrivate;            // 5: input MIDI node, else a 4-byte private block
  void* mGlobalNodeOrPrivate;           // 6: global MIDI node, else a 4-byte private block
  AAX_ITransport* mTransport;           // 7: transport node, else a 4-byte private block
  AAX_SIPlugPrivateData* mPrivateData;  // 8: the instance's private data
  void* mMetersOrPrivate;               // 9: meters, else a 4-byte private block
};

// Field indices of the render context.
enum AAX_EIPlugField : AAX_CFieldIndex
{
  kAAX_FieldAudioIn = offsetof(AAX_SIPlugRenderInfo, mAudioInputs) / sizeof(void*),
  kAAX_FieldAudioOut = offsetof(AAX_SIPlugRenderInfo, mAudioOutputs) / sizeof(void*),
  kAAX_FieldBufferLength = offsetof(AAX_SIPlugRenderInfo, mNumSamples) / sizeof(void*),
  kAAX_FieldInputMIDI = offsetof(AAX_SIPlugRenderInfo, mInputNodeOrPrivate) / sizeof(void*),
  kAAX_FieldGlobalMIDI = offsetof(AAX_SIPlugRenderInfo, mGlobalNodeOrPrivate) / sizeof(void*),
  kAAX_FieldTransport = offsetof(AAX_SIPlugRenderInfo, mTransport) / sizeof(void*),
  kAAX_FieldPrivateData = offsetof(AAX_SIPlugRenderInfo, mPrivateData) / sizeof(void*),
  kAAX_FieldMeters = offsetof(AAX_SIPlugRenderInfo, mMetersOrPrivate) / sizeof(void*),
};
static_assert(kAAX_FieldAudioIn == 0 && kAAX_FieldAudioOut == 1 && kAAX_FieldBufferLength == 3, "context layout");
static_assert(kAAX_FieldInputMIDI == 5 && kAAX_FieldGlobalMIDI == 6 && kAAX_FieldTransport == 7, "context layout");
static_assert(kAAX_FieldPrivateData == 8 && kAAX_FieldMeters == 9, "context layout");

