// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a
// JUCE-based host (pluginval, many DAWs) does, and checks that it scans,
// instantiates, processes audio in both precisions with parameter changes
// from the host, and round-trips its saved state.
//
//   juce_host_check <path/to/OrvaneLumetrim.vst3>
//
// Prints what the host sees and one line per check; exits non-zero when any
// check fails.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
// Blocks before a measurement starts: the gain, pan and width smoothers
// restart from zero on the first block and settle within a few blocks.
constexpr int kSettleBlocks = 24;
constexpr int kPhaseBlocks = 94; // about one second at 48 kHz
// Largest accepted distance from the expected output: well above 32-bit
// rounding and the float steps of the host's normalized values (about 2e-7
// here), far below any audible mistake or the -60 dB gain of one case.
constexpr double kTolerance = 1e-5;

// The identity a host must see, written out here rather than taken from the
// plug-in's own headers (which a wrong build would share).
constexpr const char* kName = "OrvaneLumetrim";
constexpr const char* kVendor = "Orvane";
constexpr const char* kVersion = "1.2.1";
// The class ID as VST 3 writes it, four 32-bit words; in memory (the Linux
// byte order) the 16 bytes F2 AE E7 0D 00 DE 4F 4E "OrvnOrLm".
constexpr juce::uint32 kClassId[4] = {0xF2AEE70D, 0x00DE4F4E, 0x4F72766E, 0x4F724C6D};

// JUCE identifies a VST 3 class by a hash of its class ID: of the four
// words (uniqueId) and, for older saved sessions, of the 16 bytes taken as
// chars (deprecatedUid).
int juceUniqueId()
{
  juce::uint32 h = 0;
  for (juce::uint32 w : kClassId)
    h = h * 31 + w;
  return static_cast<int>(h);
}
int juceDeprecatedUid()
{
  juce::uint32 h = 0;
  for (juce::uint32 w : kClassId)
    for (int shift = 24; shift >= 0; shift -= 8)
      h = h * 31 + static_cast<juce::uint32>(static_cast<char>((w >> shift) & 0xFF));
  return static_cast<int>(h);
}

int gFailures = 0;
int gPasses = 0;

// Prints JUCE's log lines among the checks and counts the assertions that
// JUCE's hosting code raises on what the plug-in does.
class HostLog : public juce::Logger
{
public:
  int assertions = 0;

protected:
  void logMessage(const juce::String& message) override
  {
    std::printf("  juce: %s\n", message.toRawUTF8());
    if (message.startsWith("JUCE Assertion failure"))
      ++assertions;
  }
};

void check(bool ok, const juce::String& what)
{
  std::printf("%s %s\n", ok ? "  ok  " : "  FAIL", what.toRawUTF8());
  std::fflush(stdout);
  if (ok)
    ++gPasses;
  else
    ++gFailures;
}

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

juce::AudioProcessorParameter* findParam(juce::AudioPluginInstance& plug, const juce::String& name)
{
  for (auto* p : plug.getParameters())
    if (p->getName(256) == name)
      return p;
  return nullptr;
}

// Sets a parameter the way a host automates it: the edit controller hears it
// at once and the processor in the next block's parameter queue.
bool setParam(juce::AudioPluginInstance& plug, const juce::String& name, float value)
{
  auto* p = findParam(plug, name);
  if (p == nullptr)
  {
    check(false, "parameter \"" + name + "\" exists");
    return false;
  }
  p->setValue(value);
  return true;
}

void resetParamsToDefaults(juce::AudioPluginInstance& plug)
{
  for (auto* p : plug.getParameters())
    if (p->getValue() != p->getDefaultValue())
      p->setValue(p->getDefaultValue());
}

// out[c] = m[c][0] * inL + m[c][1] * inR; mono uses m[0][0] only.
struct Matrix
{
  double m[2][2];
};
constexpr Matrix kIdentity{{{1.0, 0.0}, {0.0, 1.0}}};

struct Setting
{
  const char* param;
  float normalized;
};

struct ProcessCase
{
  const char* what;
  int channels;
  std::vector<Setting> settings;
  Matrix expect;
};

// Two different tones so that swaps, copies and mixes of the sides show.
double testSignal(int channel, long frame)
{
  const double t = static_cast<double>(frame) / kSampleRate;
  if (channel == 0)
    return 0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * t);
  return 0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * t + 0.3);
}

// Streams the test signal through the plug-in in host-sized blocks and
// measures how far the output is from the expected mix of the inputs.
template <typename T>
class Streamer
{
public:
  Streamer(juce::AudioPluginInstance& plug, int channels)
      : mPlug(plug), mChannels(channels), mBuffer(channels, kBlock)
  {
  }

  struct Result
  {
    double maxError = 0.0;
    double maxOut = 0.0;
    bool finite = true;
  };

  // Runs nBlocks blocks; blocks from index `measureFrom` on are compared.
  Result run(int nBlocks, int measureFrom, const Matrix& expect)
  {
    Result r;
    for (int b = 0; b < nBlocks; ++b)
    {
      for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < kBlock; ++i)
          mBuffer.setSample(c, i, static_cast<T>(testSignal(c, mFrame + i)));
      juce::MidiBuffer midi;
      mPlug.processBlock(mBuffer, midi);
      for (int c = 0; c < mChannels; ++c)
      {
        for (int i = 0; i < kBlock; ++i)
        {
          const double out = static_cast<double>(mBuffer.getSample(c, i));
          if (!std::isfinite(out))
          {
            r.finite = false;
            continue;
          }
          if (b < measureFrom)
            continue;
          double want;
          if (mChannels == 1)
            want = expect.m[0][0] * static_cast<double>(static_cast<T>(testSignal(0, mFrame + i)));
          else
            want = expect.m[c][0] * static_cast<double>(static_cast<T>(testSignal(0, mFrame + i)))
                   + expect.m[c][1] * static_cast<double>(static_cast<T>(testSignal(1, mFrame + i)));
          r.maxError = std::max(r.maxError, std::abs(out - want));
          r.maxOut = std::max(r.maxOut, std::abs(out));
        }
      }
      mFrame += kBlock;
    }
    return r;
  }

private:
  juce::AudioPluginInstance& mPlug;
  int mChannels;
  juce::AudioBuffer<T> mBuffer;
  long mFrame = 0;
};

juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
  juce::AudioProcessor::BusesLayout l;
  l.inputBuses.add(in);
  l.outputBuses.add(out);
  return l;
}

bool prepare(juce::AudioPluginInstance& plug, int channels, bool doublePrecision)
{
  plug.releaseResources();
  const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
  if (!plug.setBusesLayout(layoutOf(set, set)))
    return false;
  plug.setProcessingPrecision(doublePrecision ? juce::AudioProcessor::doublePrecision
                                              : juce::AudioProcessor::singlePrecision);
  plug.prepareToPlay(kSampleRate, kBlock);
  return true;
}

std::unique_ptr<juce::AudioPluginInstance> instantiate(juce::VST3PluginFormat& format,
                                                       const juce::PluginDescription& desc)
{
  juce::String error;
  auto plug = format.createInstanceFromDescription(desc, kSampleRate, kBlock, error);
  check(plug != nullptr, "instantiate" + (error.isEmpty() ? juce::String() : " (" + error + ")"));
  return plug;
}

//------------------------------------------------------------------------------

void printAndCheckIdentity(const juce::PluginDescription& d)
{
  std::printf("plug-in: name \"%s\", maker \"%s\", version \"%s\", category \"%s\", format %s,\n"
              "         %d in / %d out, instrument %d, id %08x\n",
              d.name.toRawUTF8(), d.manufacturerName.toRawUTF8(), d.version.toRawUTF8(),
              d.category.toRawUTF8(), d.pluginFormatName.toRawUTF8(), d.numInputChannels,
              d.numOutputChannels, d.isInstrument ? 1 : 0, static_cast<unsigned>(d.uniqueId));
  check(d.name == kName, juce::String("class name is \"") + kName + "\"");
  check(d.manufacturerName == kVendor, juce::String("vendor is \"") + kVendor + "\"");
  check(d.version == kVersion, juce::String("version is \"") + kVersion + "\"");
  check(d.uniqueId == juceUniqueId() && d.deprecatedUid == juceDeprecatedUid(),
        "class ID is F2AEE70D 00DE4F4E 4F72766E 4F724C6D");
  check(!d.isInstrument, "not an instrument");
  check(d.numInputChannels == 2 && d.numOutputChannels == 2, "stereo in and out by default");
}

void printAndCheckBuses(juce::AudioPluginInstance& plug)
{
  for (int dir = 0; dir < 2; ++dir)
  {
    const bool isInput = dir == 0;
    for (int i = 0; i < plug.getBusCount(isInput); ++i)
    {
      auto* bus = plug.getBus(isInput, i);
      std::printf("%s bus %d: \"%s\", %s, %s\n", isInput ? "input " : "output", i,
                  bus->getName().toRawUTF8(), bus->getCurrentLayout().getDescription().toRawUTF8(),
                  bus->isEnabled() ? "enabled" : "disabled");
    }
  }
  check(plug.getBusCount(true) == 1 && plug.getBusCount(false) == 1, "one input and one output bus");
  if (plug.getBusCount(true) >= 1)
    check(plug.getBus(true, 0)->getName() == "Main Input", "input bus is \"Main Input\"");
  if (plug.getBusCount(false) >= 1)
    check(plug.getBus(false, 0)->getName() == "Output", "output bus is \"Output\"");

  using CS = juce::AudioChannelSet;
  struct LayoutCase
  {
    const char* what;
    CS in, out;
    bool supported;
  } const layouts[] = {
      {"stereo -> stereo", CS::stereo(), CS::stereo(), true},
      {"mono -> mono", CS::mono(), CS::mono(), true},
      {"mono -> stereo", CS::mono(), CS::stereo(), false},
      {"stereo -> mono", CS::stereo(), CS::mono(), false},
      {"LCR -> LCR", CS::createLCR(), CS::createLCR(), false},
      {"5.1 -> 5.1", CS::create5point1(), CS::create5point1(), false},
  };
  for (const auto& l : layouts)
  {
    const bool got = plug.checkBusesLayoutSupported(layoutOf(l.in, l.out));
    check(got == l.supported, juce::String("layout ") + l.what + (l.supported ? " accepted" : " refused"));
  }
}

// The host-visible parameters, in the order the host lists them.
struct ExpectedParam
{
  const char* name;
  const char* label;
};
const ExpectedParam kExpectedParams[] = {
    {"Preset", ""},           {"Bypass", ""},          {"DC Block", ""},
    {"Mute", ""},             {"Channel Selector", ""}, {"Phase Rev. L", ""},
    {"Phase Rev. R", ""},     {"Auto Gain Mode", ""},   {"Auto Gain On/Off", ""},
    {"Gain Level", "dB"},     {"Auto Gain Level", "dB"}, {"Pan", ""},
    {"Stereo Width", "%"},    {"Clip", ""},             {"Limit", ""},
};

void printAndCheckParameters(juce::AudioPluginInstance& plug)
{
  const auto& params = plug.getParameters();
  std::printf("%d parameters:\n", params.size());
  for (auto* p : params)
  {
    std::printf("  %2d \"%s\" label \"%s\" default %.4f (\"%s\") steps %d%s%s%s\n", p->getParameterIndex(),
                p->getName(256).toRawUTF8(), p->getLabel().toRawUTF8(), p->getDefaultValue(),
                p->getText(p->getDefaultValue(), 256).toRawUTF8(), p->getNumSteps(),
                p->isDiscrete() ? " discrete" : "", p->isAutomatable() ? " automatable" : "",
                p == plug.getBypassParameter() ? " bypass" : "");
  }

  const int nExpected = static_cast<int>(std::size(kExpectedParams));
  check(params.size() == nExpected, "host sees " + juce::String(nExpected) + " parameters");
  for (int i = 0; i < std::min(nExpected, params.size()); ++i)
  {
    const auto& e = kExpectedParams[i];
    check(params[i]->getName(256) == e.name && params[i]->getLabel() == e.label,
          juce::String("parameter ") + juce::String(i) + " is \"" + e.name + "\" [" + e.label + "]");
  }
  std::printf("%d program(s):", plug.getNumPrograms());
  for (int i = 0; i < plug.getNumPrograms(); ++i)
    std::printf(" \"%s\"", plug.getProgramName(i).toRawUTF8());
  std::printf("\n");
  check(plug.getNumPrograms() == 1 && plug.getProgramName(0) == "-", "host lists the one program \"-\"");

  auto* bypass = plug.getBypassParameter();
  check(bypass != nullptr && bypass->getName(256) == "Bypass", "host finds the bypass parameter \"Bypass\"");

  // Value texts the host shows, and text typed into the host read back.
  struct TextCase
  {
    const char* param;
    float normalized;
    const char* text;
  } const texts[] = {
      {"Channel Selector", 0.0f, "LR"},       {"Channel Selector", 1.0f / 3.0f, "L"},
      {"Channel Selector", 2.0f / 3.0f, "R"}, {"Channel Selector", 1.0f, "RL"},
      {"Mute", 0.0f, "off"},                   {"Mute", 1.0f, "on"},
      {"Auto Gain Mode", 1.0f, "RMS"},         {"Gain Level", 0.55f, "6.0"},
      {"Pan", 0.25f, "-50"},                   {"Stereo Width", 0.75f, "150"},
  };
  for (const auto& t : texts)
  {
    auto* p = findParam(plug, t.param);
    if (p == nullptr)
      continue;
    const auto shown = p->getText(t.normalized, 256);
    check(shown == t.text, juce::String(t.param) + " at " + juce::String(t.normalized, 4) + " shows \"" +
                               t.text + "\" (got \"" + shown + "\")");
    const float back = p->getValueForText(t.text);
    check(std::abs(back - t.normalized) < 1e-4f, juce::String(t.param) + " reads \"" + t.text + "\" as " +
                                                     juce::String(t.normalized, 4) + " (got " +
                                                     juce::String(back, 4) + ")");
  }
}

//------------------------------------------------------------------------------

template <typename T>
void runProcessCase(juce::AudioPluginInstance& plug, const ProcessCase& pc, bool doublePrecision)
{
  const juce::String tag = juce::String(pc.what) + (pc.channels == 1 ? " [mono, " : " [stereo, ") +
                           (doublePrecision ? "64-bit]" : "32-bit]");
  resetParamsToDefaults(plug);
  if (!prepare(plug, pc.channels, doublePrecision))
  {
    check(false, tag + ": host could not set the bus layout");
    return;
  }
  Streamer<T> s(plug, pc.channels);

  // Defaults first: the plug-in must pass the signal unchanged.
  const auto before = s.run(kPhaseBlocks, kSettleBlocks, kIdentity);
  // Then the change, automated from the host mid-stream.
  bool ok = true;
  for (const auto& st : pc.settings)
    ok = setParam(plug, st.param, st.normalized) && ok;
  const auto after = s.run(kPhaseBlocks, kSettleBlocks, pc.expect);
  plug.releaseResources();

  check(before.finite && after.finite, tag + ": output is finite");
  check(before.maxError < kTolerance, tag + ": defaults pass the signal unchanged (max error " +
                                   juce::String(before.maxError, 8) + ")");
  check(ok && after.maxError < kTolerance, tag + ": output as expected after the change (max error " +
                                        juce::String(after.maxError, 8) + ", peak " +
                                        juce::String(after.maxOut, 4) + ")");
}

void checkProcessing(juce::AudioPluginInstance& plug)
{
  const double g6 = dbToGain(6.0);
  const std::vector<ProcessCase> cases = {
      {"Gain Level +6 dB", 2, {{"Gain Level", 0.55f}}, {{{g6, 0.0}, {0.0, g6}}}},
      {"Gain Level -60 dB", 2, {{"Gain Level", 0.0f}}, {{{1e-3, 0.0}, {0.0, 1e-3}}}},
      {"Mute", 2, {{"Mute", 1.0f}}, {{{0.0, 0.0}, {0.0, 0.0}}}},
      {"Phase Rev. L", 2, {{"Phase Rev. L", 1.0f}}, {{{-1.0, 0.0}, {0.0, 1.0}}}},
      {"Channel Selector RL", 2, {{"Channel Selector", 1.0f}}, {{{0.0, 1.0}, {1.0, 0.0}}}},
      {"Channel Selector L", 2, {{"Channel Selector", 1.0f / 3.0f}}, {{{1.0, 0.0}, {1.0, 0.0}}}},
      {"Pan +50", 2, {{"Pan", 0.75f}}, {{{0.5, 0.0}, {0.0, 1.5}}}},
      {"Stereo Width 0 %", 2, {{"Stereo Width", 0.0f}}, {{{0.5, 0.5}, {0.5, 0.5}}}},
      {"Bypass with Gain Level +6 dB", 2, {{"Gain Level", 0.55f}, {"Bypass", 1.0f}}, kIdentity},
      {"Gain Level +6 dB", 1, {{"Gain Level", 0.55f}}, {{{g6, 0.0}, {0.0, 0.0}}}},
      {"Mute", 1, {{"Mute", 1.0f}}, {{{0.0, 0.0}, {0.0, 0.0}}}},
      {"Pan +50", 1, {{"Pan", 0.75f}}, {{{0.5, 0.0}, {0.0, 0.0}}}},
  };

  const bool has64 = plug.supportsDoublePrecisionProcessing();
  std::printf("64-bit processing: %s\n", has64 ? "supported" : "not supported");
  check(has64, "offers 64-bit processing");
  for (const auto& pc : cases)
  {
    runProcessCase<float>(plug, pc, false);
    if (has64)
      runProcessCase<double>(plug, pc, true);
  }
}

//------------------------------------------------------------------------------

struct Snapshot
{
  juce::String name;
  float value;
};

// Saved state as a host keeps it in a session: restored into the same
// instance after a change and into a fresh instance, with the parameters the
// host shows and the sound both back to the saved ones.
void checkState(juce::VST3PluginFormat& format, const juce::PluginDescription& desc,
                juce::AudioPluginInstance& plug)
{
  const double g6 = dbToGain(6.0), gm6 = dbToGain(-6.0);
  const std::vector<Setting> saved = {
      {"Gain Level", 0.55f}, {"Pan", 0.25f}, {"Phase Rev. R", 1.0f}, {"Stereo Width", 0.75f}};
  const std::vector<Setting> changed = {
      {"Gain Level", 0.45f}, {"Pan", 0.5f}, {"Phase Rev. R", 0.0f}, {"Stereo Width", 0.5f}};
  // Before the width stage L = a inL and R = b inR (gain g, pan -50 scales L by
  // 1.5 and R by 0.5, R reversed). Width 150 % scales mid (L + R) / 2 by
  // k = 100/150 and side (L - R) / 2 by w = 1.5; L = mid + side, R = mid - side.
  const double k = 100.0 / 150.0, w = 150.0 / 100.0;
  const double a = 1.5 * g6, b = -0.5 * g6;
  const Matrix savedMix{{{0.5 * a * (k + w), 0.5 * b * (k - w)}, {0.5 * a * (k - w), 0.5 * b * (k + w)}}};
  const Matrix changedMix{{{gm6, 0.0}, {0.0, gm6}}};

  resetParamsToDefaults(plug);
  prepare(plug, 2, false);
  for (const auto& st : saved)
    setParam(plug, st.param, st.normalized);
  Streamer<float> s(plug, 2);
  auto r = s.run(kPhaseBlocks, kSettleBlocks, savedMix);
  check(r.finite && r.maxError < kTolerance, "state: saved settings sound as expected (max error " +
                                           juce::String(r.maxError, 8) + ")");
  plug.releaseResources();

  juce::MemoryBlock state;
  plug.getStateInformation(state);
  std::printf("state: %d bytes as the host stores it\n", static_cast<int>(state.getSize()));
  check(state.getSize() > 0, "state: host gets a non-empty state");

  prepare(plug, 2, false);
  for (const auto& st : changed)
    setParam(plug, st.param, st.normalized);
  r = s.run(kPhaseBlocks, kSettleBlocks, changedMix);
  check(r.finite && r.maxError < kTolerance, "state: changed settings take effect (max error " +
                                           juce::String(r.maxError, 8) + ")");
  plug.releaseResources();

  auto verify = [&](juce::AudioPluginInstance& target, const juce::String& where) {
    for (const auto& st : saved)
    {
      auto* p = findParam(target, st.param);
      const float v = p != nullptr ? p->getValue() : -1.0f;
      check(std::abs(v - st.normalized) < 1e-5f, "state " + where + ": \"" + st.param + "\" back at " +
                                                     juce::String(st.normalized, 4) + " (got " +
                                                     juce::String(v, 4) + ")");
    }
    prepare(target, 2, false);
    Streamer<float> t(target, 2);
    const auto rr = t.run(kPhaseBlocks, kSettleBlocks, savedMix);
    check(rr.finite && rr.maxError < kTolerance, "state " + where + ": sound is back to the saved settings (max error " +
                                               juce::String(rr.maxError, 8) + ")");
    target.releaseResources();
    juce::MemoryBlock again;
    target.getStateInformation(again);
    check(again == state, "state " + where + ": saving again gives the same state");
  };

  plug.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
  verify(plug, "restored in place");

  if (auto fresh = instantiate(format, desc))
  {
    fresh->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    verify(*fresh, "restored in a new instance");
  }
}

int run(const juce::String& bundlePath)
{
  juce::VST3PluginFormat format;
  const juce::File bundle(bundlePath);
  std::printf("host: %s VST3 hosting\nbundle: %s\n", juce::SystemStats::getJUCEVersion().toRawUTF8(),
              bundle.getFullPathName().toRawUTF8());
  check(bundle.isDirectory(), "bundle folder exists");
  check(format.fileMightContainThisPluginType(bundle.getFullPathName()), "host accepts the bundle as VST3");

  juce::OwnedArray<juce::PluginDescription> types;
  format.findAllTypesForFile(types, bundle.getFullPathName());
  check(types.size() == 1, "scan finds one class (found " + juce::String(types.size()) + ")");
  if (types.isEmpty())
    return 1;
  printAndCheckIdentity(*types[0]);

  auto plug = instantiate(format, *types[0]);
  if (plug == nullptr)
    return 1;
  std::printf("latency: %d samples, tail %.3f s\n", plug->getLatencySamples(), plug->getTailLengthSeconds());
  check(plug->getLatencySamples() == 0, "no latency");
  printAndCheckBuses(*plug);
  printAndCheckParameters(*plug);
  checkProcessing(*plug);
  checkState(format, *types[0], *plug);
  plug.reset();
  return 0;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <bundle.vst3>\n", argv[0]);
    return 2;
  }
  int rc;
  HostLog log;
  juce::Logger::setCurrentLogger(&log);
  {
    juce::ScopedJuceInitialiser_GUI juce;
    // JUCE wants absolute paths; a relative one is taken from the working folder.
    rc = run(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1])).getFullPathName());
  }
  juce::Logger::setCurrentLogger(nullptr);
  check(log.assertions == 0, "JUCE's hosting code raised no assertion (raised " + juce::String(log.assertions) + ")");
  std::printf("%d passed, %d failed\n", gPasses, gFailures);
  return (rc != 0 || gFailures != 0) ? 1 : 0;
}
