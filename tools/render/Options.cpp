/*
 * Parses ol_render's command line in one pass over argv into an Options that starts with the
 * header's defaults. Each option that takes a value consumes the next argument through need, and
 * numbers must parse in full before their range is checked. Repeating an option overwrites the
 * earlier value, except --param, which accumulates in order. -h only sets a flag: parsing goes on,
 * so a later bad argument still fails. On failure a numeric field may already hold the rejected
 * number.
 */
#include "Options.h"

#include <cstdlib>
#include <cstring>

namespace olrender {

namespace {
// strtol skips leading whitespace, so " 12" is accepted, but "12x" (leftover characters) and ""
// (nothing read) are rejected.
bool ToInt(const char* s, int* out)
{
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!end || *end || end == s) return false;
  *out = static_cast<int>(v);
  return true;
}

// strtod also accepts forms such as "1e3" or "inf". The range checks at each call site decide what
// is finally allowed.
bool ToDouble(const char* s, double* out)
{
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (!end || *end || end == s) return false;
  *out = v;
  return true;
}
} // namespace

std::string Usage(const char* program)
{
  return std::string("usage: ") + program +
         " [options] [INPUT]\n"
         "Renders INPUT (any file libsndfile reads, mono or stereo) through the OrvaneLumetrim\n"
         "VST3 bundle and writes a 32-bit float WAV. Without INPUT a generated demo signal is used:\n"
         "a few seconds of stereo music with a DC offset and a jump in level.\n"
         "\n"
         "  -o, --output FILE        output WAV (default ol_render.wav)\n"
         "  -p, --param NAME=VALUE   set a parameter by its name, VALUE as the plug-in shows it\n"
         "                           (e.g. \"Gain Level=6\", \"Limit=on\", \"Channel Selector=RL\"); repeatable\n"
         "  -b, --block N            block size (default 512)\n"
         "      --precision 32|64    sample size of processing (default 32)\n"
         "      --tempo BPM          host tempo (default 120)\n"
         "      --seconds S          length of the demo signal (default 8)\n"
         "      --rate HZ            sample rate of the demo signal (default 48000)\n"
         "      --editor-png FILE    after rendering, open the plug-in's editor in an X11 window and\n"
         "                           write its picture (meters and readouts of the rendered audio) as\n"
         "                           PNG; uses DISPLAY, or a private Xvfb when DISPLAY is not set\n"
         "      --bundle PATH        the .vst3 bundle (default: the one this build made)\n"
         "      --list-params        print the plug-in's parameters and exit\n"
         "  -h, --help               this text\n";
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error)
{
  // Advances i past the value so it is not parsed again as an option. Any next argument is taken
  // as it is, so "-o -x" sets the output to "-x".
  auto need = [&](int& i, const char* what) -> const char* {
    if (i + 1 >= argc)
    {
      *error = std::string(what) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };

  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    const char* v = nullptr;
    if (a == "-h" || a == "--help")
    {
      o->help = true;
    }
    else if (a == "--list-params")
    {
      o->listParams = true;
    }
    else if (a == "-o" || a == "--output")
    {
      if (!(v = need(i, "--output"))) return false;
      o->output = v;
    }
    else if (a == "-p" || a == "--param")
    {
      if (!(v = need(i, "--param"))) return false;
      // The split is at the first '=', so "A=B=C" gives name "A" and value "B=C". An empty name is
      // refused, but an empty value is kept.
      const char* eq = std::strchr(v, '=');
      if (!eq || eq == v)
      {
        *error = std::string("--param wants NAME=VALUE, got \"") + v + "\"";
        return false;
      }
      o->params.emplace_back(std::string(v, eq), std::string(eq + 1));
    }
    else if (a == "-b" || a == "--block")
    {
      if (!(v = need(i, "--block"))) return false;
      if (!ToInt(v, &o->blockSize) || o->blockSize < 1 || o->blockSize > 65536)
      {
        *error = "--block wants a number from 1 to 65536";
        return false;
      }
    }
    else if (a == "--precision")
    {
      if (!(v = need(i, "--precision"))) return false;
      if (!ToInt(v, &o->precision) || (o->precision != 32 && o->precision != 64))
      {
        *error = "--precision wants 32 or 64";
        return false;
      }
    }
    else if (a == "--tempo")
    {
      if (!(v = need(i, "--tempo"))) return false;
      // Written as !(tempo > 0) so that a "nan" tempo is rejected: every comparison with NaN is
      // false.
      if (!ToDouble(v, &o->tempo) || !(o->tempo > 0.0))
      {
        *error = "--tempo wants a positive number";
        return false;
      }
    }
    else if (a == "--seconds")
    {
      if (!(v = need(i, "--seconds"))) return false;
      // NaN fails the first test and "inf" fails the 600 cap.
      if (!ToDouble(v, &o->demoSeconds) || !(o->demoSeconds > 0.0) || o->demoSeconds > 600.0)
      {
        *error = "--seconds wants a number above 0 and at most 600";
        return false;
      }
    }
    else if (a == "--rate")
    {
      if (!(v = need(i, "--rate"))) return false;
      if (!ToInt(v, &o->demoRate) || o->demoRate < 8000 || o->demoRate > 384000)
      {
        *error = "--rate wants a sample rate from 8000 to 384000";
        return false;
      }
    }
    else if (a == "--editor-png")
    {
      if (!(v = need(i, "--editor-png"))) return false;
      o->editorPng = v;
    }
    else if (a == "--bundle")
    {
      if (!(v = need(i, "--bundle"))) return false;
      o->bundle = v;
    }
    else if (!a.empty() && a[0] == '-')
    {
      *error = "unknown option " + a;
      return false;
    }
    else if (o->input.empty())
    {
      // The first argument not starting with '-' is the input and a second one is an error. A lone
      // "-" counts as an unknown option above, not as a file.
      o->input = a;
    }
    else
    {
      *error = "more than one input file";
      return false;
    }
  }
  return true;
}

} // namespace olrender
