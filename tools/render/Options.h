#pragma once
// Command line of ol_render.

#include <string>
#include <utility>
#include <vector>

namespace olrender {

struct Options
{
  std::string bundle;           // the .vst3 bundle folder
  std::string input;            // audio file; empty: the generated demo signal
  std::string output = "ol_render.wav";
  std::string editorPng;        // picture of the editor after rendering; empty: none
  std::vector<std::pair<std::string, std::string>> params; // parameter title, value text
  int blockSize = 512;
  int precision = 32;           // 32 or 64 bit processing
  double tempo = 120.0;         // host tempo in the process context
  double demoSeconds = 8.0;
  int demoRate = 48000;
  bool listParams = false;
  bool help = false;
};

// False with a message when the command line is not usable.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
std::string Usage(const char* program);

} // namespace olrender
