#include "displays/meters/KXMeterRenderer.h"
#include "tests/displays/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KXTest;

namespace
{
struct Painted
{
    FakeClock clock;
    KXMeterRenderer meter;
    juce::Image image { juce::Image::ARGB, 210, 20, true };

    explicit Painted (juce::Rectangle<int> area = { 5, 5, 200, 10 }) : meter (area, false) { meter.setClock (clock.source()); }

    void paint (KXMeterLevels& levels)
    {
        juce::Graphics g (image);
        meter.paint (g, levels);
    }
};

KXMeterLevels levelsOf (float level)
{
    KXMeterLevels l;
    l.level = l.level2 = l.peak = l.peak2 = level;
    return l;
}
} // namespace

TEST (MeterRenderer, PositionsInBothMappingsAndOrientations)
{
    KXMeterRenderer h ({ 10, 0, 200, 8 }, false);
    EXPECT_FALSE (h.isVertical());
    // Log curve: rangeTop 2.0 reaches the far end; 1.0 sits at log10(1e4 + 1) / log10(2e4 + 1).
    EXPECT_EQ (h.levelToPosition (2.0f), 210.0f);
    EXPECT_EQ (h.levelToPosition (1.0f), 10.0f + std::round (200.0f * 0.93002f));
    EXPECT_EQ (h.levelToPosition (0.0f), 10.0f);
    EXPECT_EQ (h.levelToPosition (50.0f), 210.0f); // clamped to the length
    for (float p : { 10.0f, 57.0f, 150.0f, 210.0f })
        EXPECT_NEAR (h.levelToPosition (h.positionToLevel (p)), p, 0.51f);

    KXMeterRenderer v ({ 0, 20, 8, 100 }, false);
    EXPECT_TRUE (v.isVertical());
    v.setRange (KXMeterRanges::get (3)); // 6 dB, logarithmic
    EXPECT_EQ (v.levelToPosition (KXMeterRanges::get (3).top), 20.0f);
    EXPECT_EQ (v.levelToPosition (KXMeterRanges::get (3).bottom), 120.0f);
    EXPECT_EQ (v.levelToPosition (0.01f), 120.0f);
    EXPECT_NEAR (v.positionToLevel (70.0f), std::sqrt (KXMeterRanges::get (3).top * KXMeterRanges::get (3).bottom), 1e-4);

    // Levels that are not numbers never reach the integer conversion.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), -5.0f })
        EXPECT_EQ (h.levelToPosition (bad), 10.0f);
    EXPECT_EQ (h.levelToPosition (std::numeric_limits<float>::infinity()), 210.0f);
}

TEST (MeterRenderer, ClipGlowLightsAboveFullScaleAndDecays)
{
    Painted p;
    auto levels = levelsOf (KXMeterRenderer::kFullScale);
    p.paint (levels);
    EXPECT_EQ (p.meter.getGlow(), 0.0f);

    levels.level = std::nextafter (KXMeterRenderer::kFullScale, 2.0f);
    p.paint (levels);
    EXPECT_EQ (p.meter.getGlow(), 1.0f);
    EXPECT_EQ (p.image.getPixelAt (200, 10).getRed(), 255); // the red behind the bar's end

    levels.level = 0.1f;
    p.paint (levels);
    EXPECT_FLOAT_EQ (p.meter.getGlow(), 0.8f);
    p.paint (levels);
    EXPECT_FLOAT_EQ (p.meter.getGlow(), 0.64f);

    // Inverted meters never glow.
    p.meter.setInvertedMode (true);
    levels.level = 4.0f;
    p.paint (levels);
    EXPECT_FLOAT_EQ (p.meter.getGlow(), 0.512f);
}

TEST (MeterRenderer, HeldPeaksReleaseAfterTwoSecondsButOversStay)
{
    Painted p;
    auto levels = levelsOf (0.5f);
    levels.overCount = 3;
    p.paint (levels);
    EXPECT_EQ (p.meter.getHold1(), 0.5f);
    EXPECT_EQ (p.meter.getOverCount(), 3);

    // Lower levels leave the holds; 2 s later (not more) they are still held.
    auto quiet = levelsOf (0.1f);
    p.clock.now += 2.0;
    p.paint (quiet);
    EXPECT_EQ (p.meter.getHold1(), 0.5f);
    EXPECT_EQ (p.meter.getHold2(), 0.5f);

    p.clock.now += 0.05;
    quiet.holdWord = 7;
    quiet.overCount2 = 2;
    p.paint (quiet);
    EXPECT_EQ (p.meter.getHold1(), 0.0f);
    EXPECT_EQ (p.meter.getHold2(), 0.0f);
    EXPECT_EQ (quiet.peak, 0.0f);
    EXPECT_EQ (quiet.peak2, 0.0f);
    EXPECT_EQ (quiet.holdWord, 0u);
    EXPECT_EQ (quiet.overCount2, 0);
    EXPECT_EQ (quiet.level, 0.1f);
    // The over region stays until the owner clears it.
    EXPECT_EQ (p.meter.getOverCount(), 3);
    const int fullScale = (int) p.meter.levelToPosition (KXMeterRenderer::kFullScale);
    EXPECT_EQ (p.image.getPixelAt (fullScale + 2, 10), juce::Colour (0xFFFF0000));
    p.meter.clearHolds();
    EXPECT_EQ (p.meter.getOverCount(), 0);

    // A rising level restarts the hold time.
    auto loud = levelsOf (0.3f);
    p.paint (loud);
    p.clock.now += 1.5;
    loud.level = 0.4f;
    p.paint (loud);
    p.clock.now += 1.5;
    p.paint (quiet);
    EXPECT_EQ (p.meter.getHold1(), 0.4f);
}

TEST (MeterRenderer, StripsStayInsideTheirImages)
{
    KXMeterRenderer v ({ 0, 0, 6, 40 }, false);
    const auto& strip = v.getStrip();
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getWidth(), 6);
    EXPECT_EQ (strip.getHeight(), 40);
    // t = 0 would land below the image: it is not drawn, so the top row stays black.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ (strip.getPixelAt (x, 0), juce::Colour (0xFF000000));
    EXPECT_NE (strip.getPixelAt (3, 39), juce::Colour (0xFF000000));
    // Equal vertical meters share one strip through the image cache.
    KXMeterRenderer twin ({ 10, 10, 6, 40 }, false);
    EXPECT_EQ (twin.getStrip().getPixelData(), strip.getPixelData());

    KXMeterRenderer h ({ 0, 0, 40, 1 }, false); // one pixel thick: full shade
    ASSERT_TRUE (h.getStrip().isValid());
    EXPECT_EQ (h.getStrip().getPixelAt (1, 0), juce::Colour (0xFF00FF00));
    EXPECT_EQ (h.getRowColours1().size(), 1u);

    // Zero-size meters get no strip and paint nothing.
    for (auto area : { juce::Rectangle<int> (0, 0, 0, 10), juce::Rectangle<int> (0, 0, 10, 0), juce::Rectangle<int> (0, 0, -4, -4) })
    {
        KXMeterRenderer empty (area, false);
        EXPECT_FALSE (empty.getStrip().isValid());
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        auto levels = levelsOf (0.5f);
        empty.paint (g, levels);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
    EXPECT_TRUE (KXMeterRenderer ({ 0, 0, 10, 0 }, false).getRowColours1().empty());
}

TEST (MeterRenderer, BarsMarkersAndRepaintDecisions)
{
    Painted p;
    auto levels = levelsOf (0.0f);
    p.paint (levels);
    // No bar at 0: behind the meter only the (dark) glow colour.
    EXPECT_EQ (p.image.getPixelAt (100, 10), juce::Colour (0xFF000000));

    levels = levelsOf (0.01f);
    p.paint (levels);
    const int end = (int) p.meter.levelToPosition (0.01f);
    EXPECT_NE (p.image.getPixelAt (end - 2, 10), juce::Colour (0xFF000000));
    EXPECT_EQ (p.image.getPixelAt (end + 5, 10), juce::Colour (0xFF000000));
    // The held-peak marker in the marker colour one column past the level.
    EXPECT_EQ (p.image.getPixelAt (end + 1, 10), p.meter.getMarkerColour());

    EXPECT_FALSE (p.meter.needsRepaint (levels));
    auto moved = levels;
    moved.level = 0.02f;
    EXPECT_TRUE (p.meter.needsRepaint (moved));
    moved = levels;
    moved.overCount = 1;
    EXPECT_TRUE (p.meter.needsRepaint (moved));
    p.meter.setRepaintFloor (0.5f);
    moved = levels;
    moved.level = 0.02f;
    EXPECT_FALSE (p.meter.needsRepaint (moved));
    p.meter.invalidate();
    EXPECT_TRUE (p.meter.needsRepaint (levels));
}
