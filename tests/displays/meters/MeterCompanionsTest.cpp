/*
 * Checks two widgets that go with the level meters: a calibration strip whose labels follow the
 * chosen range, and a bar of segments lit by a bit mask. The tests change a range, a size or a
 * meter level, paint into an image, then read label positions, pixels or build counts. The paint
 * matters to the order, because label placement and the scaled pictures are looked at only after
 * it.
 */
#include "displays/meters/KXLEDBarGraph.h"
#include "displays/meters/KXMeterCalibrationWidget.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
std::vector<std::string> texts (const KXMeterScaleRenderer& r)
{
    std::vector<std::string> out;
    for (const auto& p : r.getPlacedLabels())
        out.push_back (p.text.toStdString());
    return out;
}

juce::Image solid (juce::Colour c)
{
    // The false argument leaves the new pixels uninitialised, so the clear below has to fill them,
    // for a transparent colour as well.
    juce::Image image (juce::Image::ARGB, 10, 10, false);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST (MeterCalibration, LabelsFollowTheRangeAndNeverCrowd)
{
    onMessageThread ([] {
        KXMeterCalibrationWidget strip (false);
        strip.setSize (302, 12);
        paintInto (strip, 302, 12);
        // This pointer and the label list are read again after each range change, so the strip has
        // to keep its renderer and not replace it.
        auto* r = strip.getRenderer();
        ASSERT_NE (r, nullptr);
        EXPECT_STREQ (r->getScale()->name, "QRA Front Panel");
        EXPECT_EQ (r->getArea(), juce::Rectangle<int> (1, 1, 300, 10));

        // Range 0, the log curve up to 2.0: "0" sits at round(0.93002 x L).
        const auto& placed = r->getPlacedLabels();
        ASSERT_FALSE (placed.empty());
        EXPECT_EQ (placed[0].text, "0");
        const int half = juce::Font (10.0f).getStringWidth ("0") / 2;
        // 0.93002 x 300 rounds to 279; the 1 pixel inset makes it 280, and subtracting half the
        // text width centres the label there.
        EXPECT_EQ (placed[0].position, 1 + (int) std::round (0.93002 * 300) - half);
        // From the right, every label ends at least 2 pixels before the one on its right.
        for (size_t i = 1; i < placed.size(); ++i)
            EXPECT_LE (placed[i].position + juce::Font (10.0f).getStringWidth (placed[i].text), placed[i - 1].position - 2 + 1);

        // "3 dB": only the labels inside the strip, "0" and "3".
        strip.setParameterValue (4.0, 0, false);
        paintInto (strip, 302, 12);
        EXPECT_EQ (texts (*r), (std::vector<std::string> { "0" }));
        EXPECT_EQ (r->getPlacedLabels()[0].position, 1 + r->getMapping().offset (1.0f, 300) - half);
        strip.setParameterValue (3.0, 0, false); // "6 dB": 0, 3, 6
        paintInto (strip, 302, 12);
        EXPECT_EQ (texts (*r), (std::vector<std::string> { "0", "3" }));
        strip.setParameterValue (1.0, 0, false);
        paintInto (strip, 302, 12);
        EXPECT_EQ (texts (*r), (std::vector<std::string> { "0", "3", "6", "9", "12", "18" }));
        strip.setParameterValue (77.0, 0, false);
        EXPECT_EQ (strip.getRangeIndex(), 4);

        // Vertical: upwards from the bottom, none above the strip.
        KXMeterCalibrationWidget column (false);
        column.setSize (14, 302);
        paintInto (column, 14, 302);
        ASSERT_TRUE (column.getRenderer()->isVertical());
        const auto& up = column.getRenderer()->getPlacedLabels();
        ASSERT_GE (up.size(), 3u);
        EXPECT_EQ (up[0].text, "0");
        // On a vertical strip the positions grow upwards, so later labels have larger ones.
        for (size_t i = 1; i < up.size(); ++i)
            EXPECT_GT (up[i].position, up[i - 1].position);
        EXPECT_LE (up.back().position, 301);

        KXMeterCalibrationWidget none (false);
        none.setSize (0, 0);
        paintInto (none, 1, 1); // nothing to place, nothing to crash
    });
}

TEST (LEDBarGraph, MasksLightSegmentsFromTheBottom)
{
    onMessageThread ([] {
        KXLEDBarGraph leds;
        leds.setSize (20, 200);
        EXPECT_EQ (leds.getSegmentCount(), 10);
        // 4095 sets twelve bits, two more than there are segments. It stays until a source at
        // position 0 is read.
        EXPECT_EQ (leds.getLitMask(), 4095u);
        // Without pictures nothing shows.
        EXPECT_EQ (paintInto (leds, 20, 200).getPixelAt (10, 190).getAlpha(), 0);

        // The first picture shows on the lit bottom segment and the third on the lit top one; the
        // other two are transparent, so an unlit segment reads as alpha 0.
        leds.setImages (solid (juce::Colours::red), solid (juce::Colours::transparentBlack), solid (juce::Colours::blue),
                        solid (juce::Colours::transparentBlack));
        QRAAuxEntryState record;
        leds.setMeterSource (1, &record); // other positions are ignored
        leds.setMaskFunction ([] (const QRAAuxEntryState* s) { return (uint32_t) s->level; });
        leds.updateFromParameter();
        EXPECT_EQ (leds.getLitMask(), 4095u);
        leds.setMeterSource (0, &record);

        record.level = 0.0f;
        leds.updateFromParameter();
        EXPECT_EQ (leds.getLitMask(), 0u);
        auto image = paintInto (leds, 20, 200);
        EXPECT_EQ (image.getPixelAt (10, 190).getAlpha(), 0);

        // 1 + 512 + 4096 = 4609, which a float holds exactly, so the cast in the mask function
        // gives back the same bits.
        record.level = (float) (1u | (1u << 9) | (1u << 12)); // bottom, top, and a bit beyond the segments
        leds.updateFromParameter();
        image = paintInto (leds, 20, 200);
        const auto bottom = leds.getSegmentArea (0).getCentre().toInt();
        const auto top = leds.getSegmentArea (9).getCentre().toInt();
        const auto middle = leds.getSegmentArea (5).getCentre().toInt();
        EXPECT_EQ (image.getPixelAt (bottom.x, bottom.y), juce::Colour (0xFFFF0000));
        EXPECT_EQ (image.getPixelAt (top.x, top.y), juce::Colour (0xFF0000FF));
        EXPECT_EQ (image.getPixelAt (middle.x, middle.y).getAlpha(), 0);

        // The scaled pictures are made once per size.
        const int builds = leds.getPictureBuilds();
        paintInto (leds, 20, 200);
        EXPECT_EQ (leds.getPictureBuilds(), builds);
        // A changed width costs exactly one new build.
        leds.setSize (30, 200);
        paintInto (leds, 30, 200);
        EXPECT_EQ (leds.getPictureBuilds(), builds + 1);

        leds.setSize (0, 0); // zero size: no pictures, nothing drawn
        paintInto (leds, 1, 1);
        EXPECT_EQ (leds.getPictureBuilds(), builds + 1);
    });
}
