// The AAX library as a host loads it: dlopen, the exported entry points, the
// description, and instances made through the registered procedures.
#include "FpTraps.h"
#include "SimAaxHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

using namespace simaax;

namespace
{
typedef ACFRESULT (*RegisterPluginFn)(IACFUnknown*);
typedef ACFRESULT (*RegisterComponentFn)(IACFUnknown*, acfIID, IACFUnknown**);
typedef ACFRESULT (*GetClassFactoryFn)(IACFUnknown*, acfIID, acfIID, void**);
typedef ACFRESULT (*HostFn)(IACFUnknown*);
typedef ACFRESULT (*GetSDKVersionFn)(uint64_t*);

constexpr AAX_CTypeID kChunkID = AAX_FourCC("OrLm");

struct Module
{
  Module()
  {
    handle = dlopen(OL_AAX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    registerPlugin = reinterpret_cast<RegisterPluginFn>(dlsym(handle, "ACFRegisterPlugin"));
    registerComponent = reinterpret_cast<RegisterComponentFn>(dlsym(handle, "ACFRegisterComponent"));
    getClassFactory = reinterpret_cast<GetClassFactoryFn>(dlsym(handle, "ACFGetClassFactory"));
    canUnloadNow = reinterpret_cast<HostFn>(dlsym(handle, "ACFCanUnloadNow"));
    startup = reinterpret_cast<HostFn>(dlsym(handle, "ACFStartup"));
    shutdown = reinterpret_cast<HostFn>(dlsym(handle, "ACFShutdown"));
    getSDKVersion = reinterpret_cast<GetSDKVersionFn>(dlsym(handle, "ACFGetSDKVersion"));
  }
  ~Module()
  {
#if defined(__SANITIZE_ADDRESS__)
    // Kept mapped under AddressSanitizer, as the VST3 test host keeps its
    // bundle: unloading the library also unloads pixman, which it alone
    // brought in, and pixman's one-time tables (set up by its load-time
    // constructor, never freed) would then show as leaks that LeakSanitizer
    // cannot even name. Leaks of the library itself are still reported.
#else
    if (handle) dlclose(handle);
#endif
  }

  void* handle = nullptr;
  RegisterPluginFn registerPlugin = nullptr;
  RegisterComponentFn registerComponent = nullptr;
  GetClassFactoryFn getClassFactory = nullptr;
  HostFn canUnloadNow = nullptr, startup = nullptr, shutdown = nullptr;
  GetSDKVersionFn getSDKVersion = nullptr;
};

// The library loaded once for the whole test program, as a host keeps it.
Module& Lib()
{
  static Module m;
  return m;
}

class ModuleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(Lib().handle, nullptr) << dlerror();
    ASSERT_EQ(Lib().startup(&host), ACF_OK);
  }
  void TearDown() override
  {
    EXPECT_EQ(Lib().shutdown(&host), ACF_OK);
    EXPECT_EQ(host.refs, 0) << "the module still holds the host";
  }

  ACFRESULT Register()
  {
    ::testing::internal::CaptureStdout();
    const ACFRESULT r = Lib().registerPlugin(&host);
    stdoutText = ::testing::internal::GetCapturedStdout();
    return r;
  }

  // Registers and returns the described effect and its stereo component.
  void RegisterEffect()
  {
    ASSERT_EQ(Register(), AAX_SUCCESS);
    ASSERT_EQ(host.collection.effects.size(), 1u);
    effect = host.collection.effects[0].second;
    ASSERT_EQ(effect->components.size(), 2u);
  }

  SimHost host;
  std::string stdoutText;
  SimEffect* effect = nullptr;
};
} // namespace

TEST(Module, ExportsTheEntryPointsOnly)
{
  Module& m = Lib();
  ASSERT_NE(m.handle, nullptr) << dlerror();
  EXPECT_NE(m.registerPlugin, nullptr);
  EXPECT_NE(m.registerComponent, nullptr);
  EXPECT_NE(m.getClassFactory, nullptr);
  EXPECT_NE(m.canUnloadNow, nullptr);
  EXPECT_NE(m.startup, nullptr);
  EXPECT_NE(m.shutdown, nullptr);
  EXPECT_NE(m.getSDKVersion, nullptr);
  // The plug-in's and the framework's code stay inside.
  for (const char* name : {"_Z8MakePlugv", "_Z17MakeAaxParametersv", "_ZN9IPlugBase16SerializeParamsER9ByteChunk",
                           "_ZTV14OrvaneLumetrim", "_ZN17AAX_CHostServices9sServicesE"})
    EXPECT_EQ(dlsym(m.handle, name), nullptr) << name;
}

TEST(Module, VersionAndUnsupportedEntries)
{
  Module& m = Lib();
  ASSERT_NE(m.handle, nullptr);
  uint64_t version = 0;
  EXPECT_EQ(m.getSDKVersion(&version), ACF_OK);
  EXPECT_NE(version, 0u);
  EXPECT_EQ(m.getSDKVersion(nullptr), ACF_E_POINTER);

  IACFUnknown* def = reinterpret_cast<IACFUnknown*>(&version);
  EXPECT_EQ(m.registerComponent(nullptr, 0, &def), ACF_E_NOTIMPL);
  EXPECT_EQ(def, nullptr);
  void* factory = &version;
  EXPECT_EQ(m.getClassFactory(nullptr, 0, 0, &factory), ACF_E_NOTIMPL);
  EXPECT_EQ(factory, nullptr);
}

TEST_F(ModuleTest, RegistrationDescribesTheEffect)
{
  RegisterEffect();
  EXPECT_EQ(stdoutText, "***** inputs 1 *****\n***** inputs 2 *****\n");
  EXPECT_EQ(host.collection.effects[0].first, "example.orvane.aax.OrvaneLumetrim");
  EXPECT_EQ(effect->names, std::vector<std::string>{"OrvaneLumetrim"});
  EXPECT_EQ(host.collection.manufacturerNames, (std::vector<std::string>{"Orvane", "Orvane"}));
  EXPECT_EQ(host.collection.packageVersions, std::vector<uint32_t>{0x00010201});
  EXPECT_NE(effect->ParametersProc(), nullptr);
  EXPECT_NE(effect->GuiProc(), nullptr);
  const char* types[2][2] = {{"EFN1", "EFA1"}, {"EFN2", "EFA2"}};
  const int32_t stems[2] = {0x00000001, 0x00010002};
  for (int i = 0; i < 2; ++i)
  {
    const SimPropertyMap* p = effect->components[static_cast<size_t>(i)]->Properties();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(FourCC(static_cast<uint32_t>(p->Get(13))), types[i][0]);
    EXPECT_EQ(FourCC(static_cast<uint32_t>(p->Get(14))), types[i][1]);
    EXPECT_EQ(FourCC(static_cast<uint32_t>(p->Get(11))), "Orvn");
    EXPECT_EQ(FourCC(static_cast<uint32_t>(p->Get(12))), "OrLm");
    EXPECT_EQ(p->Get(51), stems[i]);
    EXPECT_EQ(p->Get(52), stems[i]);
  }
  EXPECT_TRUE(host.assertions.empty());
  EXPECT_TRUE(host.traces.empty());
}

TEST_F(ModuleTest, FailedRegistrationIsTracedAndReturned)
{
  host.log.failures["AddName"] = -20100;
  EXPECT_EQ(Register(), -20100);
  EXPECT_EQ(host.assertions.size(), 3u);
  ASSERT_EQ(host.traces.size(), 1u);
  EXPECT_EQ(host.traces[0].rfind("AAXRegisterPlugin exception caught: ", 0), 0u);
  EXPECT_TRUE(host.collection.effects.empty());
}

TEST_F(ModuleTest, NoDescriptorGivesNullObject)
{
  host.collection.giveNoDescriptor = true;
  EXPECT_EQ(Register(), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.log.calls, std::vector<std::string>{"NewDescriptor"});
  EXPECT_EQ(stdoutText, "");
}

TEST_F(ModuleTest, WithoutStartupAssertionsGoNowhere)
{
  ASSERT_EQ(Lib().shutdown(&host), ACF_OK);
  host.log.failures["AddName"] = -20100;
  EXPECT_EQ(Register(), -20100);
  EXPECT_TRUE(host.assertions.empty());
  EXPECT_TRUE(host.traces.empty());
  ASSERT_EQ(Lib().startup(&host), ACF_OK);
}

TEST_F(ModuleTest, InstanceLifetimeAndUnloading)
{
  RegisterEffect();
  EXPECT_EQ(Lib().canUnloadNow(&host), ACF_OK);
  {
    SimInstance instance(*effect, *effect->components[1], 44100.0);
    EXPECT_EQ(Lib().canUnloadNow(&host), ACF_FALSE);

    AAX_IEffectGUI* gui = effect->GuiProc()();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(Lib().canUnloadNow(&host), ACF_FALSE);
    gui->Release();
  }
  EXPECT_EQ(Lib().canUnloadNow(&host), ACF_OK);
}

TEST_F(ModuleTest, HostParametersThroughTheLibrary)
{
  RegisterEffect();
  SimInstance instance(*effect, *effect->components[1], 48000.0);
  AAX_IEffectParameters* p = instance.params();
  int32_t n = 0;
  ASSERT_EQ(p->GetNumberOfParameters(&n), AAX_SUCCESS);
  EXPECT_EQ(n, 14);
  char id[32], text[64];
  ASSERT_EQ(p->GetMasterBypassParameter(id, sizeof(id)), AAX_SUCCESS);
  ASSERT_EQ(p->GetParameterName(id, text, sizeof(text)), AAX_SUCCESS);
  EXPECT_STREQ(text, "Master Bypass");
  ASSERT_EQ(p->GetParameterValueString(id, 0.0, text, sizeof(text)), AAX_SUCCESS);
  EXPECT_STREQ(text, "bypass");
  ASSERT_EQ(p->GetParameterValueString(id, 1.0, text, sizeof(text)), AAX_SUCCESS);
  EXPECT_STREQ(text, "on");
  for (int i = 1; i <= 13; ++i)
  {
    ASSERT_EQ(p->GetParameterIDFromIndex(i, id, sizeof(id)), AAX_SUCCESS);
    EXPECT_EQ(std::string(id), std::to_string(i));
  }
  // Texts are cut to the caller's buffer.
  char small[5];
  ASSERT_EQ(p->GetParameterName("3", small, sizeof(small)), AAX_SUCCESS);
  EXPECT_STREQ(small, "Chan");
}

TEST_F(ModuleTest, SwitchTextsFollowWhatTheChainDoes)
{
  // On from 0.5 up for the switches and "Auto Gain Mode", as the chain reads
  // them; "Channel Selector" truncated.
  RegisterEffect();
  SimInstance instance(*effect, *effect->components[1], 48000.0);
  AAX_IEffectParameters* p = instance.params();
  const double at[] = {0.0, 0.4, 0.5, 0.6, 1.0};
  struct Case
  {
    const char* id;
    const char* texts[5];
  };
  const Case cases[] = {
    {"1", {"off", "off", "on", "on", "on"}},        // DC Block
    {"2", {"off", "off", "on", "on", "on"}},        // Mute
    {"3", {"LR", "L", "L", "L", "RL"}},             // Channel Selector
    {"4", {"off", "off", "on", "on", "on"}},        // Phase Rev. L
    {"5", {"off", "off", "on", "on", "on"}},        // Phase Rev. R
    {"6", {"Peak", "Peak", "RMS", "RMS", "RMS"}},   // Auto Gain Mode
    {"7", {"off", "off", "on", "on", "on"}},        // Auto Gain On/Off
    {"12", {"off", "off", "on", "on", "on"}},       // Clip
    {"13", {"off", "off", "on", "on", "on"}},       // Limit
  };
  for (const Case& c : cases)
  {
    for (int i = 0; i < 5; ++i)
    {
      SCOPED_TRACE(std::string("parameter ") + c.id + " at " + std::to_string(at[i]));
      char text[64] = {};
      ASSERT_EQ(p->GetParameterValueString(c.id, at[i], text, sizeof(text)), AAX_SUCCESS);
      EXPECT_STREQ(text, c.texts[i]);
    }
  }
}

TEST_F(ModuleTest, WholeNumbersReadAsTheNearestWholeNumber)
{
  // Normalised values as 32-bit floats, as many hosts keep them: a number
  // without decimals is the nearest whole number, halves away from zero,
  // never "-0"; one with decimals rounds to its last digit, and "Channel
  // Selector" follows its value truncated, as the chain reads it.
  RegisterEffect();
  SimInstance instance(*effect, *effect->components[1], 48000.0);
  AAX_IEffectParameters* p = instance.params();
  struct Case
  {
    const char* id;
    float normalized;
    const char* text;
  };
  const Case cases[] = {
    {"10", 0.300000012f, "-40"},  // Pan -39.9999976
    {"10", 0.649999976f, "30"},   // Pan 29.9999952
    {"10", 0.299999982f, "-40"},  // Pan -40.0000036
    {"10", 0.4375f, "-13"},       // Pan -12.5
    {"10", 0.5625f, "13"},        // Pan 12.5
    {"10", 0.49999997f, "0"},     // Pan -0.0000060
    {"10", 0.497500002f, "0"},    // Pan -0.4999995
    {"10", 0.0f, "-100"},
    {"10", 1.0f, "100"},
    {"9", 0.800000012f, "-12"},   // Auto Gain Level -11.9999993
    {"9", 0.99999994f, "0"},      // Auto Gain Level -0.0000036
    {"11", 0.734375f, "147"},     // Stereo Width 146.875
    {"11", 0.99999994f, "200"},   // Stereo Width 199.999988
    {"11", 0.75f, "150"},
    {"8", 0.799999952f, "36.0"},  // Gain Level 35.9999943
    {"8", 0.470833331f, "-3.5"},  // Gain Level -3.5000002
    {"3", 0.333333313f, "LR"},    // Channel Selector 0.99999994
    {"3", 0.333333343f, "L"},     // Channel Selector 1.00000003
    {"3", 0.99999994f, "R"},      // Channel Selector 2.9999998
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "parameter " << c.id << " at " << std::setprecision(9) << c.normalized);
    char text[64] = {};
    ASSERT_EQ(p->GetParameterValueString(c.id, c.normalized, text, sizeof(text)), AAX_SUCCESS);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(ModuleTest, ChunkMovesStateBetweenInstances)
{
  RegisterEffect();
  SimInstance a(*effect, *effect->components[1], 48000.0);
  SimInstance b(*effect, *effect->components[1], 48000.0);
  ASSERT_EQ(a.SetParam("8", 0.6), AAX_SUCCESS);  // Gain Level 12 dB
  ASSERT_EQ(a.SetParam("3", 1.0), AAX_SUCCESS);  // Channel Selector RL
  ASSERT_EQ(a.SetParam("11", 0.3), AAX_SUCCESS); // Stereo Width 60 %

  uint32_t size = 0;
  ASSERT_EQ(a.params()->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  ASSERT_EQ(size, 108u);
  ChunkBuffer chunk(size, kChunkID);
  ASSERT_EQ(a.params()->GetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(chunk.Value(7), 12.0);
  EXPECT_DOUBLE_EQ(chunk.Value(2), 3.0);
  EXPECT_DOUBLE_EQ(chunk.Value(10), 60.0);

  AAX_CBoolean equal = -1;
  ASSERT_EQ(b.params()->CompareActiveChunk(chunk.get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 0);
  ASSERT_EQ(b.params()->SetChunk(kChunkID, chunk.get()), AAX_SUCCESS);
  ASSERT_EQ(b.params()->CompareActiveChunk(chunk.get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 1);
  for (const char* id : {"3", "8", "11"})
  {
    double va = -1, vb = -2;
    a.params()->GetParameterNormalizedValue(id, &va);
    b.params()->GetParameterNormalizedValue(id, &vb);
    EXPECT_DOUBLE_EQ(va, vb) << id;
  }

  // Both now sound the same.
  const auto in = TestSignal(2, 128, 4);
  std::vector<std::vector<float>> outA, outB;
  for (int blk = 0; blk < 4; ++blk)
  {
    a.Render(in, outA);
    b.Render(in, outB);
  }
  EXPECT_EQ(outA, outB);
}

TEST_F(ModuleTest, RendersThroughTheRegisteredCallback)
{
  RegisterEffect();
  for (size_t c = 0; c < 2; ++c)
  {
    SimInstance instance(*effect, *effect->components[c], 48000.0);
    ASSERT_EQ(instance.channels(), static_cast<int>(c) + 1);
    const auto in = TestSignal(instance.channels(), 256, 7);
    std::vector<std::vector<float>> out;

    // Master bypass: the input passes untouched.
    ASSERT_EQ(instance.SetParam("MasterBypass", 1.0), AAX_SUCCESS);
    instance.Render(in, out);
    EXPECT_EQ(out, in);

    // Processing: +6 dB, settled.
    ASSERT_EQ(instance.SetParam("MasterBypass", 0.0), AAX_SUCCESS);
    ASSERT_EQ(instance.SetParam("8", (6.0 + 60.0) / 120.0), AAX_SUCCESS);
    for (int blk = 0; blk < 100; ++blk) instance.Render(in, out);
    const double g = std::exp(6.0 * 0.1151292546497);
    for (size_t ch = 0; ch < out.size(); ++ch)
      for (size_t i = 0; i < out[ch].size(); ++i)
        ASSERT_NEAR(out[ch][i], in[ch][i] * g, 1e-4) << c << " " << ch << " " << i;
  }
}

TEST_F(ModuleTest, EditorObjectKeepsItsInstanceAlive)
{
  RegisterEffect();
  auto instance = std::make_unique<SimInstance>(*effect, *effect->components[1], 48000.0);
  AAX_IEffectGUI* gui = effect->GuiProc()();
  ASSERT_NE(gui, nullptr);
  IACFUnknown* guiUnknown = static_cast<IACFUnknown*>(gui);
  void* p = nullptr;
  ASSERT_EQ(guiUnknown->QueryInterface(IID_AAX_IEffectGUI, &p), ACF_OK);
  EXPECT_EQ(p, static_cast<void*>(guiUnknown));
  ASSERT_EQ(gui->Initialize(instance->params()), AAX_SUCCESS);
  int32_t w = 0, h = 0;
  ASSERT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
  EXPECT_EQ(w, 264);
  EXPECT_EQ(h, 513);

  // The host releases the parameters object before the editor object: the
  // instance lives on until the editor object lets go of it.
  instance.reset();
  EXPECT_EQ(Lib().canUnloadNow(&host), ACF_FALSE);
  ASSERT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
  EXPECT_EQ(w, 264);
  guiUnknown->Release();
  EXPECT_EQ(Lib().canUnloadNow(&host), ACF_OK);
}

// Floating-point traps as some hosts run them: invalid operation, division
// by zero and overflow unmasked on the host's thread for the instance's
// whole life (creation, initialisation, rendering through the registered
// callback, release). With every stage on, on silence, on one silent side
// and on a sine that starts at 0, muted or not: no trap (one would end this
// program, FpTraps.h), the same output bits as with the traps masked, and
// after every render call the host's floating-point control state as it was.
namespace
{
enum class TrapSignal { Silence, OneSilentSide, SineFromZero };

std::vector<float> RenderUnderTraps(SimEffect& effect, TrapSignal signal, bool mute, bool traps)
{
  std::unique_ptr<fptraps::Unmasked> unmasked;
  if (traps) unmasked.reset(new fptraps::Unmasked);
  std::vector<float> result;
  SimInstance instance(effect, *effect.components[1], 48000.0);
  instance.transport.tempo = 120.0;
  // DC block, channels swapped, both polarities reversed, auto gain learning,
  // +9 dB, pan, a wider image, clip and limit (and mute).
  const std::pair<const char*, double> settings[] = {
    {"1", 1.0}, {"3", 1.0}, {"4", 1.0}, {"5", 1.0}, {"7", 1.0}, {"8", (9.0 + 60.0) / 120.0},
    {"10", 0.65}, {"11", 0.85}, {"12", 1.0}, {"13", 1.0}, {"2", mute ? 1.0 : 0.0}};
  for (const auto& [id, value] : settings) EXPECT_EQ(instance.SetParam(id, value), AAX_SUCCESS) << id;

  const int blocks[] = {512, 1, 3, 64, 100, 4};
  int pos = 0;
  for (int b = 0; pos < 6000; ++b)
  {
    const int n = std::min(blocks[b % 6], 6000 - pos);
    std::vector<std::vector<float>> in(2, std::vector<float>(static_cast<size_t>(n))), out;
    for (int i = 0; i < n; ++i)
    {
      const float sine = static_cast<float>(1.6 * std::sin(2.0 * M_PI * 440.0 * (pos + i) / 48000.0));
      in[0][static_cast<size_t>(i)] = signal == TrapSignal::Silence ? 0.0f : sine;
      in[1][static_cast<size_t>(i)] = signal == TrapSignal::SineFromZero ? -0.7f * sine : 0.0f;
    }
    if (b % 50 == 25)
    {
      EXPECT_EQ(instance.SetParam("7", 1.0), AAX_SUCCESS); // learning again
    }
    const fptraps::ControlState before = fptraps::CurrentControlState();
    instance.Render(in, out);
    const fptraps::ControlState after = fptraps::CurrentControlState();
    EXPECT_TRUE(after == before) << "block " << b << ": MXCSR " << std::hex << before.mxcsr << " -> " << after.mxcsr
                                 << ", x87 control " << before.x87Control << " -> " << after.x87Control;
    for (int i = 0; i < n; ++i)
      for (size_t ch = 0; ch < 2; ++ch) result.push_back(out[ch][static_cast<size_t>(i)]);
    pos += n;
  }
  return result;
}
} // namespace

TEST_F(ModuleTest, RendersWithFloatingPointTrapsUnmasked)
{
  RegisterEffect();
  for (const TrapSignal signal : {TrapSignal::Silence, TrapSignal::OneSilentSide, TrapSignal::SineFromZero})
  {
    for (const bool mute : {false, true})
    {
      SCOPED_TRACE(std::to_string(static_cast<int>(signal)) + (mute ? " muted" : ""));
      const std::vector<float> masked = RenderUnderTraps(*effect, signal, mute, false);
      const std::vector<float> unmasked = RenderUnderTraps(*effect, signal, mute, true);
      ASSERT_EQ(masked.size(), unmasked.size());
      for (size_t i = 0; i < masked.size(); ++i)
      {
        uint32_t a = 0, b = 0;
        std::memcpy(&a, &masked[i], sizeof(a));
        std::memcpy(&b, &unmasked[i], sizeof(b));
        if (std::isnan(masked[i]))
        {
          ASSERT_TRUE(std::isnan(unmasked[i])) << "sample " << i;
        }
        else
        {
          ASSERT_EQ(a, b) << "sample " << i << ": " << masked[i] << " against " << unmasked[i];
        }
      }
    }
  }
}
