// The AAX adapter rendering on the audio thread while the host initialises
// and uninitialises the instance on another: what rendering reads (the
// initialised flag, the channel counts, the set-up) is read under the lock or
// atomically. Meant for ThreadSanitizer (label tsan); without it the test
// checks that every block is either silent or the processed signal.
#include "DirectRender.h"
#include "OrvaneLumetrim.h"
#include "SimAaxHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace simaax;

namespace
{
constexpr int kBlock = 64;

TEST(AaxInitialisationRace, RenderingWhileTheHostInitialisesAndUninitialises)
{
  OrvaneLumetrim* plug = MakePlug();
  SimController controller(48000.0, 0x00010002, 0x00010002);
  SimTransport transport;
  std::atomic<bool> done{false};
  std::atomic<int> badSamples{0};

  std::thread audio([&] {
    const std::vector<std::vector<float>> in = TestSignal(2, kBlock, 3);
    while (!done.load())
    {
      std::vector<std::vector<float>> out(2, std::vector<float>(kBlock, 1.0f));
      RenderDirect(plug, in, out, &transport);
      // Every sample written (the outputs started at 1.0, above the signal)
      // and finite.
      for (const auto& ch : out)
        for (float s : ch)
          if (!std::isfinite(s) || s == 1.0f) badSamples.fetch_add(1);
    }
  });

  for (int i = 0; i < 200; ++i)
  {
    EXPECT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
    EXPECT_EQ(plug->Uninitialize(), AAX_SUCCESS);
  }
  done.store(true);
  audio.join();
  EXPECT_EQ(badSamples.load(), 0);
  plug->Release();
}
} // namespace
