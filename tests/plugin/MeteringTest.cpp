// Metering: peak and RMS followers on the block's output, hold markers with
// their timed clearing, maximum holds, readout texts and clicks, and the
// values handed to the editor's bar and hold-marker controls.
#include "PlugHarness.h"

#include "IReadOutControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kHalfDb = -6.020599913279624; // 0.5

void ExpectAllMeters(PlugHarness& h, double envelope, double holdDb, double maxDb)
{
  for (int side = 0; side < 2; ++side)
  {
    EXPECT_NEAR(h->PeakMeter(side).envelope, envelope, 1e-12) << side;
    EXPECT_NEAR(h->RmsMeter(side).envelope, envelope, 1e-12) << side;
  }
  for (int m = 0; m < 4; ++m)
  {
    EXPECT_NEAR(h->HoldDb(m), holdDb, 1e-9) << m;
    EXPECT_NEAR(h->MaxDb(m), maxDb, 1e-9) << m;
  }
}

// Gives a readout a text of its own, so that a rewrite is visible.
void MarkText(IReadOutControl* readout)
{
  char mark[] = "mark";
  readout->SetTextFromPlug(mark);
}

} // namespace

TEST(Metering, FirstBlockOfConstantHalf)
{
  PlugHarness h(44100.0, 512);
  EXPECT_EQ(h.PeakText(), "");
  EXPECT_EQ(h.RmsText(), "");
  h.ProcessConst(0.5, 0.5);
  ExpectAllMeters(h, 0.5, kHalfDb, kHalfDb);
  EXPECT_EQ(h.PeakText(), "-6.02");
  EXPECT_EQ(h.RmsText(), "-6.02");
  ASSERT_TRUE(h.HasMeterControls());
  for (int m = 0; m < 4; ++m)
  {
    EXPECT_NEAR(h.BarValue(m), 0.7491, 1e-4) << m;
    EXPECT_NEAR(h.HoldMarkerValue(m), 0.7491, 1e-4) << m;
  }
}

TEST(Metering, PeakMetersMeasureMagnitude)
{
  // Constant -0.5 block after block reads -6.02 dB on all four meters; so
  // does a signal whose peaks are negative.
  PlugHarness h(44100.0, 512);
  for (int b = 0; b < 100; ++b) h.ProcessConst(-0.5, -0.5);
  ExpectAllMeters(h, 0.5, kHalfDb, kHalfDb);
  EXPECT_EQ(h.PeakText(), "-6.02");

  PlugHarness k(44100.0, 512);
  Samples s(512, 0.1);
  s[300] = -0.8;
  k.Process(s, s);
  EXPECT_NEAR(k->PeakMeter(0).envelope, 0.8, 1e-12);
  EXPECT_NEAR(k->PeakMeter(1).envelope, 0.8, 1e-12);
  EXPECT_EQ(k.PeakText(), "-1.94");
}

TEST(Metering, MetersShowWhatTheBlockWrites)
{
  // Measured after every stage, on exactly the samples that leave.
  PlugHarness h(44100.0, 512);
  h.Set(kGainLevel, 9.0);
  h.Set(kPan, -30.0);
  h.Set(kClip, 1.0);
  h.Set(kPhaseRevR, 1.0);
  h.ProcessSilence(40);
  Samples l(512), r(512);
  for (size_t i = 0; i < l.size(); ++i)
  {
    l[i] = 0.6 * std::sin(0.03 * static_cast<double>(i));
    r[i] = 0.2 * std::cos(0.05 * static_cast<double>(i));
  }
  StereoOut out = h.Process(l, r);
  EXPECT_NEAR(h->PeakMeter(0).envelope, PeakAbs(out.l), 1e-12);
  EXPECT_NEAR(h->PeakMeter(1).envelope, PeakAbs(out.r), 1e-12);
  EXPECT_NEAR(h->RmsMeter(0).envelope, Rms(out.l), 1e-12);
  EXPECT_NEAR(h->RmsMeter(1).envelope, Rms(out.r), 1e-12);
  EXPECT_EQ(PeakAbs(out.l), 1.0); // clipped
}

TEST(Metering, FallsFortyDecibelsPerSecondAfterAPeak)
{
  // 48 kHz, 480 frames: q = 100, release 0.01^(1/100): -0.4 dB per block.
  PlugHarness h(48000.0, 480);
  ASSERT_TRUE(h.HasMeterControls());
  h.ProcessConst(1.0, 1.0);
  EXPECT_EQ(h->HoldDb(0), 0.0);
  for (int k = 1; k <= 60; ++k)
  {
    h.ProcessSilence(1);
    ASSERT_NEAR(Db(h->PeakMeter(0).envelope), -0.4 * k, 1e-9) << k;
    ASSERT_NEAR(Db(h->RmsMeter(1).envelope), -0.4 * k, 1e-9) << k;
    ASSERT_EQ(h->HoldDb(0), 0.0) << "the marker holds until the timed clearing";
    ASSERT_NEAR(h.BarValue(0), MeterBar(-0.4 * k), 1e-9) << k;
    ASSERT_NEAR(h.BarValue(3), MeterBar(-0.4 * k), 1e-9) << k;
    ASSERT_EQ(h.HoldMarkerValue(0), 1.0) << k;
  }
  EXPECT_NEAR(h.BarValue(0), 0.0, 1e-9);
  EXPECT_NEAR(h.BarValue(3), 0.0, 1e-9);
  EXPECT_EQ(h->MaxDb(0), 0.0);
  EXPECT_EQ(h.PeakText(), "0.00");
}

TEST(Metering, HoldMarkersAreClearedEveryThreeSeconds)
{
  struct Case
  {
    double rate;
    int block;
    int T;
  };
  const Case cases[] = {{48000.0, 480, 300}, {44100.0, 512, 258}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rate);
    PlugHarness h(c.rate, c.block);
    // Block 1 at 0.5, then 0.25: the marker holds -6.02 dB until block T + 1,
    // where it is cleared and rises at once to the current level.
    h.ProcessConst(0.5, 0.5);
    for (int b = 2; b <= c.T; ++b) h.ProcessConst(0.25, 0.25);
    EXPECT_EQ(h->HoldCounter(), c.T);
    for (int m = 0; m < 4; ++m) EXPECT_NEAR(h->HoldDb(m), kHalfDb, 1e-9) << m;

    h.ProcessConst(0.25, 0.25); // block T + 1
    EXPECT_EQ(h->HoldCounter(), 1);
    for (int m = 0; m < 4; ++m)
    {
      EXPECT_NEAR(h->HoldDb(m), Db(0.25), 1e-4) << m;
      EXPECT_NEAR(h->MaxDb(m), kHalfDb, 1e-9) << "maxima are not cleared by time";
    }
    // Then every T blocks.
    for (int b = 0; b < c.T - 1; ++b) h.ProcessSilence(1);
    EXPECT_EQ(h->HoldCounter(), c.T);
    EXPECT_NEAR(h->HoldDb(0), Db(0.25), 1e-4);
    h.ProcessSilence(1);
    EXPECT_EQ(h->HoldCounter(), 1);
    EXPECT_EQ(h->HoldDb(0), -100.0); // cleared, and silence raises nothing
    EXPECT_NEAR(h->MaxDb(0), kHalfDb, 1e-9);
    ASSERT_TRUE(h.HasMeterControls());
    EXPECT_EQ(h.HoldMarkerValue(0), 0.0);
  }
}

TEST(Metering, BlockLongerThanOneSecond)
{
  // q = 0: the followers take each block's own level, and the markers are
  // cleared and raised again in every block.
  PlugHarness h(2000.0, 2500);
  h.ProcessConst(0.5, 0.5);
  ExpectAllMeters(h, 0.5, kHalfDb, kHalfDb);
  h.ProcessConst(0.25, 0.25);
  ExpectAllMeters(h, 0.25, Db(0.25), kHalfDb);
  h.ProcessSilence(1);
  ExpectAllMeters(h, 0.0, -100.0, kHalfDb);
  EXPECT_EQ(h.PeakText(), "-6.02");
}

TEST(Metering, ReadoutIsRewrittenOnlyWhenAMaximumRises)
{
  PlugHarness h(44100.0, 512);
  h.ProcessConst(0.5, 0.5);
  MarkText(h->PeakReadOut());
  MarkText(h->RmsReadOut());
  h.ProcessConst(0.5, 0.5); // equal levels: no marker or maximum rises
  EXPECT_EQ(h.PeakText(), "mark");
  EXPECT_EQ(h.RmsText(), "mark");
  ExpectAllMeters(h, 0.5, kHalfDb, kHalfDb);
  h.ProcessConst(0.6, 0.6);
  EXPECT_EQ(h.PeakText(), Readout(Db(0.6)));
  EXPECT_EQ(h.PeakText(), "-4.44");
  EXPECT_EQ(h.RmsText(), "-4.44");
}

TEST(Metering, ReadoutShowsTheLargerMaximumOfItsPair)
{
  PlugHarness h(44100.0, 512);
  h.ProcessSilence(40); // the width glide must not mix the sides
  h.ProcessConst(0.5, 0.25);
  EXPECT_EQ(h.PeakText(), "-6.02");
  // Only the right maximum rises, still below the left one.
  h.ProcessConst(0.5, 0.4);
  EXPECT_NEAR(h->MaxDb(1), Db(0.4), 1e-9);
  EXPECT_EQ(h.PeakText(), "-6.02");
  EXPECT_EQ(h.RmsText(), "-6.02");
  // Now the right side passes the left.
  h.ProcessConst(0.5, 0.7);
  EXPECT_EQ(h.PeakText(), "-3.10");
  EXPECT_EQ(h.RmsText(), "-3.10");
}

TEST(Metering, AClickClearsItsOwnKindOnly)
{
  PlugHarness h(44100.0, 512);
  for (int b = 0; b < 3; ++b) h.ProcessConst(0.5, 0.5);
  h->PeakReadOut()->Click();
  h->PeakReadOut()->Click(); // clicks between two blocks count once
  h.ProcessConst(0.25, 0.25);

  // The peak maxima were cleared and rose at once to the falling envelope,
  // which is below the old maximum; the RMS state kept its -6.02 dB.
  const double release = std::pow(0.01, 1.0 / 86.0);
  const double peakDb = Db(0.25 + (0.5 - 0.25) * release);
  for (int m : {0, 1})
  {
    EXPECT_NEAR(h->MaxDb(m), peakDb, 1e-9) << m;
    EXPECT_NEAR(h->HoldDb(m), peakDb, 1e-9) << m;
  }
  for (int m : {2, 3})
  {
    EXPECT_NEAR(h->MaxDb(m), kHalfDb, 1e-9) << m;
    EXPECT_NEAR(h->HoldDb(m), kHalfDb, 1e-9) << m;
  }
  EXPECT_EQ(h.PeakText(), Readout(peakDb));
  EXPECT_EQ(h.PeakText(), "-6.25");
  EXPECT_EQ(h.RmsText(), "-6.02");
  ASSERT_TRUE(h.HasMeterControls());
  EXPECT_NEAR(h.HoldMarkerValue(0), MeterBar(peakDb), 1e-12);
  EXPECT_NEAR(h.HoldMarkerValue(2), MeterBar(kHalfDb), 1e-12);

  // The click was taken: the next block does not clear again.
  h.ProcessConst(0.25, 0.25);
  EXPECT_NEAR(h->MaxDb(0), peakDb, 1e-9);

  h->RmsReadOut()->Click();
  h.ProcessConst(0.25, 0.25);
  EXPECT_LT(h->MaxDb(2), kHalfDb);
  EXPECT_NEAR(h->MaxDb(0), peakDb, 1e-9);
}

TEST(Metering, AClickDuringSilenceKeepsTheOldText)
{
  PlugHarness h(2000.0, 2500); // q = 0: silence empties the envelopes at once
  h.ProcessConst(0.5, 0.5);
  h->PeakReadOut()->Click();
  h.ProcessSilence(1);
  EXPECT_EQ(h->MaxDb(0), -100.0);
  EXPECT_EQ(h->MaxDb(1), -100.0);
  EXPECT_EQ(h.PeakText(), "-6.02");
  h.ProcessConst(0.25, 0.25);
  EXPECT_EQ(h.PeakText(), "-12.04");
}

TEST(Metering, MonoMeasuresTheCopyOnTheRight)
{
  PlugHarness h(44100.0, 512);
  h->SetInputChannelConnections(1);
  h.Process(Const(512, 0.5), Const(512, 0.9)); // channel 1 holds junk
  EXPECT_NEAR(h->PeakMeter(1).envelope, 0.5, 1e-12);
  EXPECT_NEAR(h->RmsMeter(1).envelope, 0.5, 1e-12);
  EXPECT_NEAR(h->MaxDb(1), kHalfDb, 1e-9);
}

TEST(Metering, StateSurvivesResetAndRunsWhileMuted)
{
  PlugHarness h(44100.0, 512);
  for (int b = 0; b < 5; ++b) h.ProcessConst(0.5, 0.5);
  const int counter = h->HoldCounter();
  h->SetSampleRate(48000.0);
  h->Reset();
  EXPECT_EQ(h->PeakMeter(0).envelope, 0.5);
  EXPECT_EQ(h->RmsMeter(1).envelope, 0.5);
  EXPECT_NEAR(h->MaxDb(2), kHalfDb, 1e-9);
  EXPECT_NEAR(h->HoldDb(3), kHalfDb, 1e-9);
  EXPECT_EQ(h->HoldCounter(), counter);

  h.Set(kMute, 1.0);
  h.ProcessConst(0.5, 0.5);
  EXPECT_EQ(h->HoldCounter(), counter + 1);
  EXPECT_NEAR(h->PeakMeter(0).envelope, 0.5 * std::pow(0.01, 1.0 / 93.0), 1e-12); // 48000 / 512
}
