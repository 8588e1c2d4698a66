#pragma once

#include <juce_graphics/juce_graphics.h>

/** One mark of a meter scale: a linear level and its label (empty: no text). */
struct KXMeterMark
{
    float level = 0.0f;
    const char* label = "";
};

/**
    A meter scale: its marks from the top of the scale down, and the range it was made for.
    Levels are single-precision powers of ten. A scale that is not absolute has its mark levels
    multiplied by the meter's reference level.
*/
struct KXMeterScale
{
    const KXMeterMark* marks = nullptr;
    uint32_t absolute = 0;
    int32_t count = 0;
    double topLevel = 1.0;
    double bottomLevel = 0.0;
    double curveConstant = 0.0;
    const char* name = "";
};

/** The process-wide meter scales, made once on first use and never changed. */
namespace KXMeterScales
{
/** Number of scales in the list. */
constexpr int kScaleCount = 7;

/** The list: "UK PPM", "EBU PPM", "IEEE PPM", "IEEE VU", "DIN PPM", "Nordic PPM" and
    "Digital PPM" (signed dB labels). */
const KXMeterScale* getScaleList();

/** The list's scale at index, limited to the list. */
const KXMeterScale& getScale (int index);

/** The scale meters start with: the signed "Digital PPM", index kScaleCount - 1. */
const KXMeterScale& getDefaultScale();
constexpr int kDefaultScaleIndex = kScaleCount - 1;

/** "Digital PPM" with unsigned labels ("5" for -5 dB); not in the list. */
const KXMeterScale& getUnsignedDigitalScale();

/** "QRA Front Panel": the labels of the meter calibration strip, 0 to 54 dB below full scale;
    not in the list. */
const KXMeterScale& getFrontPanelScale();

/** Colours of the meters' held-peak marker. */
const juce::Colour& getMidGrey();
const juce::Colour& getSilver();
} // namespace KXMeterScales
