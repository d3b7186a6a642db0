/*
 * Builds the AAX description of the plug-in from a table of constants. DescribeAaxPlugIn names the
 * effect, then splits the channel string into "in-out" tokens. Each token that parses takes the
 * next pair of native and offline type IDs and becomes one component through DescribeAaxComponent.
 * It then registers the two creation procedures, adds the effect and sets the manufacturer and
 * version. Every description call's result is ORed into one code, so any failure leaves it
 * nonzero. AaxRenderCallback later walks the host's contexts and hands each to its instance.
 */
#include "IPlugAAX_Describe.h"
#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"
#include "AAX_VHostServices.h"
#include "OrvaneLumetrim.h"
#include "resource.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
const AAX_CTypeID kNativeTypeIDs[] = {AAX_TYPE_IDS};
const AAX_CTypeID kOfflineTypeIDs[] = {AAX_TYPE_IDS_AUDIOSUITE};
// configIdx indexes both tables, so they must hold the same number of entries.
static_assert(sizeof(kNativeTypeIDs) == sizeof(kOfflineTypeIDs), "one native and one offline ID per configuration");

const AaxDescribeConfig kConfig = {
  AAX_PLUG_NAME_STR,
  AAX_PLUG_CATEGORY,
  PLUG_CHANNEL_IO,
  kNativeTypeIDs,
  kOfflineTypeIDs,
  static_cast<int32_t>(sizeof(kNativeTypeIDs) / sizeof(kNativeTypeIDs[0])),
  static_cast<AAX_CTypeID>(PLUG_MFR_ID),
  static_cast<AAX_CTypeID>(PLUG_UNIQUE_ID),
  AAX_EFFECT_ID,
  AAX_PLUG_MFR_STR,
  PLUG_VER,
};

// Calls f with each line of text; stops at the first empty line or the end.
template <class F> void ForEachLine(const char* text, std::string& line, F f)
{
  // Stops at an empty line, so a final "\n" simply ends the walk: "A\nB\n" gives "A" and "B",
  // while "A\n\nB" gives only "A". The one string is reused for every line.
  const char* p = text;
  while (p && *p)
  {
    const char* end = std::strchr(p, '\n');
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (len == 0) break;
    line.assign(p, len);
    f(line.c_str());
    if (!end) break;
    p = end + 1;
  }
}

// One int as "%d" reads it, without overflow: false when there is none.
bool ParseInt(const char*& p, int& value)
{
  char* end = nullptr;
  // Cleared so that ERANGE can only come from this call. The range check is still needed because
  // long may be wider than int.
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  p = end;
  return true;
}

// Reads "<in>-<out>" at the start of a token; false unless both numbers are there.
bool ParseIOToken(const std::string& token, int& nIn, int& nOut)
{
  const char* p = token.c_str();
  int in = 0, out = 0;
  // Only the two numbers and the dash are checked, so "2-2x" reads as 2 in, 2 out. Because strtol
  // takes a sign, "-1-2" reads as -1 in.
  if (!ParseInt(p, in) || *p != '-') return false;
  ++p;
  if (!ParseInt(p, out)) return false;
  nIn = in;
  nOut = out;
  return true;
}
} // namespace

const AaxDescribeConfig& AaxPlugInConfig()
{
  return kConfig;
}

AAX_EStemFormat GetAaxStemFormat(int32_t channels)
{
  // Counts 1 to 8 each map to a fixed stem-format code; 0, negatives and counts above 8 give none.
  switch (channels)
  {
    case 1: return 0x00000001;
    case 2: return 0x00010002;
    case 3: return 0x00020003;
    case 4: return 0x00040004;
    case 5: return 0x00050005;
    case 6: return 0x00060006;
    case 7: return 0x00080007;
    case 8: return 0x000C0008;
    default: return AAX_eStemFormat_None;
  }
}

AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AaxComponentSetup& setup)
{
  if (!effect) return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  // Both null cases return before anything is added to the effect.
  if (!component) return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;

  // A node that is not wanted is replaced by 4 bytes of private data in the same field, so the
  // field exists either way.
  if (setup.mGlobalMIDINodeWanted)
    err |= component->AddMIDINode(kAAX_FieldGlobalMIDI, kAAX_MIDINodeType_Global, setup.mGlobalMIDINodeName,
                                  setup.mGlobalMIDINodeMask);
  else
    err |= component->AddPrivateData(kAAX_FieldGlobalMIDI, 4, 0);

  if (setup.mInputMIDINodeWanted)
    err |= component->AddMIDINode(kAAX_FieldInputMIDI, kAAX_MIDINodeType_LocalInput, setup.mInputMIDINodeName,
                                  setup.mInputMIDIChannelMask);
  else
    err |= component->AddPrivateData(kAAX_FieldInputMIDI, 4, 0);

  if (setup.mTransportNodeWanted)
    err |= component->AddMIDINode(kAAX_FieldTransport, kAAX_MIDINodeType_Transport, setup.mTransportNodeName, 0xFFFF);
  else
    err |= component->AddPrivateData(kAAX_FieldTransport, 4, 0);

  err |= component->AddAudioIn(kAAX_FieldAudioIn);
  err |= component->AddAudioOut(kAAX_FieldAudioOut);
  err |= component->AddAudioBufferLength(kAAX_FieldBufferLength);

  if (setup.mMeterCount >= 1 && setup.mMeterIDs)
    err |= component->AddMeters(kAAX_FieldMeters, setup.mMeterIDs, static_cast<uint32_t>(setup.mMeterCount));
  else
    err |= component->AddPrivateData(kAAX_FieldMeters, 4, 0);

  // Clamps the count into 0..16 so the loop stays inside the name and format arrays: 20 becomes
  // 16, and -3 becomes 0.
  const int nStems = setup.mAuxOutputStemCount < 0 ? 0
                     : setup.mAuxOutputStemCount > AaxComponentSetup::kMaxAuxOutputStems
                       ? AaxComponentSetup::kMaxAuxOutputStems
                       : setup.mAuxOutputStemCount;
  for (int i = 0; i < nStems; ++i)
    err |= component->AddAuxOutputStem(0, setup.mAuxOutputStemFormats[i], setup.mAuxOutputStemNames[i]);

  // The block AaxRenderCallback reads through each context's mPrivateData.
  err |= component->AddPrivateData(kAAX_FieldPrivateData, static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData)), 0);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // The component is then never added to the effect.
  if (!properties) return err | AAX_ERROR_NULL_OBJECT;
  if (setup.mProperty151Wanted) properties->AddProperty(kAAX_Property_151, 1);
  err |= properties->AddProperty(kAAX_Property_56, setup.mProperty56Value);
  err |= properties->AddProperty(kAAX_Property_InputStemFormat, setup.mInputStemFormat);
  err |= properties->AddProperty(kAAX_Property_OutputStemFormat, setup.mOutputStemFormat);
  err |= properties->AddProperty(kAAX_Property_60, setup.mProperty60Value ? 1 : 0);
  err |= properties->AddProperty(kAAX_Property_ManufacturerID, static_cast<AAX_CPropertyValue>(setup.mManufacturerID));
  err |= properties->AddProperty(kAAX_Property_ProductID, static_cast<AAX_CPropertyValue>(setup.mProductID));
  err |= properties->AddProperty(kAAX_Property_NativeTypeID, static_cast<AAX_CPropertyValue>(setup.mNativeTypeID));
  // The offline property appears only when a real ID is given.
  if (setup.mOfflineTypeID != kAaxNoTypeID)
    err |= properties->AddProperty(kAAX_Property_OfflineTypeID, static_cast<AAX_CPropertyValue>(setup.mOfflineTypeID));

  err |= component->AddProcessProc_Native(&AaxRenderCallback, properties, nullptr, nullptr, nullptr);
  // The component is added last, after its fields and its render procedure are in place.
  err |= effect->AddComponent(component);
  return err;
}

AAX_Result DescribeAaxPlugIn(AAX_ICollection* collection)
{
  return DescribeAaxPlugIn(collection, AaxPlugInConfig());
}

AAX_Result DescribeAaxPlugIn(AAX_ICollection* collection, const AaxDescribeConfig& config)
{
  // A null collection gives the same error as a collection that hands out no descriptor.
  AAX_IEffectDescriptor* effect = collection ? collection->NewDescriptor() : nullptr;
  if (!effect) return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;
  std::string line;

  // Each name is added both as an effect name and as a package name.
  ForEachLine(config.mEffectNames, line, [&](const char* name) {
    err |= effect->AddName(name);
    collection->AddPackageName(name);
  });

  err |= effect->AddCategory(config.mCategory);

  // Counts only tokens that parsed, so a bad token uses up no ID pair.
  int configIdx = 0;
  const char* p = config.mChannelIO;
  while (p && *p)
  {
    // Tokens are split on single spaces; two spaces in a row make an empty token, which fails to
    // parse and is skipped.
    const char* space = std::strchr(p, ' ');
    const std::string token(p, space ? static_cast<size_t>(space - p) : std::strlen(p));
    p = space ? space + 1 : nullptr;

    int nIn = 0, nOut = 0;
    // p has already moved past the token, so skipping it cannot loop forever.
    if (!ParseIOToken(token, nIn, nOut)) continue;
    // A configuration without its pair of type IDs cannot be described.
    if (configIdx >= config.mNumTypeIDs) break;
    // An input count below 1 is described as 1, so "0-2" gives one input and two outputs. The
    // output count is not clamped, and 0 there gives no stem format.
    if (nIn < 1) nIn = 1;

    std::printf("***** inputs %d *****\n", nIn);
    std::fflush(stdout);

    AaxComponentSetup setup;
    setup.mGlobalMIDINodeWanted = false;
    setup.mGlobalMIDINodeName = "GlobalMIDI";
    setup.mGlobalMIDINodeMask = 0xFFFF;
    setup.mInputMIDINodeWanted = false;
    setup.mInputMIDINodeName = PLUG_NAME " Midi";
    setup.mInputMIDIChannelMask = 1;
    setup.mTransportNodeWanted = true;
    setup.mTransportNodeName = "Transport";
    setup.mMeterCount = 0;
    setup.mMeterIDs = nullptr;
    setup.mAuxOutputStemCount = 0;
    for (auto& format : setup.mAuxOutputStemFormats) format = 0x00000001;
    setup.mInputStemFormat = GetAaxStemFormat(nIn);
    setup.mOutputStemFormat = GetAaxStemFormat(nOut);
    setup.mProperty151Wanted = false;
    setup.mProperty60Value = true;
    setup.mManufacturerID = config.mManufacturerID;
    setup.mProductID = config.mProductID;
    setup.mNativeTypeID = config.mNativeTypeIDs[configIdx];
    setup.mOfflineTypeID = config.mOfflineTypeIDs[configIdx];
    setup.mProperty56Value = 0;

    err |= DescribeAaxComponent(effect, setup);
    // Checks the combined code after each component, not only that component's result.
    AAX_ASSERT(err == AAX_SUCCESS);
    ++configIdx;
  }

  err |= effect->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&MakeAaxParameters), kAAX_ProcPtrID_Create_EffectParameters);
  err |= effect->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&MakeAaxGui), kAAX_ProcPtrID_Create_EffectGUI);

  // The effect is added only when everything before succeeded; either way a
  // failure is reported to the host once more.
  if (err == AAX_SUCCESS) err = collection->AddEffect(config.mEffectID, effect);
  AAX_ASSERT(err == AAX_SUCCESS);

  ForEachLine(config.mManufacturerNames, line, [&](const char* name) { collection->SetManufacturerName(name); });
  collection->SetPackageVersion(config.mPackageVersion);
  return err;
}

void AaxRenderCallback(void* const inInstancesBegin[], const void* inInstancesEnd)
{
  // The host passes the half-open range [begin, end) of context pointers.
  if (!inInstancesBegin || !inInstancesEnd) return;
  void* const* end = static_cast<void* const*>(inInstancesEnd);
  for (void* const* walk = inInstancesBegin; walk < end; ++walk)
  {
    AAX_SIPlugRenderInfo* context = static_cast<AAX_SIPlugRenderInfo*>(*walk);
    // Contexts with no private data or no instance are skipped, and the rest continue to render.
    if (!context || !context->mPrivateData) continue;
    AAX_CIPlugParameters* plug = context->mPrivateData->mPlug;
    if (plug) plug->RenderAudio(context);
  }
}

AAX_IEffectParameters* MakeAaxParameters()
{
  // Nothing may unwind into the host: a construction that fails gives null.
  try
  {
    OrvaneLumetrim* plug = MakePlug();
    // The cast selects the AAX_CIPlugParameters base, and the return converts it to the host's
    // interface.
    return plug ? static_cast<AAX_CIPlugParameters*>(plug) : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}

AAX_IEffectGUI* MakeAaxGui()
{
  // Nothrow new gives null on failure instead of throwing into the host.
  return new (std::nothrow) AAX_CEffectGUI_IPLUG();
}
