// The AAX description as a recording host receives it, including
// configurations other than the plug-in's own.
#include "AAX_CIPlugParameters.h"
#include "AAX_Register.h"
#include "AAX_VCollection.h"
#include "AAX_VHostServices.h"
#include "IPlugAAX_Describe.h"
#include "SimAaxHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace simaax;

namespace
{
// Drives the AAX describe routine against a simulated host and checks what that host receives: the
// exact order of descriptor calls, how failing host calls are combined and reported through the
// assertion service, and how channel-I/O strings, type-ID tables and newline-separated name lists
// become components. DescribeTest installs host services around each test so that assertions reach
// the host, and its Describe helper captures stdout along with the result. Later groups cover one
// component's optional fields, the mapping from channel count to stem format, registration through
// AAXRegisterPlugin, and the render callback that finds each instance through its private data.
constexpr AAX_Result kFailA = -20100;
constexpr AAX_Result kFailB = -20201;

// Host services for the duration of a test, as ACFStartup sets them up.
class DescribeTest : public ::testing::Test
{
protected:
  // Assertions raised inside the describe go through AAX_CHostServices, so the services must wrap
  // this test's host before any Describe call.
  void SetUp() override { AAX_CHostServices::Set(new AAX_VHostServices(&host)); }
  // Clearing here keeps installed services from outliving the host member they point at.
  void TearDown() override { AAX_CHostServices::Clear(); }

  // Each call builds a fresh collection on the same host, so the host's call log and collection
  // state accumulate across calls. Stdout is captured because the describe prints one "inputs"
  // line per described configuration.
  AAX_Result Describe(const AaxDescribeConfig& config = AaxPlugInConfig())
  {
    AAX_VCollection collection(&host);
    ::testing::internal::CaptureStdout();
    const AAX_Result r = DescribeAaxPlugIn(&collection, config);
    stdoutText = ::testing::internal::GetCapturedStdout();
    return r;
  }

  // at(0) throws when no effect descriptor was created, so a test fails instead of dereferencing
  // nothing.
  SimEffect& Effect() { return *host.collection.created.at(0); }

  SimHost host;
  std::string stdoutText;
};

// The calls of one component of the plug-in, in order.
std::vector<std::string> ComponentCalls(const char* stem, const char* native, const char* offline)
{
  // Only the stem format and the two type IDs differ between configurations. The same stem is
  // passed to properties 51 and 52, so every configuration built by this list has equal input and
  // output formats.
  return {"NewComponentDescriptor",
          "AddPrivateData 6 4 0",
          "AddPrivateData 5 4 0",
          "AddMIDINode 7 3 Transport 0x0000FFFF",
          "AddAudioIn 0",
          "AddAudioOut 1",
          "AddAudioBufferLength 3",
          "AddPrivateData 9 4 0",
          "AddPrivateData 8 8 0",
          "NewPropertyMap",
          "AddProperty 56 0x00000000",
          std::string("AddProperty 51 ") + stem,
          std::string("AddProperty 52 ") + stem,
          "AddProperty 60 0x00000001",
          "AddProperty 11 0x4F72766E", // Orvn
          "AddProperty 12 0x4F724C6D", // OrLm
          std::string("AddProperty 13 ") + native,
          std::string("AddProperty 14 ") + offline,
          "AddProcessProc_Native",
          "AddComponent"};
}
} // namespace

// With no effect descriptor the describe stops after its first host call: no assertion, no printed
// configuration.
TEST_F(DescribeTest, NoEffectDescriptorReturnsNullObjectAndCallsNothingElse)
{
  host.collection.giveNoDescriptor = true;
  EXPECT_EQ(Describe(), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.log.calls, std::vector<std::string>{"NewDescriptor"});
  EXPECT_TRUE(host.assertions.empty());
  EXPECT_EQ(stdoutText, "");
}

TEST_F(DescribeTest, NullCollectionReturnsNullObject)
{
  // The null check comes before any host call, with the default configuration.
  EXPECT_EQ(DescribeAaxPlugIn(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(DescribeTest, FullDescriptionInHostCallOrder)
{
  ASSERT_EQ(Describe(), AAX_SUCCESS);

  // Descriptor-level calls come first, then one component per configuration, then the procedure
  // pointers, the effect, the names and the version.
  std::vector<std::string> expected = {"NewDescriptor", "AddName OrvaneLumetrim", "AddPackageName OrvaneLumetrim",
                                       "AddCategory 0"};
  // The stems are the formats for one and for two channels, as the StemFormat table below
  // confirms.
  for (const auto& c : ComponentCalls("0x00000001", "0x45464E31", "0x45464131")) expected.push_back(c); // EFN1 EFA1
  for (const auto& c : ComponentCalls("0x00010002", "0x45464E32", "0x45464132")) expected.push_back(c); // EFN2 EFA2
  // There is one SetManufacturerName per line of the configured manufacturer names, as
  // NamesAreWalkedLineByLineUntilAnEmptyLine shows with two different lines.
  for (const char* c : {"AddProcPtr 0", "AddProcPtr 1", "AddEffect example.orvane.aax.OrvaneLumetrim",
                        "SetManufacturerName Orvane", "SetManufacturerName Orvane", "SetPackageVersion 0x00010201"})
    expected.push_back(c);
  EXPECT_EQ(host.log.calls, expected);

  EXPECT_EQ(stdoutText, "***** inputs 1 *****\n***** inputs 2 *****\n");
  EXPECT_TRUE(host.assertions.empty());

  // What the host holds afterwards.
  ASSERT_EQ(host.collection.effects.size(), 1u);
  EXPECT_EQ(host.collection.effects[0].first, "example.orvane.aax.OrvaneLumetrim");
  const SimEffect& effect = *host.collection.effects[0].second;
  EXPECT_EQ(effect.names, std::vector<std::string>{"OrvaneLumetrim"});
  EXPECT_EQ(effect.categories, std::vector<uint32_t>{0});
  EXPECT_EQ(host.collection.packageNames, std::vector<std::string>{"OrvaneLumetrim"});
  EXPECT_EQ(host.collection.packageVersions, std::vector<uint32_t>{0x00010201});
  // The effect stores the factory function pointers themselves, compared by address.
  EXPECT_EQ(effect.ParametersProc(), &MakeAaxParameters);
  EXPECT_EQ(effect.GuiProc(), &MakeAaxGui);
  ASSERT_EQ(effect.components.size(), 2u);
  for (const SimComponent* c : effect.components)
  {
    ASSERT_EQ(c->processProcs.size(), 1u);
    EXPECT_EQ(c->processProcs[0].proc, &AaxRenderCallback);
    // Field 8 must be exactly as large as AAX_SIPlugPrivateData, because the render callback reads
    // the instance address from that block.
    EXPECT_TRUE(c->processProcs[0].extrasNull);
    EXPECT_EQ(c->fields.at(8).size, static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData)));
    EXPECT_TRUE(c->auxStems.empty());
  }
  // Spot checks: the first component's native ID and the second component's offline ID.
  EXPECT_EQ(FourCC(static_cast<uint32_t>(effect.components[0]->Properties()->Get(13))), "EFN1");
  EXPECT_EQ(FourCC(static_cast<uint32_t>(effect.components[1]->Properties()->Get(14))), "EFA2");
}

// Which failing host call leads to what.
struct FailureCase
{
  // Key into the call log's failure map; the simulated host returns kFailA for calls of this name.
  const char* op;
  AAX_Result expected;   // result of the describe
  int assertions;        // calls of the assertion service
  bool effectAdded;
};

class DescribeFailureTest : public DescribeTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DescribeFailureTest, CombinesCodesAndStillSetsNamesAndVersion)
{
  const FailureCase& c = GetParam();
  // Only kFailA is injected, so even when the call fails in both components the bitwise
  // combination stays kFailA (x | x == x). That is why a single expected code suffices.
  host.log.failures[c.op] = kFailA;
  EXPECT_EQ(Describe(), c.expected);
  EXPECT_EQ(static_cast<int>(host.assertions.size()), c.assertions);
  for (const Assertion& a : host.assertions)
  {
    EXPECT_EQ(a.condition, "err == AAX_SUCCESS");
    EXPECT_EQ(a.flags, 1);
    // The assertion must report a location in the describe source, not in this test.
    EXPECT_NE(a.file.find("IPlugAAX_Describe"), std::string::npos) << a.file;
    EXPECT_GT(a.line, 0);
  }
  EXPECT_EQ(host.collection.effects.size(), c.effectAdded ? 1u : 0u);
  // Both configurations are described whatever failed, and the names and
  // the version are set after the effect.
  EXPECT_EQ(host.log.Count("AddComponent"), 2);
  EXPECT_EQ(stdoutText, "***** inputs 1 *****\n***** inputs 2 *****\n");
  EXPECT_EQ(host.collection.manufacturerNames, (std::vector<std::string>{"Orvane", "Orvane"}));
  EXPECT_EQ(host.collection.packageVersions, std::vector<uint32_t>{0x00010201});
  // Names are set only after both AddProcPtr calls, whatever failed earlier.
  EXPECT_GT(host.log.IndexOf("SetManufacturerName"), host.log.IndexOf("AddProcPtr 1"));
}

// The op string doubles as the generated test name, so every op must be unique and contain only
// identifier characters. An assertion count of 3 means one check after each of the two
// configurations plus one before the effect.
INSTANTIATE_TEST_SUITE_P(
  FailingCalls, DescribeFailureTest,
  ::testing::Values(
    // Before the first configuration: an assertion after each configuration and one before the effect.
    FailureCase{"AddName", kFailA, 3, false}, FailureCase{"AddCategory", kFailA, 3, false},
    // Inside each component.
    FailureCase{"AddPrivateData", kFailA, 3, false}, FailureCase{"AddMIDINode", kFailA, 3, false},
    FailureCase{"AddAudioIn", kFailA, 3, false}, FailureCase{"AddProperty", kFailA, 3, false},
    FailureCase{"AddProcessProc_Native", kFailA, 3, false}, FailureCase{"AddComponent", kFailA, 3, false},
    // After the configurations: only the check before the effect.
    FailureCase{"AddProcPtr", kFailA, 1, false},
    // Everything described, the host refuses the effect.
    FailureCase{"AddEffect", kFailA, 1, false},
    // Results the describe does not examine.
    FailureCase{"AddPackageName", AAX_SUCCESS, 0, true}, FailureCase{"SetManufacturerName", AAX_SUCCESS, 0, true},
    FailureCase{"SetPackageVersion", AAX_SUCCESS, 0, true}),
  [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.op); });

// The describe keeps going after an early failure, so the log shows where each check happens
// relative to the host calls.
TEST_F(DescribeTest, FailingAddNameAssertsAfterEachConfigurationAndBeforeTheEffect)
{
  host.log.failures["AddName"] = kFailA;
  ASSERT_EQ(Describe(), kFailA);
  std::vector<int> at;
  // Collects the log positions of the assertion calls, in order.
  for (size_t i = 0; i < host.log.calls.size(); ++i)
    if (host.log.calls[i] == "HandleAssertFailure") at.push_back(static_cast<int>(i));
  ASSERT_EQ(at.size(), 3u);
  // A check never comes first in the log, so index - 1 is always valid here.
  EXPECT_EQ(host.log.calls[static_cast<size_t>(at[0]) - 1], "AddComponent");
  EXPECT_EQ(host.log.calls[static_cast<size_t>(at[1]) - 1], "AddComponent");
  EXPECT_EQ(host.log.calls[static_cast<size_t>(at[2]) - 1], "AddProcPtr 1");
  EXPECT_EQ(host.log.Count("AddEffect"), 0);
}

TEST_F(DescribeTest, FailingAddEffectAssertsAfterIt)
{
  // kFailB is used so the result can be told apart from the shared kFailA.
  host.log.failures["AddEffect"] = kFailB;
  ASSERT_EQ(Describe(), kFailB);
  const int effect = host.log.IndexOf("AddEffect");
  ASSERT_GE(effect, 0);
  EXPECT_EQ(host.log.calls[static_cast<size_t>(effect) + 1], "HandleAssertFailure");
}

TEST_F(DescribeTest, FailuresAreCombinedBitwise)
{
  host.log.failures["AddCategory"] = kFailA;
  host.log.failures["AddProcPtr"] = kFailB;
  // One failure falls before the configurations and one after them, and the result is the bitwise
  // OR of both codes.
  EXPECT_EQ(Describe(), kFailA | kFailB);
}

TEST_F(DescribeTest, WithoutHostServicesAssertionsDoNothing)
{
  // Installing new services over the ones from SetUp, with the host refusing to offer them, leaves
  // the assertion path with no service; the failure code still comes back.
  host.offerServices = false;
  AAX_CHostServices::Set(new AAX_VHostServices(&host));
  host.log.failures["AddName"] = kFailA;
  EXPECT_EQ(Describe(), kFailA);
  EXPECT_TRUE(host.assertions.empty());
}

// ---------------------------------------------------------------- other configurations

namespace
{
// The four entries are used in order, one per accepted channel token.
const AAX_CTypeID kNative[] = {AAX_FourCC("N001"), AAX_FourCC("N002"), AAX_FourCC("N003"), AAX_FourCC("N004")};
// The "none" entry at index 1 tells the describe to omit property 14 for the second configuration.
const AAX_CTypeID kOffline[] = {AAX_FourCC("A001"), AAX_FourCC("none"), AAX_FourCC("A003"), AAX_FourCC("A004")};

// Starts from the plug-in's own configuration and replaces only the channel I/O and the type-ID
// tables. nTypeIDs caps how many configurations can be described.
AaxDescribeConfig ConfigWith(const char* io, int nTypeIDs = 4)
{
  AaxDescribeConfig c = AaxPlugInConfig();
  c.mChannelIO = io;
  c.mNativeTypeIDs = kNative;
  c.mOfflineTypeIDs = kOffline;
  c.mNumTypeIDs = nTypeIDs;
  return c;
}
} // namespace

TEST_F(DescribeTest, ChannelTokensGiveStemFormatsAndTypeIDsInOrder)
{
  // "0-1": raised to one input; "2-0" and "3-9": outputs without a stem format;
  // "x-2", "4", "-" and "" are skipped without using up type IDs.
  ASSERT_EQ(Describe(ConfigWith("0-1 x-2 2-0 4 - 3-9  5-5")), AAX_SUCCESS);
  // Only the four accepted tokens print a line, with "0-1" already raised to one input.
  EXPECT_EQ(stdoutText, "***** inputs 1 *****\n***** inputs 2 *****\n***** inputs 3 *****\n"
                        "***** inputs 5 *****\n");

  const auto& components = Effect().components;
  ASSERT_EQ(components.size(), 4u);
  // Trace: "0-1" becomes 1 in and 1 out with N001; "2-0" gets the two-channel input and the
  // unmapped output with N002; "3-9" gets the three-channel input, has 9 outputs unmapped, and
  // takes N003; "5-5" takes N004 because skipped tokens consumed no IDs.
  struct Expect
  {
    int32_t in, out;
    const char* native;
  } expect[] = {{0x00000001, 0x00000001, "N001"},
                {0x00010002, static_cast<int32_t>(0xFF9C0000), "N002"},
                {0x00020003, static_cast<int32_t>(0xFF9C0000), "N003"},
                {0x00050005, 0x00050005, "N004"}};
  for (size_t i = 0; i < components.size(); ++i)
  {
    const SimPropertyMap* p = components[i]->Properties();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Get(51), expect[i].in) << i;
    EXPECT_EQ(p->Get(52), expect[i].out) << i;
    EXPECT_EQ(FourCC(static_cast<uint32_t>(p->Get(13))), expect[i].native) << i;
  }
}

TEST_F(DescribeTest, OfflineTypeIDNoneLeavesPropertyOut)
{
  // The second configuration draws the "none" offline entry.
  ASSERT_EQ(Describe(ConfigWith("1-1 2-2")), AAX_SUCCESS);
  const auto& components = Effect().components;
  ASSERT_EQ(components.size(), 2u);
  EXPECT_TRUE(components[0]->Properties()->Has(14));
  EXPECT_EQ(FourCC(static_cast<uint32_t>(components[0]->Properties()->Get(14))), "A001");
  EXPECT_FALSE(components[1]->Properties()->Has(14));
  EXPECT_TRUE(components[1]->Properties()->Has(13));
}

TEST_F(DescribeTest, ConfigurationsBeyondTheTypeIDTablesAreNotDescribed)
{
  // With only two table entries, the third token "1-2" is dropped silently rather than described
  // without IDs.
  ASSERT_EQ(Describe(ConfigWith("1-1 2-2 1-2", 2)), AAX_SUCCESS);
  EXPECT_EQ(Effect().components.size(), 2u);
  EXPECT_EQ(stdoutText, "***** inputs 1 *****\n***** inputs 2 *****\n");
}

TEST_F(DescribeTest, NamesAreWalkedLineByLineUntilAnEmptyLine)
{
  AaxDescribeConfig c = AaxPlugInConfig();
  // Reading stops at the empty line, so "Never" is not used. Package names follow the effect names
  // line for line.
  c.mEffectNames = "Long Name\nShort\n\nNever";
  c.mManufacturerNames = "Maker\nMkr"; // last line without its newline
  ASSERT_EQ(Describe(c), AAX_SUCCESS);
  EXPECT_EQ(Effect().names, (std::vector<std::string>{"Long Name", "Short"}));
  EXPECT_EQ(host.collection.packageNames, (std::vector<std::string>{"Long Name", "Short"}));
  EXPECT_EQ(host.collection.manufacturerNames, (std::vector<std::string>{"Maker", "Mkr"}));
}

// ---------------------------------------------------------------- one component

TEST(DescribeComponent, OptionalNodesMetersStemsAndProperty151)
{
  // Describes one component straight onto a simulated effect, outside the fixture, so no host
  // services are installed.
  CallLog log;
  SimEffect effect(log);
  const AAX_CTypeID meters[] = {AAX_FourCC("mtr1"), AAX_FourCC("mtr2")};
  AaxComponentSetup s;
  s.mGlobalMIDINodeWanted = true;
  s.mGlobalMIDINodeName = "GlobalMIDI";
  s.mGlobalMIDINodeMask = 0xFFFF;
  s.mInputMIDINodeWanted = true;
  s.mInputMIDINodeName = "In";
  s.mInputMIDIChannelMask = 1;
  s.mTransportNodeWanted = false;
  s.mMeterCount = 2;
  s.mMeterIDs = meters;
  s.mAuxOutputStemCount = 2;
  s.mAuxOutputStemNames[0] = "Aux A";
  s.mAuxOutputStemNames[1] = "Aux B";
  s.mAuxOutputStemFormats[0] = 0x00000001;
  s.mAuxOutputStemFormats[1] = 0x00010002;
  s.mProperty151Wanted = true;
  // False is written as property 60 with value 0, not left out.
  s.mProperty60Value = false;
  s.mOfflineTypeID = AAX_FourCC("EFA9");
  // Property 151's result does not count.
  log.failures["AddProperty 151 0x00000001"] = kFailA;

  // The injected failure of property 151 does not reach the result.
  EXPECT_EQ(DescribeAaxComponent(&effect, s), AAX_SUCCESS);
  ASSERT_EQ(effect.components.size(), 1u);
  const SimComponent& c = *effect.components[0];
  // Optional nodes take over the field indices used by the default layout. The global MIDI node
  // sits at 6 and the input node at 5, and with no transport node field 7 is plain private data.
  EXPECT_EQ(c.fields.at(6).kind, "midiNode");
  EXPECT_EQ(c.fields.at(6).nodeType, kAAX_MIDINodeType_Global);
  EXPECT_EQ(c.fields.at(5).nodeType, kAAX_MIDINodeType_LocalInput);
  EXPECT_EQ(c.fields.at(5).mask, 1u);
  EXPECT_EQ(c.fields.at(7).kind, "privateData");
  EXPECT_EQ(c.fields.at(9).kind, "meters");
  EXPECT_EQ(c.fields.at(9).meterIDs, (std::vector<AAX_CTypeID>{meters[0], meters[1]}));
  ASSERT_EQ(c.auxStems.size(), 2u);
  EXPECT_EQ(c.auxStems[1].second, "Aux B");
  EXPECT_EQ(c.auxStems[1].first, 0x00010002);
  const SimPropertyMap* p = c.Properties();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->properties.empty());
  // Property 151 is written before every other property in the map.
  EXPECT_EQ(p->properties.front(), (std::pair<int32_t, int32_t>{151, 1}));
  EXPECT_EQ(p->Get(60), 0);
}

TEST(DescribeComponent, MissingHostObjectsFailWithoutCrashing)
{
  CallLog log;
  SimEffect effect(log);
  AaxComponentSetup s;
  // A null effect and a failing component factory both fail with null object before anything is
  // added.
  EXPECT_EQ(DescribeAaxComponent(nullptr, s), AAX_ERROR_NULL_OBJECT);

  effect.failNewComponent = true;
  EXPECT_EQ(DescribeAaxComponent(&effect, s), AAX_ERROR_NULL_OBJECT);

  // A host that gives no property map: the component is not added.
  CallLog log3;
  // The subclass lets the component be created but makes its property map fail.
  class NoMapEffect : public SimEffect
  {
  public:
    using SimEffect::SimEffect;
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
      auto* c = static_cast<SimComponent*>(SimEffect::NewComponentDescriptor());
      c->failNewPropertyMap = true;
      return c;
    }
  } noMap(log3);
  // Only the null-object bits are checked, because that code may be combined with others.
  EXPECT_NE(DescribeAaxComponent(&noMap, s) & AAX_ERROR_NULL_OBJECT, 0);
  EXPECT_TRUE(noMap.components.empty());
  EXPECT_EQ(log3.Count("AddProcessProc_Native"), 0);
}

TEST(StemFormat, MapsChannelCounts)
{
  // Counts 1 to 8 map to distinct formats; 0, 9, negative and large counts all map to the same
  // unmapped format.
  const std::pair<int32_t, uint32_t> table[] = {
    {1, 0x00000001}, {2, 0x00010002}, {3, 0x00020003}, {4, 0x00040004}, {5, 0x00050005}, {6, 0x00060006},
    {7, 0x00080007}, {8, 0x000C0008}, {0, 0xFF9C0000}, {9, 0xFF9C0000}, {-1, 0xFF9C0000}, {100, 0xFF9C0000}};
  for (const auto& [channels, format] : table)
    EXPECT_EQ(static_cast<uint32_t>(GetAaxStemFormat(channels)), format) << channels;
}

// ---------------------------------------------------------------- registration

namespace
{
AAX_Result FailingDescribe(AAX_ICollection*)
{
  return kFailB;
}
AAX_Result PassingDescribe(AAX_ICollection*)
{
  return AAX_SUCCESS;
}
} // namespace

TEST_F(DescribeTest, RegistrationTracesAndReturnsAFailingResult)
{
  // The failing result is passed through unchanged, and one trace line carries a fixed prefix and
  // the code in decimal.
  EXPECT_EQ(AAXRegisterPlugin(&host, &FailingDescribe), kFailB);
  ASSERT_EQ(host.traces.size(), 1u);
  EXPECT_EQ(host.traces[0].rfind("AAXRegisterPlugin exception caught: ", 0), 0u) << host.traces[0];
  EXPECT_NE(host.traces[0].find("-20201"), std::string::npos) << host.traces[0];

  host.traces.clear();
  EXPECT_EQ(AAXRegisterPlugin(&host, &PassingDescribe), AAX_SUCCESS);
  EXPECT_TRUE(host.traces.empty());
}

TEST_F(DescribeTest, RegistrationWithoutCollectionGivesNullObject)
{
  host.offerCollection = false;
  ::testing::internal::CaptureStdout();
  // Without a collection the describe never runs: nothing is printed and no host call is logged,
  // but one trace is written.
  EXPECT_EQ(AAXRegisterPlugin(&host, &DescribeAaxPlugIn), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(host.log.calls.empty());
  EXPECT_EQ(host.traces.size(), 1u);
}

TEST_F(DescribeTest, RegistrationLetsGoOfTheHost)
{
  // The count taken before registration already includes the services' reference, so registration
  // must give back every reference it takes. Clearing the services then drops the count to zero.
  const int32_t before = host.refs; // the host services hold one
  EXPECT_EQ(AAXRegisterPlugin(&host, &FailingDescribe), kFailB);
  EXPECT_EQ(host.refs, before);
  AAX_CHostServices::Clear();
  EXPECT_EQ(host.refs, 0);
}

// ---------------------------------------------------------------- render callback

namespace
{
// A parameters object that only counts what reaches it.
class CountingParams : public AAX_CIPlugParameters
{
public:
  // Fixed return values, so nothing in this test counts references on the stack object.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Records each context pointer so the tests can check which instance was rendered and how often.
  void RenderAudio(AAX_SIPlugRenderInfo* context) override { rendered.push_back(context); }
  std::vector<AAX_SIPlugRenderInfo*> rendered;
};
} // namespace

TEST(RenderCallback, PrivateDataLeadsToTheInstance)
{
  CountingParams plug;
  unsigned char field8[8];
  unsigned char field5[4];
  std::memset(field8, 0xFF, sizeof(field8));
  std::memset(field5, 0xFF, sizeof(field5));
  // Resetting field 8 writes this instance's address into the block; resetting field 5 only zeroes
  // it.
  ASSERT_EQ(plug.ResetFieldData(8, field8, sizeof(field8)), AAX_SUCCESS);
  ASSERT_EQ(plug.ResetFieldData(5, field5, sizeof(field5)), AAX_SUCCESS);
  AAX_CIPlugParameters* stored = nullptr;
  // The address is read back byte for byte, the way the private-data block holds it.
  std::memcpy(&stored, field8, sizeof(stored));
  EXPECT_EQ(stored, &plug);
  EXPECT_EQ(std::vector<unsigned char>(field5, field5 + 4), std::vector<unsigned char>(4, 0));

  // A field-8 block too small for an address is only zeroed.
  unsigned char small[4] = {1, 2, 3, 4};
  // Four bytes cannot hold an address, so the block is zeroed and the call still succeeds.
  ASSERT_EQ(plug.ResetFieldData(8, small, sizeof(small)), AAX_SUCCESS);
  EXPECT_EQ(std::vector<unsigned char>(small, small + 4), std::vector<unsigned char>(4, 0));
  // A null block is refused even though a size is given.
  EXPECT_EQ(plug.ResetFieldData(8, nullptr, 8), AAX_ERROR_NULL_OBJECT);
}

TEST(RenderCallback, RendersEachInstanceAndSkipsThoseWithoutAnAddress)
{
  CountingParams a, b;
  // The contexts cover a valid instance, a block whose address is null, and a context with no
  // block at all.
  AAX_SIPlugPrivateData pa{&a}, pb{&b}, none{nullptr};
  AAX_SIPlugRenderInfo ca{}, cb{}, noBlock{}, nullAddress{};
  ca.mPrivateData = &pa;
  cb.mPrivateData = &pb;
  nullAddress.mPrivateData = &none;

  // The callback walks a begin/end range. It skips null entries, contexts without a block and
  // blocks with a null address, and renders ca twice because it appears twice.
  void* const contexts[] = {&ca, &noBlock, nullptr, &nullAddress, &cb, &ca};
  AaxRenderCallback(contexts, contexts + 6);
  EXPECT_EQ(a.rendered, (std::vector<AAX_SIPlugRenderInfo*>{&ca, &ca}));
  EXPECT_EQ(b.rendered, std::vector<AAX_SIPlugRenderInfo*>{&cb});

  a.rendered.clear();
  b.rendered.clear();
  AaxRenderCallback(contexts, contexts); // empty range
  // A non-empty range that holds only skipped entries renders nothing.
  AaxRenderCallback(contexts + 1, contexts + 4);
  EXPECT_TRUE(a.rendered.empty());
  EXPECT_TRUE(b.rendered.empty());
}
