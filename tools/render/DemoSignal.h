#pragma once
// The renderer's built-in demo signal.

#include <vector>

namespace olrender {

// Stereo, `seconds` long: a few chords of harmonic tones over a steady pulse,
// with a DC offset on both sides (more on the left), quiet for the first half
// and loud (peaks above full scale) for the second, so that DC block, auto
// gain, clip and limiter all have something to do. Deterministic.
std::vector<std::vector<float>> MakeDemoSignal(int sampleRate, double seconds);

} // namespace olrender
