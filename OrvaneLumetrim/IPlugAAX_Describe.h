#pragma once
// The AAX description of the plug-in: what the host receives when it asks the
// AAX library to describe itself, the two creation procedures and the render
// callback registered there.
#include "AAX.h"

class AAX_ICollection;
class AAX_IEffectDescriptor;
class AAX_IEffectParameters;
class AAX_IEffectGUI;

// What DescribeAaxComponent needs to describe one channel configuration.
struct AaxComponentSetup
{
  static constexpr int kMaxAuxOutputStems = 16;

  bool mGlobalMIDINodeWanted = false;
  const char* mGlobalMIDINodeName = nullptr;
  uint32_t mGlobalMIDINodeMask = 0;
  bool mInputMIDINodeWanted = false;
  const char* mInputMIDINodeName = nullptr;
  uint32_t mInputMIDIChannelMask = 0;
  bool mTransportNodeWanted = false;
  const char* mTransportNodeName = nullptr;
  int32_t mMeterCount = 0;
  const AAX_CTypeID* mMeterIDs = nullptr;
  int32_t mAuxOutputStemCount = 0;
  const char* mAuxOutputStemNames[kMaxAuxOutputStems] = {};
  AAX_EStemFormat mAuxOutputStemFormats[kMaxAuxOutputStems] = {};
  AAX_EStemFormat mInputStemFormat = 0;
  AAX_EStemFormat mOutputStemFormat = 0;
  bool mProperty151Wanted = false;
  bool mProperty60Value = false;
  AAX_CTypeID mManufacturerID = 0;
  AAX_CTypeID mProductID = 0;
  AAX_CTypeID mNativeTypeID = 0;
  AAX_CTypeID mOfflineTypeID = 0;
  int32_t mProperty56Value = 0;
};

// The constants a description is made from. AaxPlugInConfig() holds the
// plug-in's own; tests describe other configurations through the same code.
struct AaxDescribeConfig
{
  const char* mEffectNames;       // one name per line, "\n"-terminated
  uint32_t mCategory;
  const char* mChannelIO;         // "in-out" tokens separated by spaces
  const AAX_CTypeID* mNativeTypeIDs;  // one per configuration of mChannelIO
  const AAX_CTypeID* mOfflineTypeIDs; // one per configuration of mChannelIO
  int32_t mNumTypeIDs;            // entries in each of the two tables
  AAX_CTypeID mManufacturerID;
  AAX_CTypeID mProductID;
  const char* mEffectID;
  const char* mManufacturerNames; // one name per line
  uint32_t mPackageVersion;
};

// An offline type ID of 'none' leaves the offline property out.
constexpr AAX_CTypeID kAaxNoTypeID = AAX_FourCC("none");

const AaxDescribeConfig& AaxPlugInConfig();

// Describes the plug-in into the collection; 0 on success, -20004 when the
// collection gives no effect descriptor, else the combined failing codes.
AAX_Result DescribeAaxPlugIn(AAX_ICollection* collection);
AAX_Result DescribeAaxPlugIn(AAX_ICollection* collection, const AaxDescribeConfig& config);

// Adds one algorithm component for one channel configuration.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AaxComponentSetup& setup);

// Stem format of a channel count; AAX_eStemFormat_None for counts without one.
AAX_EStemFormat GetAaxStemFormat(int32_t channels);

// The native render procedure: renders each context whose field-8 block
// holds an instance's address, skips the others.
void AaxRenderCallback(void* const inInstancesBegin[], const void* inInstancesEnd);

// Creation procedures 0 and 1: a new instance (MakePlug) as its parameters
// object (the AAX_CIPlugParameters side), and a new AAX_CEffectGUI_IPLUG.
// Each holds one reference for the host; null when none could be made.
AAX_IEffectParameters* MakeAaxParameters();
AAX_IEffectGUI* MakeAaxGui();
