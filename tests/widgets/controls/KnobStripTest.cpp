/*
 * Builds rotary knobs off screen and checks their geometry, arc, mouse handling, artwork choice
 * and meter input by reading back numbers and pixels. A Knob puts a 64 by 64 widget with a range
 * of -24 to 24 on a dark panel, paintKnob renders it into an image, and ringPixel samples that
 * image on the ring. Tests that create widgets do so inside onMessageThread; the arc angle test
 * calls a static function and needs no widget. The resources folder is shared state, so a test
 * that redirects it sets it back to the empty path at its end.
 */
#include "core/model/QRAAuxEntryState.h"
#include "core/model/type/KXResourcePaths.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/controls/KXKnobStripWidget.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

// The product's Drive and Comp knobs: text-only, white arc, label below.
const KXKnobStripStyle driveStyle { -1, 3, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7f };
// Differs from driveStyle only in the second field, the arc style: 2 fills from the start of the
// track at -135 degrees, 3 measures from twelve o'clock.
const KXKnobStripStyle compStyle { -1, 2, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7f };

class TestKnob : public KXKnobStripWidget
{
public:
    using KXKnobStripWidget::KXKnobStripWidget;
    // Writes the position directly, without going through setParameterValue, so that a test can
    // plant a NaN.
    void setRawPosition (float p) { mPosition = p; }
};

/** A dark panel that gives the knob its colours. */
class StripPanel : public juce::Component, public KXColorSource
{
public:
    juce::Colour getColour() const override { return juce::Colour (0xff202020); }
};

juce::Image paintKnob (KXKnobStripWidget& knob)
{
    // The image starts fully transparent, so a pixel's alpha shows what the knob itself painted.
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    juce::Graphics g (image);
    // With false the component's own alpha is applied, which the check of a disabled knob relies
    // on.
    knob.paintEntireComponent (g, false);
    return image;
}

/** The pixel on the middle of the ring at an angle in degrees (0 at twelve o'clock, clockwise). */
juce::Colour ringPixel (const juce::Image& image, float degrees)
{
    // A radius of 25 lies between the inner radius 21.6 and the outer radius 28 of a 64 by 64 knob
    // centred on (32, 32), so this fits that size only. For example, 90 degrees reads pixel (57,
    // 32) and -90 reads (7, 32).
    const float r = 25.0f, a = juce::degreesToRadians (degrees);
    return image.getPixelAt (juce::roundToInt (32.0f + r * std::sin (a)), juce::roundToInt (32.0f - r * std::cos (a)));
}

// Full alpha is required in both tests because a transparent pixel also has brightness 0 and would
// otherwise pass as black.
bool isWhite (juce::Colour c) { return c.getBrightness() > 0.9f && c.getAlpha() == 255; }
bool isBlack (juce::Colour c) { return c.getBrightness() < 0.2f && c.getAlpha() == 255; }

struct Knob
{
    // Members are destroyed in reverse order, so the knob goes before the panel that is its
    // parent.
    StripPanel panel;
    TestKnob knob;
    explicit Knob (const KXKnobStripStyle* style) : knob (style)
    {
        panel.setSize (64, 64);
        panel.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 64, 64);
        knob.setName ("Drive");
        // The range is symmetric, so value 0 sits at position 0.5 and value 24 at position 1.
        knob.setParameterMax (24.0, 0);
        knob.setParameterMin (-24.0, 0);
    }
};
} // namespace

TEST (KnobStrip, TextKnobGeometryOf64By64)
{
    onMessageThread ([] {
        Knob k (&driveStyle);
        EXPECT_FALSE (k.knob.isFilmStripMode());
        EXPECT_EQ (k.knob.getImageIndex(), -1);
        EXPECT_EQ (k.knob.getArcColour(), juce::Colours::white);
        paintKnob (k.knob);
        EXPECT_FLOAT_EQ (k.knob.getOuterRadius(), 28.0f);
        // The ring is 6.4 wide, a tenth of the 64 pixel width: 28 - 6.4 = 21.6.
        EXPECT_NEAR (k.knob.getInnerRadius(), 21.6f, 1e-5);
        EXPECT_EQ (k.knob.getKnobCentre(), juce::Point<float> (32.0f, 32.0f));
        EXPECT_EQ (k.knob.getValueTextBounds(), juce::Rectangle<int> (0, 0, 64, 64)); // text 64 / 4 = 16 high
        EXPECT_EQ (k.knob.getTextEntryBounds (0), juce::Rectangle<int> (0, 19, 64, 24));
    });
}

TEST (KnobStrip, ArcPixelProbes)
{
    onMessageThread ([] {
        Knob drive (&driveStyle); // bipolar from twelve o'clock
        drive.knob.setParameterValue (0.0, 0, false); // position 0.5: no visible band
        auto image = paintKnob (drive.knob);
        EXPECT_TRUE (isBlack (ringPixel (image, 90.0f)));
        EXPECT_TRUE (isBlack (ringPixel (image, -90.0f)));

        drive.knob.setParameterValue (24.0, 0, false); // position 1: twelve o'clock to +135
        image = paintKnob (drive.knob);
        // The outer probes stay 10 degrees inside the arc's ends at 0 and 135, away from smoothed
        // edges. The black probes on the other side show that nothing is filled to the left of
        // twelve o'clock.
        EXPECT_TRUE (isWhite (ringPixel (image, 10.0f)));
        EXPECT_TRUE (isWhite (ringPixel (image, 90.0f)));
        EXPECT_TRUE (isWhite (ringPixel (image, 125.0f)));
        EXPECT_TRUE (isBlack (ringPixel (image, -10.0f)));
        EXPECT_TRUE (isBlack (ringPixel (image, -90.0f)));

        Knob comp (&compStyle); // from the start of the track
        // Position 0.5 in this style fills from -135 to 0 degrees, so the left half is white where
        // driveStyle shows nothing for the same value.
        comp.knob.setParameterValue (0.0, 0, false);
        image = paintKnob (comp.knob);
        EXPECT_TRUE (isWhite (ringPixel (image, -125.0f)));
        EXPECT_TRUE (isWhite (ringPixel (image, -10.0f)));
        EXPECT_TRUE (isBlack (ringPixel (image, 10.0f)));

        comp.knob.setRawPosition (std::nanf ("")); // a NaN position draws as 0
        image = paintKnob (comp.knob);
        EXPECT_TRUE (isBlack (ringPixel (image, -125.0f)));
        // A NaN is unequal to every number, so this passes only if the position reads back as a
        // real 0.
        EXPECT_EQ (comp.knob.getPosition(), 0.0f);

        comp.knob.setEnabled (false); // disabled: the whole knob at 0.4
        image = paintKnob (comp.knob);
        // This part of the ring is opaque black while the knob is enabled, so its alpha now gives
        // the fade directly. The tolerance covers rounding to 8 bits.
        EXPECT_NEAR (ringPixel (image, -90.0f).getFloatAlpha(), 0.4f, 0.02f);
    });
}

TEST (KnobStrip, ArcAnglesOfEveryStyle)
{
    struct Case
    {
        // p and q are the main and secondary positions from 0 to 1; from and to are the expected
        // arc ends in degrees.
        int style;
        float p, q, from, to;
    };
    // The track spans 270 degrees, so a position maps to -135 + 270 x position: q = 0.25 in style
    // 7 gives -67.5, joined to the far end at 135. Styles 4 and 8 spread evenly about twelve
    // o'clock, 135 x 0.5 = 67.5 to each side. Style 9 is a 6 degree mark that stays inside the
    // track at both ends.
    const Case cases[] = { { 2, 0.5f, 0, -135, 0 },    { 3, 1, 0, 0, 135 },        { 4, 0.5f, 0, 67.5f, -67.5f },
                           { 5, 0, 0.5f, -135, 0 },    { 6, 0.5f, 0, 135, 0 },     { 7, 0, 0.25f, 135, -67.5f },
                           { 8, 0.5f, 0, 67.5f, -67.5f }, { 9, 0, 0, -135, -129 }, { 9, 1, 0, 129, 135 } };
    for (const auto& c : cases)
    {
        // 99 is not an expected angle, so an output left unwritten fails the comparison.
        float from = 99, to = 99;
        ASSERT_TRUE (KXKnobStripWidget::getArcAngles (c.style, c.p, c.q, from, to)) << c.style;
        EXPECT_FLOAT_EQ (from, c.from) << c.style;
        EXPECT_FLOAT_EQ (to, c.to) << c.style;
    }
    float from = 0, to = 0;
    // Styles 0 and 1 have no arc, which the false result reports.
    EXPECT_FALSE (KXKnobStripWidget::getArcAngles (0, 0.5f, 0, from, to));
    EXPECT_FALSE (KXKnobStripWidget::getArcAngles (1, 0.5f, 0, from, to));
}

TEST (KnobStrip, HitTestAndClicksOpeningTheTextBox)
{
    onMessageThread ([] {
        Knob k (&driveStyle);
        // The corner is about 44 pixels from the centre, beyond the outer radius of 28; (32, 6) is
        // 26 away and still counts.
        EXPECT_FALSE (k.knob.hitTest (1, 1)); // outside the ring
        EXPECT_TRUE (k.knob.hitTest (32, 32));
        EXPECT_TRUE (k.knob.hitTest (32, 6));
        // Without an arc there is no ring to limit the hits, so the whole rectangle accepts them.
        k.knob.setArcStyle (0);
        EXPECT_TRUE (k.knob.hitTest (1, 1));
        k.knob.setArcStyle (3);
        k.knob.setInterceptsMouseClicks (true, true); // layout edit mode
        EXPECT_TRUE (k.knob.hitTest (1, 1));

        // A component counts as showing only when its top-level parent is visible on the desktop.
        k.panel.addToDesktop (0);
        k.panel.setVisible (true);
        const float start = k.knob.getPosition();
        // Moving 12 pixels up adds 12 x 0.004 = 0.048 to the position, and a press that became a
        // drag must not open the text box. The press and release without movement below must open
        // it.
        k.knob.mouseDown (mouseAt (k.knob, { 32, 32 }));
        k.knob.mouseDrag (mouseAt (k.knob, { 32, 20 }, juce::ModifierKeys::leftButtonModifier, { 32, 32 }, true));
        k.knob.mouseUp (mouseAt (k.knob, { 32, 20 }, {}, { 32, 32 }, true));
        EXPECT_EQ (k.knob.getOpenTextEntry(), nullptr);
        EXPECT_NEAR (k.knob.getPosition(), start + 12 * 0.004f, 1e-6);

        k.knob.mouseDown (mouseAt (k.knob, { 32, 32 }));
        k.knob.mouseUp (mouseAt (k.knob, { 32, 32 }, {}));
        EXPECT_NE (k.knob.getOpenTextEntry(), nullptr);
        k.panel.removeFromDesktop();
    });
}

TEST (KnobStrip, ImageTableIndicesAndMissingFilmStrip)
{
    onMessageThread ([] {
        KX::setResourcesFolderForTesting ("/nonexistent");
        TestKnob knob (nullptr); // no record: the medium strip, which is missing here
        EXPECT_EQ (knob.getImageIndex(), 7);
        EXPECT_FALSE (knob.isFilmStripMode());
        EXPECT_EQ (knob.getFrameCount(), 0);
        // paintKnob takes the image size from the knob, so the knob needs a size first.
        knob.setSize (64, 64);
        EXPECT_TRUE (paintKnob (knob).isValid()); // the text look still paints

        // The index is limited to -1 to 14, where -1 stands for the text-only look.
        knob.setImageIndex (20);
        EXPECT_EQ (knob.getImageIndex(), 14);
        knob.setImageIndex (-5);
        EXPECT_EQ (knob.getImageIndex(), -1);

        // Out-of-range fields are limited one by one: style 42 becomes 9, red 300 becomes 255 and
        // green -4 becomes 0, while blue keeps 255.
        KXKnobStripStyle wild = driveStyle;
        wild.arcStyle = 42;
        wild.arcRed = 300;
        wild.arcGreen = -4;
        TestKnob clamped (&wild);
        EXPECT_EQ (clamped.getArcStyle(), 9);
        EXPECT_EQ (clamped.getArcColour(), juce::Colour (0xffff00ffu));

        KXKnobStripStyle log = driveStyle;
        log.taper = 2;
        TestKnob shaped (&log);
        EXPECT_DOUBLE_EQ (shaped.getTaperShape(), 1000.0);
        KX::setResourcesFolderForTesting ("");
    });
}

#ifdef KX_BUNDLES_DIR
TEST (KnobStrip, FilmStripFramesFollowThePosition)
{
    onMessageThread ([] {
        // The macro must expand to a string literal, since it is joined to the path at compile
        // time. The folder is set before the knob is built.
        KX::setResourcesFolderForTesting (KX_BUNDLES_DIR "/WQTarvelDI_VST3.vst3/Contents/Resources");
        KXKnobStripStyle style = driveStyle;
        style.imageIndex = 2;
        Knob k (&style);
        EXPECT_TRUE (k.knob.isFilmStripMode());
        EXPECT_EQ (k.knob.getFrameCount(), 271);
        EXPECT_TRUE (k.knob.isEphemeralReadoutEnabled());
        EXPECT_EQ (k.knob.getReadoutPlacement(), 0);
        k.knob.setParameterValue (-24.0, 0, false);
        const auto low = paintKnob (k.knob);
        k.knob.setParameterValue (24.0, 0, false);
        const auto high = paintKnob (k.knob);
        // Each call of paintKnob makes a new image, so low still holds the first picture. The two
        // ends of the range must differ in more than 20 pixels.
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                differing += low.getPixelAt (x, y) != high.getPixelAt (x, y);
        EXPECT_GT (differing, 20);
        KX::setResourcesFolderForTesting ("");
    });
}
#endif

TEST (KnobStrip, MeterSourceMovesTheSecondaryPosition)
{
    onMessageThread ([] {
        KXKnobStripStyle style = driveStyle;
        style.arcStyle = 7;
        TestKnob knob (&style);
        knob.setParameterMax (0.0, 0);
        knob.setParameterMin (-60.0, 0);
        QRAAuxEntryState meter;
        meter.level = 0.1f; // -20 dB
        // The knob is given the address, so a later change of level is picked up by the next
        // updateFromParameter without setting the source again.
        knob.setMeterSource (0, &meter);
        knob.updateFromParameter();
        // 20 x log10 (0.1) is -20 dB, which lies 40 dB above the minimum in a range of 60 dB.
        EXPECT_NEAR (knob.getSecondaryPosition(), 40.0f / 60.0f, 1e-5);
        meter.level = 0.0f; // -inf dB: the minimum
        knob.updateFromParameter();
        EXPECT_EQ (knob.getSecondaryPosition(), 0.0f);
    });
}
