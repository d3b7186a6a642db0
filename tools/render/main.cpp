// ol_render: renders audio through the OrvaneLumetrim VST3 bundle.
//
//   ol_render                                     the demo signal, default settings
//   ol_render --param "DC Block=on" --param "Auto Gain On/Off=on" --param "Limit=on" -o demo.wav
//   ol_render input.wav -p "Gain Level=-3" -p "Stereo Width=150" -o output.wav
//   ol_render -p "DC Block=on" -o demo.wav --editor-png editor.png

#include "DemoSignal.h"
#include "EditorPicture.h"
#include "Options.h"
#include "Render.h"

#include <cstdio>

using namespace olrender;

namespace {

void PrintLevels(const char* what, const Audio& audio)
{
  static const char* names[] = {"L", "R"};
  const auto levels = MeasureLevels(audio);
  for (size_t ch = 0; ch < levels.size(); ++ch)
  {
    const char* name = levels.size() == 1 ? "M" : names[ch];
    std::printf("%-6s %s: peak %7.2f dBFS   RMS %7.2f dBFS   DC %+.4f\n", what, name, levels[ch].peakDb,
                levels[ch].rmsDb, levels[ch].mean);
  }
}

int Fail(const std::string& message)
{
  std::fprintf(stderr, "ol_render: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  options.bundle = OL_RENDER_DEFAULT_BUNDLE;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(error + "\n" + Usage(argv[0]));
  if (options.help)
  {
    std::printf("%s", Usage(argv[0]).c_str());
    return 0;
  }

  // 1. The plug-in, from the bundle.
  auto renderer = Renderer::Open(options.bundle, &error);
  if (!renderer) return Fail(error);
  if (options.listParams)
  {
    std::printf("%s", renderer->ParamList().c_str());
    return 0;
  }

  // 2. The input.
  Audio input;
  if (options.input.empty())
  {
    input.sampleRate = options.demoRate;
    input.channels = MakeDemoSignal(options.demoRate, options.demoSeconds);
    std::printf("input: demo signal, %.1f s stereo at %d Hz\n", options.demoSeconds, options.demoRate);
  }
  else
  {
    if (!ReadAudio(options.input, &input, &error)) return Fail(error);
    std::printf("input: %s, %.2f s, %zu channel(s) at %d Hz\n", options.input.c_str(),
                static_cast<double>(input.Frames()) / input.sampleRate, input.channels.size(), input.sampleRate);
  }

  // 3. Parameters, then the audio through the plug-in.
  if (!renderer->SetParams(options.params, &error)) return Fail(error);
  Audio output;
  if (!renderer->Render(input, &output, options, &error)) return Fail(error);
  if (!WriteWav(options.output, output, &error)) return Fail(error);

  std::printf("plug-in: %s, %d-bit processing, blocks of %d, tempo %.1f\n", options.bundle.c_str(),
              options.precision, options.blockSize, options.tempo);
  std::printf("settings after rendering:\n%s", renderer->ParamList().c_str());
  PrintLevels("input", input);
  PrintLevels("output", output);
  std::printf("wrote %s\n", options.output.c_str());

  // 4. The editor of the same instance, showing the levels it just measured;
  //    the plug-in is released when `renderer` goes.
  if (!options.editorPng.empty())
  {
    std::string server;
    if (!WriteEditorPicture(renderer->Plugin(), options.editorPng, &server, &error)) return Fail(error);
    std::printf("wrote %s (the editor after rendering, drawn on %s)\n", options.editorPng.c_str(), server.c_str());
  }
  return 0;
}
