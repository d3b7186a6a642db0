/*
 * Holds the renderer's audio side. Files are read through libsndfile and split into per-channel
 * float vectors, and written back interleaved as 32-bit float WAV. MeasureLevels reports peak, RMS
 * and mean per channel. Renderer loads the bundle's module and creates an instance from factory
 * class 0, then resolves parameter names to set values. It pushes the audio through the instance
 * block by block, in 32- or 64-bit samples as the options ask. The expected order is Open,
 * SetParams, then Render, which does SetChannels, Start, the blocks and Stop.
 */
#include "Render.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace olrender {

// ---------------------------------------------------------------- files

bool ReadAudio(const std::string& path, Audio* audio, std::string* error)
{
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2)
  {
    sf_close(file);
    *error = path + " has " + std::to_string(info.channels) + " channels; the plug-in takes 1 or 2";
    return false;
  }
  // Channels are sized from the frames actually read, so a short read shortens the audio rather
  // than padding it with zeros.
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);

  audio->sampleRate = info.samplerate;
  audio->channels.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int ch = 0; ch < info.channels; ++ch)
      audio->channels[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
        interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(ch)];
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio, std::string* error)
{
  SF_INFO info = {};
  info.samplerate = audio.sampleRate;
  info.channels = static_cast<int>(audio.channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
  {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const size_t frames = audio.Frames();
  std::vector<float> interleaved(frames * audio.channels.size());
  for (size_t i = 0; i < frames; ++i)
    for (size_t ch = 0; ch < audio.channels.size(); ++ch)
      interleaved[i * audio.channels.size() + ch] = audio.channels[ch][i];
  const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
  // The close result is checked as well, since sf_close can fail after all frames were handed
  // over.
  const int closed = sf_close(file);
  if (written != static_cast<sf_count_t>(frames) || closed != 0)
  {
    *error = "writing " + path + " failed";
    return false;
  }
  return true;
}

std::vector<Levels> MeasureLevels(const Audio& audio)
{
  std::vector<Levels> levels;
  for (const auto& ch : audio.channels)
  {
    double peak = 0.0, sumSq = 0.0, sum = 0.0;
    for (float s : ch)
    {
      peak = std::max(peak, static_cast<double>(std::fabs(s)));
      sumSq += static_cast<double>(s) * s;
      sum += s;
    }
    // An empty channel divides by 1, which gives mean 0 and RMS of 0, so -inf dB instead of NaN.
    // For a sine of amplitude 1 the fields are peak 0 dB, RMS about -3.01 dB (1/sqrt 2) and mean
    // near 0. Silence gives -inf for both levels.
    const double n = ch.empty() ? 1.0 : static_cast<double>(ch.size());
    auto db = [](double x) { return x > 0.0 ? 20.0 * std::log10(x) : -INFINITY; };
    levels.push_back({db(peak), db(std::sqrt(sumSq / n)), sum / n});
  }
  return levels;
}

// ---------------------------------------------------------------- renderer

std::unique_ptr<Renderer> Renderer::Open(const std::string& bundle, std::string* error)
{
  std::unique_ptr<Renderer> r(new Renderer());
  r->mModule = olhost::Module::Load(bundle, error);
  if (!r->mModule) return nullptr;
  IPluginFactory* factory = r->mModule->GetFactory();
  // The factory reference from GetFactory is released once the instance exists. On any failure the
  // error text is left as Load or Create set it.
  r->mPlugin = olhost::PluginInstance::Create(factory, 0, error, "ol_render");
  factory->release();
  if (!r->mPlugin) return nullptr;
  return r;
}

Renderer::~Renderer()
{
  mPlugin.reset(); // before the module goes
}

namespace {
std::string Lower(std::string s)
{
  // The cast to unsigned char keeps tolower defined for bytes above 127. Folding is per byte, so
  // only ASCII letters change case.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
} // namespace

std::string Renderer::ParamList() const
{
  std::ostringstream out;
  for (int i = 0; i < mPlugin->ParamCount(); ++i)
  {
    const ParameterInfo info = mPlugin->ParamInfo(i);
    out << "  \"" << olhost::ToUtf8(info.title) << "\" = " << mPlugin->ValueText(info.id, mPlugin->Normalized(info.id));
    const std::string units = olhost::ToUtf8(info.units);
    if (!units.empty()) out << " " << units;
    out << "\n";
  }
  return out.str();
}

bool Renderer::SetParams(const std::vector<std::pair<std::string, std::string>>& params, std::string* error)
{
  for (const auto& [name, value] : params)
  {
    // The exact title, else the title in any case.
    ParamID id = 0;
    // The exact title is tried first, and the case-blind scan runs only when that fails. In the
    // scan the lowest index wins. Parameters are set in command-line order, so a name given twice
    // ends with its last value. Processing stops at the first bad pair, and earlier pairs stay
    // set.
    bool found = mPlugin->FindParam(name, &id);
    for (int i = 0; !found && i < mPlugin->ParamCount(); ++i)
    {
      const ParameterInfo info = mPlugin->ParamInfo(i);
      if (Lower(olhost::ToUtf8(info.title)) == Lower(name))
      {
        id = info.id;
        found = true;
      }
    }
    if (!found)
    {
      *error = "no parameter \"" + name + "\"; the plug-in has:\n" + ParamList();
      return false;
    }
    ParamValue normalized = 0.0;
    // The text is turned into a normalized value by the instance itself, so VALUE uses the
    // plug-in's own display format.
    if (!mPlugin->TextToValue(id, value, &normalized))
    {
      *error = "\"" + value + "\" is no value of \"" + name + "\"";
      return false;
    }
    mPlugin->SetParam(id, normalized);
  }
  return true;
}

template <class T> void Renderer::RenderBlocks(const Audio& in, Audio* out, const Options& options)
{
  const int channels = static_cast<int>(in.channels.size());
  const size_t frames = in.Frames();
  const int block = options.blockSize;
  olhost::AudioBuffers<T> inBuf(channels, block), outBuf(channels, block);

  ProcessContext context = {};
  context.sampleRate = in.sampleRate;
  context.tempo = options.tempo;
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid | ProcessContext::kPlaying;
  olhost::ProcessOptions processOptions;
  processOptions.context = &context;

  out->sampleRate = in.sampleRate;
  out->channels.assign(static_cast<size_t>(channels), std::vector<float>(frames));
  for (size_t pos = 0; pos < frames; pos += static_cast<size_t>(block))
  {
    // Only the last block can be short: 1000 frames at block 512 gives 512 frames at pos 0 and 488
    // at pos 512. The buffers stay at block size and only the first n samples of each are used.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - pos));
    for (int ch = 0; ch < channels; ++ch)
      for (int i = 0; i < n; ++i)
        inBuf.data[static_cast<size_t>(ch)][static_cast<size_t>(i)] = in.channels[static_cast<size_t>(ch)][pos + static_cast<size_t>(i)];
    // The project time advances with the block start, so the instance sees a playing transport
    // moving in step with the audio.
    context.projectTimeSamples = static_cast<TSamples>(pos);
    mPlugin->Process(inBuf.Ptrs(), outBuf.Ptrs(), n, processOptions);
    for (int ch = 0; ch < channels; ++ch)
      for (int i = 0; i < n; ++i)
        out->channels[static_cast<size_t>(ch)][pos + static_cast<size_t>(i)] =
          static_cast<float>(outBuf.data[static_cast<size_t>(ch)][static_cast<size_t>(i)]);
  }
}

bool Renderer::Render(const Audio& in, Audio* out, const Options& options, std::string* error)
{
  const int channels = static_cast<int>(in.channels.size());
  if (!mPlugin->SetChannels(channels))
  {
    *error = "the plug-in refuses " + std::to_string(channels) + " channels";
    return false;
  }
  // The block size given to Start is the largest block RenderBlocks ever passes, and SetChannels
  // must succeed before Start.
  const int sampleSize = options.precision == 64 ? kSample64 : kSample32;
  if (!mPlugin->Start(in.sampleRate, options.blockSize, sampleSize))
  {
    *error = "the plug-in refuses the processing set-up";
    return false;
  }
  if (sampleSize == kSample64)
    RenderBlocks<double>(in, out, options);
  else
    RenderBlocks<float>(in, out, options);
  mPlugin->Stop();
  return true;
}

} // namespace olrender
