#pragma once
// Rendering through the bundle: audio files in and out (libsndfile), the
// plug-in loaded by the test host, and level measurement.

#include "Options.h"
#include "TestHost.h"

#include <memory>
#include <string>
#include <vector>

namespace olrender {

struct Audio
{
  int sampleRate = 48000;
  std::vector<std::vector<float>> channels;
  size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

bool ReadAudio(const std::string& path, Audio* audio, std::string* error);
// 32-bit float WAV, so that levels above full scale survive.
bool WriteWav(const std::string& path, const Audio& audio, std::string* error);

struct Levels
{
  double peakDb;
  double rmsDb;
  double mean; // the DC part
};
std::vector<Levels> MeasureLevels(const Audio& audio);

// One loaded bundle with one plug-in instance. The instance stays open after
// Render, so that further steps can use it (its state, its editor).
class Renderer
{
public:
  static std::unique_ptr<Renderer> Open(const std::string& bundle, std::string* error);
  ~Renderer();

  olhost::PluginInstance& Plugin() { return *mPlugin; }

  // Sets each parameter by its title from its value text (as the plug-in
  // shows values). They reach the plug-in with the first block.
  bool SetParams(const std::vector<std::pair<std::string, std::string>>& params, std::string* error);
  std::string ParamList() const;

  bool Render(const Audio& in, Audio* out, const Options& options, std::string* error);

private:
  Renderer() = default;
  template <class T> void RenderBlocks(const Audio& in, Audio* out, const Options& options);

  std::unique_ptr<olhost::Module> mModule;
  std::unique_ptr<olhost::PluginInstance> mPlugin;
};

} // namespace olrender
