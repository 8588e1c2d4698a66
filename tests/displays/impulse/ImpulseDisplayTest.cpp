#include "displays/impulse/KXImpulseDisplayWidget.h"
#include "support/Eventually.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace KXTest;

namespace
{
/** An analyser whose response is `level` in every sample, level being the value of slot 0. It
    records, for each computation, how many paints the widget had made by then, and whether a
    parameter change ever overlapped a computation. */
class FakeAnalyser : public IKXImpulseAnalyser
{
public:
    FakeAnalyser (const KXImpulseDisplayWidget& w, int n) : widget (w), samples ((size_t) n, 0.0f) {}

    const float* data (int channel) override { return channel == 0 ? samples.data() : nullptr; }
    int length() override { return (int) samples.size(); }

    void process() override
    {
        enter();
        paintsAtProcess.push_back (widget.getPaintCount());
        std::fill (samples.begin(), samples.end(), (float) level);
        ++processed;
        leave();
    }

    void setParameter (int slot, double value) override
    {
        enter();
        if (slot == 0)
            level = value;
        leave();
    }

    const KXImpulseDisplayWidget& widget;
    std::vector<float> samples;
    double level = 0.0;
    std::vector<int> paintsAtProcess; // written by the worker, read once it waits
    std::atomic<int> processed { 0 };
    std::atomic<int> overlaps { 0 };

private:
    void enter()
    {
        if (inside.exchange (true))
            ++overlaps;
    }
    void leave() { inside = false; }

    std::atomic<bool> inside { false };
};

int greenPixelsInPlot (KXImpulseDisplayWidget& w)
{
    const auto image = paintOf (w);
    const auto p = w.getPlotArea();
    int n = 0;
    for (int y = p.getY(); y < p.getBottom(); ++y)
        for (int x = p.getX(); x < p.getRight(); ++x)
            if (image.getPixelAt (x, y).getGreen() > 150 && image.getPixelAt (x, y).getRed() < 100)
                ++n;
    return n;
}
} // namespace

TEST (ImpulseDisplay, ClickTogglesTheModeAndSlotsKeepTheirRanges)
{
    onMessageThread ([] {
        KXImpulseDisplayWidget w (nullptr);
        w.setSize (300, 120);
        EXPECT_EQ (w.getNumParameters(), 10);
        EXPECT_TRUE (w.isLogarithmic());
        w.mouseDown (mouseAt (w, { 10, 10 }));
        EXPECT_FALSE (w.isLogarithmic());
        w.mouseDown (mouseAt (w, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (w.isLogarithmic());

        // Until the panel sets a range every value is held at 0.
        w.setParameterValueAt (3, 7.0, false);
        EXPECT_EQ (w.getCurrentValue (3), 0.0);
        w.setParameterMin (-1.0, 3);
        w.setParameterMax (5.0, 3);
        w.setParameterDefault (2.0, 3);
        for (auto [in, out] : { std::pair { 7.0, 5.0 }, { -3.0, -1.0 }, { 2.5, 2.5 }, { std::nan (""), -1.0 } })
        {
            w.setParameterValueAt (3, in, false);
            EXPECT_EQ (w.getCurrentValue (3), out) << in;
        }
        EXPECT_EQ (w.getParameterDefault (3), 2.0);
        EXPECT_EQ (w.getCurrentValue (10), 0.0);
        EXPECT_EQ (w.getParameterMax (10), 1.0);
        EXPECT_FALSE (w.isAnalysisRequested()); // nothing to analyse without an analyser

        // Plot area: the label strips left, above and below, and the box 2 pixels round it.
        const juce::Font font (11.0f * 1.1f);
        EXPECT_EQ (w.getPlotArea().getX(), (int) font.getStringWidthFloat ("+24+"));
        EXPECT_EQ (w.getPlotArea().getRight(), 298);
        EXPECT_EQ (w.getBox(), w.getPlotArea().expanded (2));

        // Without an analyser: the black panel and nothing in it.
        EXPECT_EQ (greenPixelsInPlot (w), 0);
        EXPECT_EQ (paintOf (w).getPixelAt (w.getPlotArea().getCentreX(), w.getPlotArea().getCentreY()), juce::Colour (0xFF000000));
    });
}

TEST (ImpulseDisplayThreads, EachResultIsPaintedBeforeTheNextAnalysisStarts)
{
    std::unique_ptr<KXImpulseDisplayWidget> w;
    FakeAnalyser* analyser = nullptr;
    ASSERT_TRUE (runOnMessageThread ([&] {
        w = std::make_unique<KXImpulseDisplayWidget> (nullptr);
        w->setSize (300, 120);
        w->setParameterMax (10.0, 0);
        auto a = std::make_unique<FakeAnalyser> (*w, 3000);
        analyser = a.get();
        w->setAnalyser (std::move (a));
        w->timerCallback(); // the request timer, without waiting for it
    }));

    // First result: an all-zero response, published and waiting for its paint.
    ASSERT_TRUE (eventually ([&] { return analyser->processed == 1 && w->isWaitingForPaint(); }, std::chrono::seconds (10)));
    EXPECT_EQ (w->getPublishedLength(), 3000);

    // A new request now waits for that paint.
    ASSERT_TRUE (runOnMessageThread ([&] {
        w->setParameterValueAt (0, 1.0, false);
        EXPECT_TRUE (w->isAnalysisRequested());
        w->timerCallback();
        EXPECT_FALSE (w->isAnalysisRequested());
        // Silence shows an empty logarithmic plot.
        EXPECT_EQ (greenPixelsInPlot (*w), 0);
    }));
    ASSERT_TRUE (eventually ([&] { return analyser->processed == 2 && w->isWaitingForPaint(); }, std::chrono::seconds (10)));
    EXPECT_EQ (analyser->paintsAtProcess, (std::vector<int> { 0, 1 }));

    ASSERT_TRUE (runOnMessageThread ([&] {
        // A response at 0 dB fills the plot from top to bottom in every inner column.
        const auto p = w->getPlotArea();
        EXPECT_GE (greenPixelsInPlot (*w), (p.getWidth() - 2) * (p.getHeight() - 1));
        w->mouseDown (mouseAt (*w, { 5, 5 }));
        // Linear mode: a flat response is drawn as a line at the top of its scale.
        EXPECT_GT (greenPixelsInPlot (*w), 0);
        EXPECT_LT (greenPixelsInPlot (*w), 3 * p.getWidth());

        w->setParameterValueAt (0, 0.5, false);
        w->timerCallback();
    }));
    ASSERT_TRUE (eventually ([&] { return analyser->processed == 3 && w->isWaitingForPaint(); }, std::chrono::seconds (10)));
    EXPECT_EQ (analyser->paintsAtProcess.back(), 4); // every paint of the block above came first
    EXPECT_EQ (analyser->overlaps, 0);

    // The worker waits for a paint that never comes; the widget still goes at once.
    ASSERT_TRUE (runOnMessageThread ([&] {
        w->setParameterValueAt (0, 0.25, false);
        w->timerCallback();
        w.reset();
    }));
}
