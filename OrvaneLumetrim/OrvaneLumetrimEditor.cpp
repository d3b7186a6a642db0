/*
 * Builds the plug-in's editor in one pass: it makes the graphics object and points it at the
 * platform's image source, then attaches the background and a shared text style. Next it loads the
 * filmstrips and attaches the switches, knobs, caption, readouts, level meters and version label.
 * The peak and RMS readouts are kept in members. The attach indices of the eight meter and hold
 * bitmaps are stored so that later code can address those controls. Graphics are attached to the
 * plug-in only at the end.
 */
#include "IGraphics.h"
#include "IGraphicsPlatforms.h"
#include "IKnobMultiControlText.h"
#include "IReadOutControl.h"
#include "OrvaneLumetrim.h"

namespace {
// Frame sizes of the filmstrips; a missing image is replaced by transparent
// frames of this size so that the editor keeps its layout.
constexpr int kMeterW = 8, kMeterH = 424;
constexpr int kOnOffW = 24, kOnOffH = 24;
constexpr int kChannelSelW = 144, kChannelSelH = 24;
constexpr int kPeakRmsSelW = 144, kPeakRmsSelH = 16;
constexpr int kKnobW = 64, kKnobH = 64;
#if defined(OL_PLATFORM_MAC)
constexpr const char* kBundleID = "example.orvane.vst3.OrvaneLumetrim";
#endif
} // namespace

// Builds the editor: background, images, text style and the 24 controls in
// their fixed order, then attaches it (which shows the parameters' values).
void OrvaneLumetrim::BuildEditor()
{
  // The editor is GUI_WIDTH by GUI_HEIGHT, 264 by 513 pixels, and every control position below is
  // a fixed pixel coordinate inside that area.
  IGraphics* g = MakeGraphics(this, GUI_WIDTH, GUI_HEIGHT, 0);
#if defined(OL_PLATFORM_MAC)
  static_cast<IGraphicsMac*>(g)->SetBundleID(kBundleID);
#elif defined(OL_PLATFORM_WINDOWS)
  // The images are resources of the deliverable, whose handle was stored when
  // it was loaded.
  static_cast<IGraphicsWin*>(g)->SetHInstance(gHInstance);
#endif
  g->AttachBackground(BACKGROUND_ID, BACKGROUND_FN);

  // One IText is passed by address to every text control, knob label and readout, so a change here
  // restyles all of them together.
  IText textStyle(12, IColor(255, 220, 220, 220), "Arial", IText::kStyleNormal, IText::kAlignCenter, 0,
                  IText::kQualityDefault);
  textStyle.mTextBottom = 0;
  textStyle.mTextEntryBGColor = DEFAULT_TEXT_ENTRY_BGCOLOR;
  textStyle.mTextEntryFGColor = DEFAULT_TEXT_ENTRY_FGCOLOR;

  // The frame count sets how the strip is sliced: the meter strip holds 100 frames of 8 by 424
  // pixels each.
  const IBitmap meter = g->LoadIBitmap(METER_ID, METER_FN, METER_FRAMES, false, kMeterW, kMeterH);
  const IBitmap hold = g->LoadIBitmap(PEAKHOLD_ID, PEAKHOLD_FN, PEAKHOLD_FRAMES, false, kMeterW, kMeterH);
  const IBitmap onoff = g->LoadIBitmap(ONOFF_ID, ONOFF_FN, ONOFF_FRAMES, false, kOnOffW, kOnOffH);
  const IBitmap channelSel = g->LoadIBitmap(CHANNELSELECTOR_ID, CHANNELSELECTOR_FN, CHANNELSELECTOR_FRAMES, false,
                                            kChannelSelW, kChannelSelH);
  const IBitmap peakRmsSel = g->LoadIBitmap(PEAKRMSSELECTOR_ID, PEAKRMSSELECTOR_FN, PEAKRMSSELECTOR_FRAMES, false,
                                            kPeakRmsSelW, kPeakRmsSelH);
  const IBitmap gainKnob = g->LoadIBitmap(GAINKNOB_ID, GAINKNOB_FN, GAINKNOB_FRAMES, false, kKnobW, kKnobH);
  const IBitmap panKnob = g->LoadIBitmap(PANKNOB_ID, PANKNOB_FN, PANKNOB_FRAMES, false, kKnobW, kKnobH);
  const IBitmap widthKnob = g->LoadIBitmap(WIDTHKNOB_ID, WIDTHKNOB_FN, WIDTHKNOB_FRAMES, false, kKnobW, kKnobH);

  // All bitmap switches and meters draw without blending.
  const auto blend = IChannelBlend::kBlendNone;
  // Controls are attached in a fixed order, and AttachControl returns each one's index in that
  // order.
  g->AttachControl(new ISwitchControl(this, 114, 14, kDcBlock, &onoff, blend));
  g->AttachControl(new ISwitchControl(this, 181, 14, kMute, &onoff, blend));
  g->AttachControl(new ISwitchFramesControl(this, 59, 80, kChannelSelector, &channelSel, true, blend));
  g->AttachControl(new ISwitchControl(this, 97, 145, kPhaseRevL, &onoff, blend));
  g->AttachControl(new ISwitchControl(this, 178, 145, kPhaseRevR, &onoff, blend));
  g->AttachControl(new ISwitchFramesControl(this, 58, 207, kAutoGainMode, &peakRmsSel, true, blend));
  g->AttachControl(new ISwitchControl(this, 93, 235, kAutoGainOnOff, &onoff, blend));
  g->AttachControl(new IKnobMultiControlText(this, 136, 235, kGainLevel, &gainKnob, &textStyle, true, 2, 0));
  g->AttachControl(new IKnobMultiControlText(this, 59, 337, kPan, &panKnob, &textStyle, true, 2, 0));
  g->AttachControl(new IKnobMultiControlText(this, 140, 337, kStereoWidth, &widthKnob, &textStyle, true, 2, 0));
  g->AttachControl(new ISwitchControl(this, 93, 438, kClip, &onoff, blend));
  g->AttachControl(new ISwitchControl(this, 177, 438, kLimit, &onoff, blend));
  g->AttachControl(new ICaptionControl(this, IRECT(62, 276, 94, 288), kAutoGainLevel, &textStyle, false));

  // The readouts are kept in members so that code outside this method can still reach them after
  // they are attached.
  mPeakReadOut = new IReadOutControl(this, IRECT(17, 467, 37, 477), &textStyle, "");
  mRmsReadOut = new IReadOutControl(this, IRECT(229, 467, 249, 477), &textStyle, "");
  g->AttachControl(mPeakReadOut);
  g->AttachControl(mRmsReadOut);

  // The left pair sits at 24 and 36, which is 12 pixels apart, leaving a 4-pixel gap beside each
  // 8-pixel meter. The right pair sits at 238 and 250.
  const int meterX[4] = {24, 36, 238, 250};
  for (int m = 0; m < 4; ++m) mMeterControlIdx[m] = g->AttachControl(new IBitmapControl(this, meterX[m], 18, &meter, blend));
  // Each peak-hold strip shares its meter's position and is attached after the four meters, so it
  // comes later in the control list.
  for (int m = 0; m < 4; ++m) mHoldControlIdx[m] = g->AttachControl(new IBitmapControl(this, meterX[m], 18, &hold, blend));

  g->AttachControl(new ITextControl(this, IRECT(163, 491, 243, 502), &textStyle, PLUG_VERSION_LABEL));

  // Attachment comes last, once all 24 controls exist.
  AttachGraphics(g);
}
