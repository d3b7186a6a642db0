// Fuzzing of the saved-state reader through the bundle: random blocks and
// mutations of valid ones, a fixed number of them from a fixed seed, so that
// every run checks the same inputs. OL_FUZZ_SEED and OL_FUZZ_ITERATIONS set
// another seed or count, to replay a failure or to fuzz for longer; the seed
// in use is printed. After each restore every parameter must be inside its range, the state
// written back must be a whole block of numbers in range, a refused block
// must have changed nothing, and a block of audio must come out finite.

#include "Bundle.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint32_t kDefaultSeed = 20240611;
constexpr long kDefaultIterations = 100000;

// A whole non-negative number from the environment, or the default.
uint64_t FromEnvironment(const char* name, uint64_t fallback)
{
  const char* s = std::getenv(name);
  if (!s || !*s) return fallback;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 0);
  return (*end == '\0') ? static_cast<uint64_t>(v) : fallback;
}

class Fuzzer
{
public:
  explicit Fuzzer(uint32_t seed) : mRng(seed) {}

  std::vector<uint8_t> Next()
  {
    switch (Pick(4))
    {
      case 0: return RandomBytes();
      case 1: return Mutate(ValidBlock());
      case 2: return Truncate(Mutate(ValidBlock()));
      default: return WithCount();
    }
  }

private:
  uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(mRng); }

  double OddDouble()
  {
    static const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(),
                                 -0.0,
                                 1e300,
                                 0.5};
    if (Pick(3) == 0) return odd[Pick(sizeof(odd) / sizeof(odd[0]))];
    uint64_t bits = (static_cast<uint64_t>(mRng()) << 32) | mRng();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }

  std::vector<uint8_t> RandomBytes()
  {
    std::vector<uint8_t> b(Pick(300));
    for (auto& x : b) x = static_cast<uint8_t>(mRng());
    return b;
  }

  std::vector<uint8_t> ValidBlock()
  {
    double values[statetest::kNumParams];
    for (int i = 0; i < statetest::kNumParams; ++i)
      values[i] = statetest::kMin[i] + (statetest::kMax[i] - statetest::kMin[i]) * (Pick(1001) / 1000.0);
    return statetest::Block(true, values, static_cast<int32_t>(Pick(3)));
  }

  std::vector<uint8_t> Mutate(std::vector<uint8_t> b)
  {
    const uint32_t n = 1 + Pick(6);
    for (uint32_t k = 0; k < n && !b.empty(); ++k)
    {
      switch (Pick(4))
      {
        case 0: b[Pick(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1u << Pick(8)); break;
        case 1: b[Pick(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(mRng()); break;
        case 2:
        {
          // A whole value replaced by an odd one.
          const size_t at = 4 + 8 * Pick(statetest::kNumParams);
          const double d = OddDouble();
          if (at + 8 <= b.size()) std::memcpy(b.data() + at, &d, 8);
          break;
        }
        default:
        {
          const int32_t counts[] = {0, -1, 1, 5, 12, 13, 14, 1000, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()};
          const int32_t c = counts[Pick(10)];
          std::memcpy(b.data(), &c, 4);
          break;
        }
      }
    }
    if (Pick(5) == 0) b.insert(b.end(), Pick(64), static_cast<uint8_t>(mRng()));
    return b;
  }

  std::vector<uint8_t> Truncate(std::vector<uint8_t> b)
  {
    b.resize(Pick(static_cast<uint32_t>(b.size()) + 1));
    return b;
  }

  std::vector<uint8_t> WithCount()
  {
    statetest::Writer w;
    const int32_t count = static_cast<int32_t>(Pick(40)) - 10;
    w.I32(count);
    const uint32_t n = Pick(20);
    for (uint32_t i = 0; i < n; ++i) w.F64(OddDouble());
    if (Pick(2)) w.I32(static_cast<int32_t>(mRng()));
    return w.bytes;
  }

  std::mt19937 mRng;
};

TEST(StateFuzz, AnyBytesLeaveEveryParameterInRange)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  ASSERT_TRUE(plug->Start(48000.0, 64, kSample64));
  olhost::AudioBuffers<double> in(2, 64), out(2, 64);
  for (size_t i = 0; i < 64; ++i) in.data[0][i] = in.data[1][i] = 0.5 * std::sin(0.1 * static_cast<double>(i));

  const uint32_t seed = static_cast<uint32_t>(FromEnvironment("OL_FUZZ_SEED", kDefaultSeed));
  const long count = static_cast<long>(FromEnvironment("OL_FUZZ_ITERATIONS", kDefaultIterations));
  std::printf("state fuzz: seed %" PRIu32 ", %ld blocks (OL_FUZZ_SEED, OL_FUZZ_ITERATIONS)\n", seed, count);
  std::fflush(stdout);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Fuzzer fuzzer(seed);
  long iterations = 0;
  auto before = plug->ComponentState();
  while (iterations < count)
  {
    const auto bytes = fuzzer.Next();
    ++iterations;
    // Component, controller and the controller's component-state call.
    tresult result = kResultOk;
    switch (iterations % 3)
    {
      case 0: result = plug->SetComponentState(bytes); break;
      case 1: result = plug->SetControllerState(bytes); break;
      default: result = plug->SyncControllerToComponentState(bytes); break;
    }

    for (int i = 0; i < plug->ParamCount(); ++i)
    {
      const ParamValue v = plug->Normalized(plug->ParamInfo(i).id);
      ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << i << " at " << v << " after block " << iterations << " of "
                                        << bytes.size() << " bytes";
    }
    const auto state = plug->ComponentState();
    ASSERT_EQ(state.size(), 112u);
    if (result != kResultOk) ASSERT_EQ(state, before) << "refused block " << iterations << " changed the state";
    before = state;
    const auto values = statetest::ValuesOf(state, true);
    for (int i = 0; i < statetest::kNumParams; ++i)
    {
      ASSERT_GE(values[static_cast<size_t>(i)], statetest::kMin[i]) << "parameter " << i << ", block " << iterations;
      ASSERT_LE(values[static_cast<size_t>(i)], statetest::kMax[i]) << "parameter " << i << ", block " << iterations;
    }
    if (iterations % 8 == 0)
    {
      ASSERT_EQ(plug->Process(in.Ptrs(), out.Ptrs(), 64), kResultOk);
      for (const auto& ch : out.data)
        for (double s : ch) ASSERT_TRUE(std::isfinite(s));
      before = plug->ComponentState(); // learning auto gain writes "Gain Level"
    }
  }
  std::printf("state fuzz: %ld blocks from seed %" PRIu32 "\n", iterations, seed);
}

} // namespace
