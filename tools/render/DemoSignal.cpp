#include "DemoSignal.h"

#include <cmath>

namespace olrender {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A tone with a few decaying harmonics, like a plucked or bowed string.
double Tone(double freq, double t)
{
  double s = 0.0;
  for (int h = 1; h <= 5; ++h) s += std::sin(2.0 * kPi * freq * h * t) / (h * h);
  return s;
}

double MidiToHz(double note)
{
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}
} // namespace

std::vector<std::vector<float>> MakeDemoSignal(int sampleRate, double seconds)
{
  const size_t frames = static_cast<size_t>(std::lround(seconds * sampleRate));
  std::vector<std::vector<float>> out(2, std::vector<float>(frames, 0.0f));

  // Four chords (root, third, fifth, octave) of one second each, repeated.
  static const double chords[4][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {48, 52, 55, 60}, {55, 59, 62, 67}};
  // Each voice sits somewhere else in the stereo image.
  static const double pan[4] = {0.2, 0.45, 0.65, 0.85};

  for (size_t i = 0; i < frames; ++i)
  {
    const double t = static_cast<double>(i) / sampleRate;
    const int chord = static_cast<int>(t) % 4;
    const double inChord = t - std::floor(t);
    // Chord envelope: quick attack, slow decay.
    const double env = std::min(1.0, inChord / 0.01) * std::exp(-1.5 * inChord);

    double left = 0.0, right = 0.0;
    for (int v = 0; v < 4; ++v)
    {
      const double s = 0.18 * env * Tone(MidiToHz(chords[chord][v]), t);
      left += s * (1.0 - pan[v]);
      right += s * pan[v];
    }

    // A low pulse every half second.
    const double beat = t - 0.5 * std::floor(t / 0.5);
    const double pulse = 0.5 * std::exp(-beat / 0.06) * std::sin(2.0 * kPi * 55.0 * beat);
    left += pulse;
    right += pulse;

    // Quiet first half, loud second half (peaks above full scale).
    const double level = t < seconds / 2 ? 0.08 : 1.6;
    out[0][i] = static_cast<float>(level * left + 0.15);
    out[1][i] = static_cast<float>(level * right - 0.08);
  }
  return out;
}

} // namespace olrender
