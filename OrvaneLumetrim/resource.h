#pragma once
// The plug-in's configuration: names, codes, version, channels, editor size
// and image resources. Shared by the plug-in class, the format glue and the
// Windows resource script.

#define PLUG_NAME "OrvaneLumetrim"
#define PLUG_MFR "Orvane"
#define PLUG_CLASS_NAME OrvaneLumetrim

#define PLUG_VER 0x00010201
#define PLUG_VERSION_STR "1.2.1"
#define PLUG_VERSION_LABEL "V. 1.2.1"

// Four-character codes, first character in the most significant byte.
#define PLUG_UNIQUE_ID 'OrLm'
#define PLUG_MFR_ID 'Orvn'

#define PLUG_CHANNEL_IO "1-1 2-2"
#define PLUG_LATENCY 0
#define PLUG_IS_INST 0
#define PLUG_DOES_MIDI 0
#define PLUG_DOES_STATE_CHUNKS 0
#define PLUG_SC_CHANS 0

// Maker's contact data for the VST3 factory.
#define PLUG_MFR_URL "www.orvane.example"
#define PLUG_MFR_EMAIL "support@orvane.example"

// AAX identity.
#define AAX_EFFECT_ID "example.orvane.aax.OrvaneLumetrim"
#define AAX_PLUG_NAME_STR "OrvaneLumetrim\n"
#define AAX_PLUG_MFR_STR "Orvane\nOrvane\n"
#define AAX_PLUG_CATEGORY 0
#define AAX_TYPE_IDS 'EFN1', 'EFN2'
#define AAX_TYPE_IDS_AUDIOSUITE 'EFA1', 'EFA2'

// Editor.
#define GUI_WIDTH 264
#define GUI_HEIGHT 513

// Image resource IDs and file names.
#define BACKGROUND_ID 101
#define METER_ID 102
#define ONOFF_ID 103
#define CHANNELSELECTOR_ID 104
#define PEAKRMSSELECTOR_ID 105
#define GAINKNOB_ID 106
#define PANKNOB_ID 107
#define WIDTHKNOB_ID 108
#define PEAKHOLD_ID 109

#define BACKGROUND_FN "resources/img/background.png"
#define METER_FN "resources/img/meter.png"
#define ONOFF_FN "resources/img/onoff.png"
#define CHANNELSELECTOR_FN "resources/img/channel-selector.png"
#define PEAKRMSSELECTOR_FN "resources/img/peak-rms-selector.png"
#define GAINKNOB_FN "resources/img/gain-knob.png"
#define PANKNOB_FN "resources/img/pan-knob.png"
#define WIDTHKNOB_FN "resources/img/width-knob.png"
#define PEAKHOLD_FN "resources/img/peak-hold.png"

// Frame counts of the filmstrips.
#define METER_FRAMES 100
#define ONOFF_FRAMES 2
#define CHANNELSELECTOR_FRAMES 4
#define PEAKRMSSELECTOR_FRAMES 2
#define GAINKNOB_FRAMES 121
#define PANKNOB_FRAMES 201
#define WIDTHKNOB_FRAMES 201
#define PEAKHOLD_FRAMES 48
