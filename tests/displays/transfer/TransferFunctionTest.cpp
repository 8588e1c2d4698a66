/*
 * Drives a KXTransferFunctionWidget without a host and checks the band state, curves, gestures,
 * menus and painting that result. Most tests build a Bound, which binds each slot to a
 * four-character id and attaches a recording controller, then send values or synthetic mouse
 * events and read the controller's log. Each band takes five slots, in the order enable, gain,
 * frequency, width and kind, and six display-wide slots follow the last band. Expected magnitudes
 * come from designing the same filters directly with the filter library. Some tests change
 * settings shared by all widgets and must put them back before they end.
 */
#include "core/support/KXPreferences.h"
#include "displays/common/KXPlotLabels.h"
#include "displays/transfer/KXNoteNames.h"
#include "displays/transfer/KXTransferFunctionWidget.h"
#include "dsp/filters/KXEqResponse.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace KXTest;

namespace
{
// Four values per band, scaled by the widget from 0..255 to 0..1: band 0 is red, band 1 blue and
// band 2 yellow. The pixel counts and the colour checks below depend on this order.
const int32_t kColours[] = { 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255 };

/** The four-character id bound to a slot: "sl00", "sl01", ... */
uint32_t idOf (int slot) { return ('s' << 24) | ('l' << 16) | (('0' + slot / 10) << 8) | ('0' + slot % 10); }
// Must give the same text the controller logs for a slot, since the gesture counts are found by
// comparing whole log entries, for example "touch sl06". Two digits limit the scheme to slots 0 to
// 99; three bands need only 21.
std::string nameOf (int slot) { return fourCharCodeToString (idOf (slot)); }

/** Binds every slot, and counts the controller's gesture calls per slot. */
struct Bound
{
    // Declared before the widget, so it is destroyed after it and outlives every call the widget
    // can make to it.
    RecordingController controller;
    KXTransferFunctionWidget w;
    std::map<int, double> sent; // last value sent per slot
    std::set<char> heldKeys;

    explicit Bound (int bands, int width = 600, int height = 260) : w (bands, kColours)
    {
        w.setSize (width, height);
        for (int slot = 0; slot < w.getNumParameters(); ++slot)
            w.bindParameter (slot, (int) idOf (slot));
        w.setParameterController (&controller);
        // Replaces the real keyboard: a test holds keys by filling heldKeys. The lambda captures
        // this, so a Bound must stay where it was constructed.
        w.setKeyProbe ([this] (juce::juce_wchar k) { return heldKeys.count ((char) k) != 0; });
        // Attaching is not part of any test, so each one starts from an empty log and counts only
        // the gestures it causes itself.
        controller.log.clear();
    }
    // Detaches the controller while both objects still exist.
    ~Bound() { w.setParameterController (nullptr); }

    /** The band settings a panel would send first. */
    void setBand (int b, double enable, double gainDb, double hz, double octaves, double kind)
    {
        const double values[] = { enable, gainDb, hz, octaves, kind };
        // Slot 5 * b + k holds setting k of band b, so the gain of band 1 is slot 6. The false
        // marks the values as coming from the plug-in, which is why enable has to be sent
        // explicitly: the other four values would not switch the band on.
        for (int k = 0; k < 5; ++k)
            w.setParameterValueAt (5 * b + k, values[k], false);
    }

    long touches (int slot) const { return countOf (controller.log, "touch " + nameOf (slot)); }
    long releases (int slot) const { return countOf (controller.log, "release " + nameOf (slot)); }

    /** Every gesture the log shows was closed, and the list of slots it touched. */
    std::vector<int> touchedSlots() const
    {
        // Slots come out in ascending order, not in the order they were touched. The counts cover
        // everything since the log was last cleared, so this belongs after the gestures have
        // ended: one still open fails the check inside the loop.
        std::vector<int> slots;
        for (int slot = 0; slot < w.getNumParameters(); ++slot)
        {
            EXPECT_EQ (touches (slot), releases (slot)) << slot;
            if (touches (slot) > 0)
                slots.push_back (slot);
        }
        return slots;
    }

    // Handles move with gain and frequency, so fetch the position again after every change instead
    // of reusing an old one.
    juce::Point<int> handleOf (int b) const { return { w.getBand (b).handleX, w.getBand (b).handleY }; }
};

// The target comes before the press position. Successive steps of one drag keep the same from, so
// their offsets are totals since the press, not distances from the previous step.
juce::MouseEvent dragTo (juce::Component& c, juce::Point<int> to, juce::Point<int> from, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return mouseAt (c, to, mods, from, true);
}

/** Records the end point of every line a curve is drawn with. */
struct RecordingTarget : KXDrawingTarget
{
    std::vector<juce::Point<double>> points;
    void drawLine (double, double, double x2, double y2, bool) override { points.push_back ({ x2, y2 }); }
};

/** The library's own magnitude of one band, designed here from the settings a panel sends. */
double libraryMagnitude (double hz, double gainDb, double centre, double octaves, int kind)
{
    KXEqBand band;
    band.mKind = (uint32_t) kind;
    band.mFrequency = centre;
    // The library takes linear gain while the slots hold decibels: 6 dB becomes 10^(6/20), about
    // 1.995.
    band.mGain = std::pow (10.0, gainDb / 20.0);
    band.mWidth = octaves;
    band.mEnabled = 1;
    // Filters depend on the sample rate, so a widget compared with this function must be set to
    // 48000 Hz first.
    band.mSampleRate = 48000.0f;
    designBand (band);
    // The list only points at the local band, which is enough because it is used up within the
    // return statement. The 1 / 48000 turns hertz into a fraction of the sample rate.
    const KXEqBand* list[] = { &band };
    return bandListMagnitude (hz, { 1, 1.0 / 48000.0, list });
}
} // namespace

TEST (TransferFunction, SlotsBecomeBandState)
{
    onMessageThread ([] {
        KXTransferFunctionWidget none (0, nullptr);
        // No bands leaves just the six display-wide slots, and the product over no bands is 1. In
        // the same way 32 bands give 5 * 32 + 6 = 166 slots.
        EXPECT_EQ (none.getNumParameters(), 6);
        EXPECT_EQ (none.combinedMagnitude (1000.0), 1.0);
        KXTransferFunctionWidget many (40, nullptr);
        EXPECT_EQ (many.getBandCount(), 32); // masks are 32-bit words
        EXPECT_EQ (many.getNumParameters(), 166);

        Bound t (2);
        auto& w = t.w;
        EXPECT_EQ (w.getNumParameters(), 16);
        // A reference, not a copy, so the checks below see each new value without fetching the
        // band again.
        const auto& band = w.getBand (1);
        EXPECT_EQ (band.settings().mFrequency, 10000.0);
        EXPECT_EQ (band.settings().mEnabled, 0u);
        EXPECT_EQ (band.red, 0.0);
        EXPECT_EQ (band.blue, 1.0);

        // A gain beyond the range is held at 24 dB: linear 10^1.2.
        w.setParameterValueAt (6, 30.0, false);
        EXPECT_EQ (w.getCurrentValue (6), 24.0);
        EXPECT_DOUBLE_EQ (band.settings().mGain, std::pow (10.0, 1.2));
        // Slot 8 is the width of band 1, held at its lower limit of 0.1 octave.
        w.setParameterValueAt (8, 0.05, false);
        EXPECT_EQ (band.settings().mWidth, 0.1);
        // Kinds are whole numbers: 4.7 ends as 4 and is not rounded up to 5.
        w.setParameterValueAt (9, 4.7, false);
        EXPECT_EQ (band.settings().mKind, 4u);
        // A frequency that is not a number falls to the lower limit of 20 Hz, so it can't spread
        // into the filter design.
        w.setParameterValueAt (7, std::nan (""), false);
        EXPECT_EQ (band.settings().mFrequency, 20.0);
        // Values from the plug-in never enable a band by themselves.
        EXPECT_EQ (band.settings().mEnabled, 0u);

        // The same value again does nothing at all: no value goes out.
        int calls = 0;
        w.valueListeners.push_back ([&] (KXWidget*) { ++calls; });
        // 24 is the value held after the limit was applied, not the 30 that was sent, so this
        // counts as unchanged.
        w.setParameterValueAt (6, 24.0, true);
        EXPECT_EQ (calls, 0);
        w.setParameterValueAt (6, 12.0, true);
        EXPECT_EQ (calls, 2); // with "AutoEnableBands" the band's enable goes out first
        EXPECT_EQ (w.getCurrentValue (5), 1.0);
        // Two bands have slots 0 to 15, so 16 is the first index that must be ignored.
        w.setParameterValueAt (16, 1.0, true); // beyond the slots
        EXPECT_EQ (calls, 2);

        // Gain ranges: ±36 dB starts the grid at -36 dB, the others at -24 dB.
        w.setParameterValueAt (13, 4.0, false);
        EXPECT_EQ (w.getRangeIndex(), 5);
        EXPECT_DOUBLE_EQ (w.getAxes().gridOriginY, std::pow (10.0, -1.8));
        EXPECT_DOUBLE_EQ (w.getAxes().gainMax, std::pow (10.0, 1.85));
        w.setParameterValueAt (13, 0.0, false);
        // The narrowest range checked shows only down to -3.5 dB, yet its grid still starts at -24
        // dB, well below the visible edge. Grid origin and axis limit are therefore separate
        // values.
        EXPECT_DOUBLE_EQ (w.getAxes().gridOriginY, std::pow (10.0, -1.2));
        EXPECT_DOUBLE_EQ (w.getAxes().gainMin, std::pow (10.0, -0.175));

        // Trace flags and the live readout bit.
        w.setParameterValueAt (12, 18.0, false);
        EXPECT_TRUE (w.getTraceFlag (1) && w.getTraceFlag (4) && ! w.getTraceFlag (0));
    });
}

TEST (TransferFunction, HiddenMaskAndAnalogModelOnlyWhileBound)
{
    onMessageThread ([] {
        // Built without Bound, because the slots have to start out unbound here.
        KXTransferFunctionWidget w (2, kColours);
        w.setSize (400, 200);
        // The value comes first and the slot second, the reverse of setParameterValueAt.
        w.setParameterMax (double (0x7FFFFF), 14);
        w.setParameterValueAt (14, 5.0, false);
        EXPECT_EQ (w.getHiddenMask(), 0u);
        w.setParameterValueAt (15, 1.0, false);
        EXPECT_FALSE (w.isAnalogModel());

        w.bindParameter (15, 0x616e6c67);
        // Binding alone is not enough: setting a default is what makes the display look at its
        // bindings. Only slot 15 is bound, yet the hidden mask in slot 14 takes effect from here
        // on too.
        w.setParameterDefault (0.0, 15); // the panel's binding step tells the display what is bound
        w.setParameterMax (1.0, 15);
        // The slot stores visible bands as set bits, so hidden ones are the clear bits: 0x7FFFFE
        // lacks bit 0, which gives a hidden mask of 1.
        w.setParameterValueAt (14, 0x7FFFFE, false);
        EXPECT_EQ (w.getHiddenMask(), 1u);
        w.setParameterValueAt (15, 1.0, false);
        EXPECT_TRUE (w.isAnalogModel());
    });
}

TEST (TransferFunction, LabelsAndNoteNames)
{
    char buffer[100];
    // Labels are rounded to stay short: 99.7 reads "100", and from 1000 up a "k" replaces the
    // thousands.
    const std::pair<double, const char*> frequencies[] = { { 10.0, "10" }, { 99.7, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" }, { 2500.0, "2.5k" } };
    for (const auto& [hz, text] : frequencies)
    {
        formatFrequencyLabel (hz, buffer);
        EXPECT_STREQ (buffer, text) << hz;
    }
    // The label drops the sign, so -24 dB and 24 dB read the same. The function takes linear gain,
    // hence the conversion in the loop.
    const std::pair<double, const char*> gains[] = { { -24.0, "24" }, { -12.0, "12" }, { 0.0, "0" }, { 12.0, "12" }, { 24.0, "24" } };
    for (const auto& [db, text] : gains)
    {
        formatDecibelLabel (std::pow (10.0, db / 20.0), buffer);
        EXPECT_STREQ (buffer, text) << db;
    }

    // Cents measure the distance to the nearest named note: 10 Hz against 9.7227 Hz is 1200 * log2
    // (1.02852), about +48.7. C4 shows no cents at all, and frequencies as low as 4 Hz or 0 give
    // an empty name.
    const std::pair<double, const char*> notes[] = {
        { 440.0, "A4 (-0.0 cents)" },   { 261.63, "C4" },        { 10.0, "Eb-1 (+48.7 cents)" }, { 22050.0, "F10 (-23.5 cents)" },
        { 466.16, "Bb4 (-0.0 cents)" }, { 32.7, "C1 (-0.2 cents)" },
        // Below the lowest C of the table the name still comes from it.
        { 7.9, "B-2 (+40.6 cents)" },   { 4.0, "" },             { 0.0, "" },
    };
    for (const auto& [hz, text] : notes)
        EXPECT_EQ (noteNameForFrequency (hz).toStdString(), text) << hz;

    // Hertz get one decimal and kilohertz two. The switch lies above 1000 itself, which still
    // reads in hertz, while 1004 already reads "1.00 kHz".
    const std::pair<double, const char*> readouts[] = { { 1000.0, "1000.0 Hz" }, { 1004.0, "1.00 kHz" }, { 20.0, "20.0 Hz" }, { 19846.0, "19.85 kHz" } };
    for (const auto& [hz, text] : readouts)
        EXPECT_EQ (readoutFrequencyText (hz).toStdString(), text) << hz;
}

TEST (TransferFunction, CurvesAgreeWithTheFilterLibrary)
{
    onMessageThread ([] {
        Bound t (3);
        auto& w = t.w;
        // Has to match the rate fixed in libraryMagnitude, or the two sets of filters would
        // differ.
        w.setSampleRate (48000.0f);
        t.setBand (0, 1.0, 6.0, 200.0, 1.0, 0.0);
        t.setBand (1, 1.0, -9.0, 3000.0, 0.5, 0.0);
        t.setBand (2, 1.0, 0.0, 12000.0, 1.0, 3.0);
        const double frequencies[] = { 20.0, 100.0, 200.0, 1000.0, 3000.0, 5000.0, 12000.0, 20000.0 };
        for (double f : frequencies)
        {
            // Bands are in series, so their linear magnitudes multiply. The tolerance is scaled by
            // the expected value to stay relative.
            const double expected = libraryMagnitude (f, 6.0, 200.0, 1.0, 0) * libraryMagnitude (f, -9.0, 3000.0, 0.5, 0)
                                    * libraryMagnitude (f, 0.0, 12000.0, 1.0, 3);
            EXPECT_NEAR (w.combinedMagnitude (f), expected, 1e-12 * expected) << f;
            EXPECT_NEAR (w.bandMagnitude (1, f), libraryMagnitude (f, -9.0, 3000.0, 0.5, 0), 1e-12) << f;
        }
        // A disabled band contributes 1.
        w.setParameterValueAt (5, 0.0, false);
        // 3000 Hz is the centre of band 1, where its -9 dB would show most if the band still
        // counted.
        EXPECT_NEAR (w.combinedMagnitude (3000.0), libraryMagnitude (3000.0, 6.0, 200.0, 1.0, 0) * libraryMagnitude (3000.0, 0.0, 12000.0, 1.0, 3), 1e-12);
        w.setParameterValueAt (5, 1.0, false);

        // The drawn curve sits where the library's response puts it, column by column.
        RecordingTarget target;
        w.drawCombinedCurve (target);
        const auto& frame = w.getFrame();
        // Stops the test here, since the loop below would check next to nothing if few points had
        // been drawn.
        ASSERT_GT (target.points.size(), 100u);
        int checked = 0;
        for (const auto& p : target.points)
        {
            if (p.x < frame.getInnerLeft() || p.x > frame.getInnerRight() - 1.0)
                continue; // the fill's closing edges
            // The frame's horizontal axis runs in fractions of the sample rate, so the result is
            // multiplied by 48000 to get hertz.
            const double hz = frame.pixelToX (p.x) * 48000.0;
            const double magnitude = libraryMagnitude (hz, 6.0, 200.0, 1.0, 0) * libraryMagnitude (hz, -9.0, 3000.0, 0.5, 0)
                                     * libraryMagnitude (hz, 0.0, 12000.0, 1.0, 3);
            // The curve may run 3 pixels past the plot's top and bottom and is held there; in
            // between it lies one pixel above the exact position, as the handles do.
            const double y = juce::jlimit (frame.getInnerTop() - 3.0, frame.getInnerBottom() - 1.0 - 0.5 + 3.0, frame.yToPixel (magnitude) - 1.0);
            EXPECT_NEAR (p.y, y, 1e-6) << hz;
            ++checked;
        }
        EXPECT_GT (checked, 100);

        // Handles: frequency across, gain up, width handles an octave either side.
        const auto& b0 = w.getBand (0);
        EXPECT_EQ (b0.handleX, (int) frame.xToPixel (200.0 / 48000.0));
        EXPECT_EQ (b0.handleY, (int) (frame.yToPixel (std::pow (10.0, 6.0 / 20.0)) - 1.0));
        // The width handles sit at the centre frequency times and divided by 2^width: with 200 Hz
        // and 1 octave that is 400 and 100 Hz.
        EXPECT_EQ (b0.upperX, (int) frame.xToPixel (400.0 / 48000.0));
        EXPECT_EQ (b0.lowerX, (int) frame.xToPixel (100.0 / 48000.0));
    });
}

TEST (TransferFunction, KernelModeDrawsTheFirstBandsTaps)
{
    onMessageThread ([] {
        // The top bit of the band count selects this mode, and the rest is still the count. The
        // slots are laid out differently here: 0 is the frequency and 1 the width.
        KXTransferFunctionWidget w (2 | (int32_t) 0x80000000, kColours);
        w.setSize (400, 200);
        EXPECT_TRUE (w.isAnalyzerOn());
        EXPECT_DOUBLE_EQ (w.getAxes().gainMax, std::pow (10.0, 0.5));
        w.setParameterValueAt (0, 1000.0, false);
        w.setParameterValueAt (1, 1.0, false);
        EXPECT_EQ (w.getBand (0).settings().mFrequency, 1000.0);

        KXFIRBand fir;
        fir.mKind = 0;
        fir.mFrequency = 1000.0;
        fir.mWidth = 1.0;
        // The widget's rate is never set in this test, so the reference is designed for 44100 Hz,
        // the rate it starts with.
        fir.mSampleRate = 44100.0f;
        fir.mTapCount = 99;
        std::vector<float> taps (99);
        // The band only borrows this storage, so the vector must outlive it, and every field has
        // to be set before the design call fills the taps.
        fir.mTaps = taps.data();
        designFIRBand (fir);
        const KXFIRBand* list[] = { &fir };
        for (double f : { 100.0, 1000.0, 5000.0 })
            EXPECT_NEAR (w.combinedMagnitude (f), firMagnitude (f / 44100.0, { 1, 1.0, list }), 1e-9) << f;
    });
}

TEST (TransferFunction, GesturesOfDragsClicksAndKeys)
{
    onMessageThread ([] {
        Bound t (3);
        auto& w = t.w;
        t.setBand (0, 1.0, 0.0, 100.0, 1.0, 0.0);
        t.setBand (1, 1.0, 6.0, 1000.0, 1.0, 0.0);
        t.setBand (2, 0.0, -6.0, 8000.0, 1.0, 0.0);

        // A move drag: one gesture on enable, gain and frequency of the band, however long.
        const auto h = t.handleOf (1);
        w.mouseDown (mouseAt (w, h));
        // Selection masks carry one bit per band: 2 is bit 1, so only band 1 is selected.
        EXPECT_EQ (w.getSelectionMask(), 2u);
        EXPECT_TRUE (w.isDragging());
        w.mouseDrag (dragTo (w, h + juce::Point<int> (30, 10), h));
        w.mouseDrag (dragTo (w, h + juce::Point<int> (60, 20), h));
        w.mouseUp (mouseAt (w, h + juce::Point<int> (60, 20)));
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 5, 6, 7 }));
        EXPECT_EQ (t.touches (7), 1);
        // Right raises the frequency and down lowers the gain; 10^0.3 is the 6 dB the band started
        // from.
        EXPECT_GT (w.getBand (1).settings().mFrequency, 1000.0);
        EXPECT_LT (w.getBand (1).settings().mGain, std::pow (10.0, 0.3));

        // A click without a drag keeps the band where it is.
        t.controller.log.clear();
        const double gain = w.getBand (1).settings().mGain, frequency = w.getBand (1).settings().mFrequency;
        w.mouseDown (mouseAt (w, t.handleOf (1)));
        w.mouseUp (mouseAt (w, t.handleOf (1)));
        EXPECT_NEAR (w.getBand (1).settings().mGain, gain, 1e-9 * gain);
        EXPECT_EQ (w.getBand (1).settings().mFrequency, frequency);
        // Even a click that moves nothing opens and closes the three gestures of a move.
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 5, 6, 7 }));

        // c held: a click toggles the band's enable in a gesture of its own; no drag follows.
        t.controller.log.clear();
        t.heldKeys = { 'c' };
        w.mouseDown (mouseAt (w, t.handleOf (0)));
        EXPECT_FALSE (w.isDragging());
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        EXPECT_EQ (w.getCurrentValue (0), 0.0);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 0 }));

        // c and x: the kind cycles.
        t.controller.log.clear();
        t.heldKeys = { 'c', 'x' };
        w.mouseDown (mouseAt (w, t.handleOf (0)));
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        EXPECT_EQ (w.getBand (0).settings().mKind, 1u);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 4 }));

        // x alone: a width drag, one gesture on the width. The first drag step starts the
        // width measure; dragging a disabled band enables it.
        t.controller.log.clear();
        t.heldKeys = { 'x' };
        const auto h0 = t.handleOf (0);
        w.mouseDown (mouseAt (w, h0));
        EXPECT_EQ (w.getDragMode(), 3);
        // Counting starts at the first step, not at the press: from +5 to +25 is 20 pixels, and
        // the width goes from 1.0 to 1.2, or 0.01 octave per pixel.
        w.mouseDrag (dragTo (w, h0 + juce::Point<int> (5, 0), h0));
        w.mouseDrag (dragTo (w, h0 + juce::Point<int> (25, 0), h0));
        w.mouseUp (mouseAt (w, h0 + juce::Point<int> (25, 0)));
        EXPECT_NEAR (w.getBand (0).settings().mWidth, 1.2, 1e-9);
        EXPECT_EQ (w.getCurrentValue (0), 1.0);
        // The enable in slot 0 changed as well, but without a gesture of its own.
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 3 }));
        t.heldKeys.clear();

        // Double click: enable toggles.
        t.controller.log.clear();
        w.mouseDown (mouseAt (w, t.handleOf (0), juce::ModifierKeys::leftButtonModifier, { -1, -1 }, false, 2));
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        EXPECT_EQ (w.getCurrentValue (0), 0.0);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 0 }));

        // A width handle of the selected band: a gesture on its width.
        t.controller.log.clear();
        // Width handles belong to the selected band, so this click selects band 0, and its own
        // gestures are then cleared from the log.
        w.mouseDown (mouseAt (w, t.handleOf (0)));
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        t.controller.log.clear();
        const juce::Point<int> upper (w.getBand (0).upperX, w.getBand (0).upperY);
        w.mouseDown (mouseAt (w, upper));
        EXPECT_EQ (w.getDragMode(), 1);
        w.mouseDrag (dragTo (w, upper + juce::Point<int> (40, 0), upper));
        w.mouseUp (mouseAt (w, upper + juce::Point<int> (40, 0)));
        EXPECT_GT (w.getBand (0).settings().mWidth, 1.2);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 3 }));

        // z while moving auditions the band; releasing restores its kind and width.
        t.controller.log.clear();
        const double width = w.getBand (0).settings().mWidth;
        const auto kind = w.getBand (0).settings().mKind;
        const auto h1 = t.handleOf (0);
        w.mouseDown (mouseAt (w, h1));
        // z goes down only after the press, so the press starts an ordinary move and the next drag
        // step begins the audition: the narrowest width, 0.1 octave, at a linear gain of 10, which
        // is 20 dB.
        t.heldKeys = { 'z' };
        w.mouseDrag (dragTo (w, h1 + juce::Point<int> (5, 0), h1));
        EXPECT_TRUE (w.isAuditioning());
        EXPECT_EQ (w.getBand (0).settings().mWidth, 0.1);
        EXPECT_NEAR (w.getBand (0).settings().mGain, 10.0, 1e-9);
        t.heldKeys.clear();
        w.mouseUp (mouseAt (w, h1 + juce::Point<int> (5, 0)));
        EXPECT_FALSE (w.isAuditioning());
        EXPECT_EQ (w.getBand (0).settings().mWidth, width);
        EXPECT_EQ (w.getBand (0).settings().mKind, kind);
        // Kind and width were changed and restored during the audition without gestures; only the
        // move's three slots show up.
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 0, 1, 2 }));

        // Keys: c, x, z and v are taken in either case while they act as modifiers.
        EXPECT_TRUE (w.keyPressed (juce::KeyPress ('x')));
        EXPECT_TRUE (w.keyPressed (juce::KeyPress ('V')));
        EXPECT_FALSE (w.keyPressed (juce::KeyPress ('a')));
        t.heldKeys = { 'v' };
        EXPECT_TRUE (w.keyStateChanged (true));
        t.heldKeys.clear();
        EXPECT_FALSE (w.keyStateChanged (false));
    });
}

TEST (TransferFunction, RubberBandSelectionAndAutoEnable)
{
    onMessageThread ([] {
        Bound t (3);
        auto& w = t.w;
        t.setBand (0, 1.0, 0.0, 100.0, 1.0, 0.0);
        t.setBand (1, 1.0, 0.0, 1000.0, 1.0, 0.0);
        t.setBand (2, 0.0, 0.0, 8000.0, 1.0, 0.0);

        // Both handles lie at 0 dB, so the corners span a box 30 pixels high around them. Band 2,
        // at 8000 Hz, stays to the right of it.
        const auto a = t.handleOf (0) - juce::Point<int> (15, 15), b = t.handleOf (1) + juce::Point<int> (15, 15);
        w.mouseDown (mouseAt (w, a));
        EXPECT_EQ (w.getDragMode(), 4);
        w.mouseDrag (dragTo (w, b, a));
        EXPECT_EQ (w.getSelectionMask(), 3u);
        w.mouseUp (mouseAt (w, b));
        // Selecting changes no parameter, so nothing may reach the controller.
        EXPECT_TRUE (t.controller.log.empty());

        // Moving two selected bands: gestures on both; band 2 (disabled) is untouched.
        const auto h = t.handleOf (1);
        // Pressing a band that is already selected keeps the whole selection, so both bands move.
        w.mouseDown (mouseAt (w, h));
        w.mouseDrag (dragTo (w, h + juce::Point<int> (10, 0), h));
        w.mouseUp (mouseAt (w, h + juce::Point<int> (10, 0)));
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 0, 1, 2, 5, 6, 7 }));

        // Dragging the disabled band enables it (the setting is on).
        t.controller.log.clear();
        const auto h2 = t.handleOf (2);
        // Band 2 is not in the selection, so pressing it replaces the selection, and bands 0 and 1
        // stay out of the gestures below.
        w.mouseDown (mouseAt (w, h2));
        w.mouseDrag (dragTo (w, h2 + juce::Point<int> (0, -10), h2));
        w.mouseUp (mouseAt (w, h2 + juce::Point<int> (0, -10)));
        EXPECT_EQ (w.getCurrentValue (10), 1.0);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 10, 11, 12 }));
    });
}

TEST (TransferFunction, HideAndReveal)
{
    onMessageThread ([] {
        Bound t (3);
        auto& w = t.w;
        // With three bands the hidden mask is slot 19, that is 5 * 3 + 4. The maximum comes before
        // the default, so it is in place when the display looks at its bindings.
        w.setParameterMax (double (0x7FFFFF), 19);
        w.setParameterDefault (0.0, 19); // makes the display look at its bindings
        t.setBand (0, 1.0, 0.0, 100.0, 1.0, 0.0);
        t.setBand (1, 1.0, 0.0, 1000.0, 1.0, 0.0);

        // Nothing hidden: the reveal keys on an empty spot do nothing.
        t.heldKeys = { 'z', 'c', 'x' };
        w.mouseDown (mouseAt (w, { w.getPlotArea().getX() + 5, w.getPlotArea().getY() + 5 }));
        EXPECT_FALSE (w.isDragging());
        EXPECT_EQ (w.getHiddenMask(), 0u);
        EXPECT_TRUE (t.controller.log.empty());

        // Hide band 1: it is switched off and leaves the selection.
        w.mouseDown (mouseAt (w, t.handleOf (1)));
        w.mouseUp (mouseAt (w, t.handleOf (1)));
        EXPECT_EQ (w.getHiddenMask(), 2u);
        EXPECT_EQ (w.getCurrentValue (5), 0.0);
        EXPECT_EQ (w.getSelectionMask(), 0u);
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 5, 19 }));

        // Reveal: it comes back where the press was, as an enabled 1-octave peak.
        t.controller.log.clear();
        const juce::Point<int> at (w.getPlotArea().getCentreX(), w.getPlotArea().getCentreY());
        w.mouseDown (mouseAt (w, at));
        EXPECT_EQ (w.getHiddenMask(), 0u);
        EXPECT_EQ (w.getSelectionMask(), 2u);
        EXPECT_EQ (w.getCurrentValue (5), 1.0);
        EXPECT_EQ (w.getCurrentValue (8), 1.0);
        EXPECT_EQ (w.getCurrentValue (9), 0.0);
        EXPECT_NEAR (w.getCurrentValue (7), w.pixelToBandValues (at).first, 1e-9);
        t.heldKeys.clear();
        w.mouseUp (mouseAt (w, at));
        // Called only for the checks it makes inside; the list itself is not needed.
        t.touchedSlots(); // every gesture closed
    });
}

TEST (TransferFunction, WheelGesturesEndAfterTheQuietTime)
{
    onMessageThread ([] {
        Bound t (2);
        auto& w = t.w;
        FakeClock clock;
        // Time and timer are both driven by hand, so the quiet time passes without any waiting.
        w.setClock (clock.source());
        t.setBand (0, 1.0, 0.0, 1000.0, 1.0, 0.0);
        // The wheel acts on selected bands, so band 0 is selected first.
        w.mouseDown (mouseAt (w, t.handleOf (0)));
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        t.controller.log.clear();

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.5f;
        // The setting is shared by all widgets, so the old value is kept and restored at the end.
        // It must be on here, as it is what makes a wheel without modifiers do nothing.
        const bool requireMod = KXTransferFunctionWidget::requireModifierForWidthWheel();
        KXTransferFunctionWidget::setRequireModifierForWidthWheel (true);
        w.mouseWheelMove (mouseAt (w, t.handleOf (0), {}), wheel); // plain wheel: nothing
        EXPECT_TRUE (t.controller.log.empty());

        // Gain with Shift, three steps 100 ms apart: one gesture.
        const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        for (int i = 0; i < 3; ++i)
        {
            w.mouseWheelMove (mouseAt (w, t.handleOf (0), shift), wheel);
            clock.now += 0.1;
            w.timerCallback();
        }
        // Three steps of 0.05 dB each at a wheel delta of 0.5. The last step is only 100 ms old,
        // so the gesture is still open; another 250 ms makes 350 ms of quiet, and the timer closes
        // it.
        EXPECT_NEAR (w.getCurrentValue (1), 0.15, 1e-9);
        EXPECT_EQ (t.touches (1), 1);
        EXPECT_EQ (t.releases (1), 0);
        clock.now += 0.25;
        w.timerCallback();
        EXPECT_EQ (t.releases (1), 1);
        EXPECT_EQ (w.getPendingWheelGestures(), 0u);

        // Frequency with Ctrl, width with Alt.
        w.mouseWheelMove (mouseAt (w, t.handleOf (0), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), wheel);
        EXPECT_NEAR (w.getCurrentValue (2), 1025.0, 1e-9);
        w.mouseWheelMove (mouseAt (w, t.handleOf (0), juce::ModifierKeys (juce::ModifierKeys::altModifier)), wheel);
        EXPECT_NEAR (w.getCurrentValue (3), 1.5, 1e-9);
        // Frequency and width are pending separately, although both belong to the same band.
        EXPECT_EQ (w.getPendingWheelGestures(), 2u);
        clock.now += 0.31;
        w.timerCallback();
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 1, 2, 3 }));
        KXTransferFunctionWidget::setRequireModifierForWidthWheel (requireMod);
    });
}

TEST (TransferFunction, MenusSendInGestures)
{
    onMessageThread ([] {
        Bound t (2);
        auto& w = t.w;
        // The maximum has to be 31 to leave room for the readout bit, which is worth 16, above the
        // four lower flags.
        w.setParameterMax (31.0, 12);
        const bool autoEnable = KXTransferFunctionWidget::autoEnableBands();
        const bool requireMod = KXTransferFunctionWidget::requireModifierForWidthWheel();

        ScriptedMenus menus;
        // One answer is used per menu opened: range 3, live readout, auto enable, the width wheel
        // option, and 0 for a menu closed without a choice.
        menus.answers = { 3, 11, 10, 14, 0 };
        const auto right = juce::ModifierKeys::rightButtonModifier;
        const juce::Point<int> empty (w.getPlotArea().getX() + 3, w.getPlotArea().getBottom() - 3);
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_EQ (menus.currentIds[0], 4);
        // Compares only from the first separator on, which leaves out the range items. The ticks
        // depend on the settings at the start, so they are put together from the saved values.
        EXPECT_EQ (menus.shown[0].substr (menus.shown[0].find ("--")),
                   "-- 10:Auto Enable Filter when Filter Parameter Changes" + std::string (autoEnable ? " tick" : "")
                       + " [Filter Band Enable will turn on when you change any parameter for the band when this item is checked] -- "
                         "11:Show Live Readout [Show Frequency, Note and Gain at current mouse position] 14:Require Option for "
                         "scrollwheel change of BW"
                       + std::string (requireMod ? " tick" : "")
                       + " [Require Option modifier key for scrollwheel to change BW of selected bands]");
        EXPECT_EQ (w.getRangeIndex(), 3);

        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_TRUE (w.isLiveReadoutOn());
        // 23 is 16 + 7: the three flags that were on stay on, and the readout bit is added.
        EXPECT_EQ (w.getCurrentValue (12), 23.0); // inst, avg, left and the readout bit
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_EQ (KXTransferFunctionWidget::autoEnableBands(), ! autoEnable);
        EXPECT_EQ (getGlobalPreferences()->getBoolValue ("AutoEnableBands", autoEnable), ! autoEnable);
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_EQ (KXTransferFunctionWidget::requireModifierForWidthWheel(), ! requireMod);
        w.mouseDown (mouseAt (w, empty, right)); // dismissed
        // Only the range and the readout are slots; the two shared settings change without a
        // gesture.
        EXPECT_EQ (t.touchedSlots(), (std::vector<int> { 12, 13 }));
        KXTransferFunctionWidget::setAutoEnableBands (autoEnable);
        KXTransferFunctionWidget::setRequireModifierForWidthWheel (requireMod);

        // With the readout slot's maximum at 16 the item is offered but the bit stays out.
        w.setParameterMax (16.0, 12);
        menus.answers = { 11 };
        // This first choice only switches off the bit set earlier. The second one would switch it
        // on again, but 7 + 16 is 23 and above the maximum, so the value stays 7.
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_FALSE (w.isLiveReadoutOn());
        menus.answers = { 11 };
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_EQ (w.getCurrentValue (12), 7.0);

        // The analog model item appears once its slot is bound; it is the last slot.
        menus.answers = { 12 };
        // The slot has had an id from the start, but the display takes notice of it only once a
        // default is set.
        w.setParameterDefault (0.0, 15);
        w.setParameterMax (1.0, 15);
        w.mouseDown (mouseAt (w, empty, right));
        EXPECT_NE (menus.shown.back().find ("12:Sauce [Enable Analog EQ model]"), std::string::npos);
        EXPECT_TRUE (w.isAnalogModel());
        EXPECT_EQ (w.getCurrentValue (15), 1.0);
    });
}

TEST (TransferFunction, PaintsBandsHandlesAndTheReadout)
{
    onMessageThread ([] {
        Bound t (3);
        auto& w = t.w;
        // Opposite gains keep the two bands' handles and curves apart in the picture.
        t.setBand (0, 1.0, 12.0, 300.0, 1.0, 0.0);
        t.setBand (1, 1.0, -12.0, 3000.0, 1.0, 0.0);
        auto image = paintOf (w);
        auto red = [] (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 60 && c.getBlue() < 60; };
        auto green = [] (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 80 && c.getBlue() < 80; };
        const int redBefore = countPixels (image, red);
        // Counted from zero this is band 0, the red one.
        EXPECT_GT (redBefore, 0);   // band 1's handle (darkened: not selected)
        EXPECT_GT (countPixels (image, green), 100); // the combined curve

        // Selecting band 1 adds its own curve, filled beneath.
        w.mouseDown (mouseAt (w, t.handleOf (0)));
        w.mouseUp (mouseAt (w, t.handleOf (0)));
        image = paintOf (w);
        EXPECT_GT (countPixels (image, red), redBefore + 100);

        // The readout: the pointed frequency, its note and the combined response there (not the
        // pointer's height).
        const juce::Point<int> at ((int) w.getFrame().xToPixel (300.0 / 44100.0), 50);
        const auto lines = w.getReadoutLines (at);
        ASSERT_EQ (lines.size(), 3);
        const double hz = w.pixelToBandValues (at).first;
        EXPECT_EQ (lines[0], readoutFrequencyText (hz));
        EXPECT_EQ (lines[1], noteNameForFrequency (hz));
        EXPECT_EQ (lines[2], juce::String (20.0 * std::log10 (w.combinedMagnitude (hz)), 2) + " dB");

        // The readout box shows while the pointer is over the display.
        auto white = [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; };
        // Taken before the readout is switched on, so the same count after the pointer leaves
        // shows that nothing of the box remains.
        const int whiteBefore = countPixels (paintOf (w), white);
        w.setParameterValueAt (17, 16.0, false); // the trace flags of three bands: the readout bit
        w.mouseEnter (mouseAt (w, at));
        EXPECT_GT (countPixels (paintOf (w), white), whiteBefore + 100);
        w.mouseExit (mouseAt (w, at));
        EXPECT_EQ (countPixels (paintOf (w), white), whiteBefore);
    });
}
