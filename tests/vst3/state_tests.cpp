// Saved state of the bundle (the Linux layout: parameter count, thirteen
// values, bypass word).

#include "Bundle.h"
#include "StateCases.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Bundle, StateCases, bundletest::LinuxBundle);

namespace {

TEST(BundleState, BypassPersistsThroughState)
{
  auto plug = bundletest::NewInstance();
  ASSERT_TRUE(plug);
  ASSERT_TRUE(plug->Start(48000.0, 128, Steinberg::Vst::kSample32));
  plug->QueueParam(0x62707373, 1.0);
  olhost::AudioBuffers<float> in(2, 128), out(2, 128);
  plug->Process(in.Ptrs(), out.Ptrs(), 128);
  const auto state = plug->ComponentState();
  ASSERT_EQ(state.size(), 112u);
  EXPECT_EQ(statetest::BypassOf(state, true), 1);

  auto other = bundletest::NewInstance();
  ASSERT_EQ(other->SetComponentState(state), Steinberg::kResultOk);
  EXPECT_EQ(other->Normalized(0x62707373), 1.0);
}

} // namespace
