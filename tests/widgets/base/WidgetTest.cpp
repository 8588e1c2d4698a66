/*
 * Checks the base widget's text colour and alignment, its state flags, the rule for taking the
 * mouse wheel, painting through a cached image, and the panel drawing helpers. The test bodies run
 * through KXTest::onMessageThread because they touch JUCE components. CountingWidget counts the
 * calls the base class makes into its overrides, and the cache test reads both those counts and
 * the pixels of the cached image. The wheel policy is a static setting shared by all widgets, so
 * the test that changes it has to put it back.
 */
#include "support/GuiTestHelpers.h"
#include "widgets/base/KXCachingComponentInterface.h"
#include "widgets/base/KXWidget.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Paints blue while isCacheRendering() is true and nothing otherwise, so a blue pixel in the
// cached image proves that paint ran with the flag on.
class CountingWidget : public KXWidget
{
public:
    void updatesFinished() override { ++finished; }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        if (isCacheRendering())
            g.fillAll (juce::Colours::blue);
    }
    int finished = 0;
    int paints = 0;
};
} // namespace

TEST (Widget, TextColourAlignmentAndFixedColours)
{
    KXTest::onMessageThread ([] {
        KXWidget w;
        EXPECT_FALSE (w.usesTextColour());
        // Until setTextColour is called the colour is derived: full contrast against 0xFFD0D0D0,
        // the same grey that getLightGreyColour returns further down.
        EXPECT_EQ (w.getTextColour(), juce::Colour (0xFFD0D0D0).contrasting (1.0f));
        w.setTextColour (juce::Colours::red);
        EXPECT_TRUE (w.usesTextColour());
        EXPECT_EQ (w.getTextColour(), juce::Colours::red);

        EXPECT_EQ (w.getTextJustification(), juce::Justification (juce::Justification::centred));
        // The first code is horizontal (0 left, 2 right) and the second vertical (2 bottom).
        w.setTextAlignment (0, 2);
        EXPECT_EQ (w.getTextJustification(), juce::Justification (juce::Justification::left | juce::Justification::bottom));
        // 7 is no known vertical code and adds no vertical flag, so the result is the bare right
        // flag, not right combined with a centring flag.
        w.setTextAlignment (2, 7);
        EXPECT_EQ (w.getTextJustification(), juce::Justification (juce::Justification::right));

        EXPECT_EQ (KXWidget::getBlackColour().getARGB(), 0xFF000000u);
        EXPECT_EQ (KXWidget::getMidGreyColour().getARGB(), 0xFF808080u);
        EXPECT_EQ (KXWidget::getLightGreyColour().getARGB(), 0xFFD0D0D0u);
        // Codes 0 to 3 have opaque colours; 4 to 7 must give fully transparent black, not wrap
        // round to the first four.
        const juce::uint32 indicators[] = { 0xFFFF0000, 0xFF0000FF, 0xFF008000, 0xFFFFFF00, 0, 0, 0, 0 };
        for (unsigned code = 0; code < 8; ++code)
            EXPECT_EQ (KXWidget::getIndicatorColour (code).getARGB(), indicators[code]) << code;
    });
}

TEST (Widget, StateFlagsAndLayout)
{
    KXTest::onMessageThread ([] {
        CountingWidget w;
        // Repeated calls with the same value add nothing: two calls with true leave finished at 0,
        // and the two calls with false raise it to 1, not 2.
        w.setUpdatesPending (true);
        w.setUpdatesPending (true);
        EXPECT_EQ (w.finished, 0);
        w.setUpdatesPending (false);
        w.setUpdatesPending (false);
        EXPECT_EQ (w.finished, 1);

        w.setLayoutBounds ({ 10, 20, 30, 40 });
        EXPECT_EQ (w.getLayoutBounds(), juce::Rectangle<int> (10, 20, 30, 40));

        juce::Component parent;
        // addChildComponent takes no ownership, so parent and child can both live on the stack.
        parent.addChildComponent (w);
        // The odd width tests the rounding of the centre: 10 + 31 / 2 = 10 + 15 = 25, the half
        // pixel being dropped.
        w.setBounds (10, 0, 31, 5);
        EXPECT_EQ (w.getCentreX(), 25);
        EXPECT_EQ (w.getSelectionBounds(), w.getBounds());
        w.toggleSelected();
        EXPECT_TRUE (w.isSelected());
        EXPECT_FALSE (w.isSecondarySelected());

        // Text entry needs both switches on, so each is turned off while the other is on.
        EXPECT_TRUE (w.canEnterText());
        w.setWidgetEnabled (false);
        EXPECT_FALSE (w.canEnterText());
        w.setWidgetEnabled (true);
        w.setTextEntryAllowed (false);
        EXPECT_FALSE (w.canEnterText());
    });
}

TEST (Widget, WheelPolicy)
{
    KXTest::onMessageThread ([] {
        KXWidget w;
        w.setSize (10, 10);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Builds an event on w in which nothing but the modifier keys varies, since they are what
        // the policy looks at here.
        auto event = [&] (juce::ModifierKeys mods) {
            return juce::MouseEvent (source, {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &w, &w,
                                     juce::Time(), {}, juce::Time(), 1, false);
        };
        const juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };

        // The expectations below hold for policy 2 as the starting value, so a test that left
        // another policy behind would stop this one here.
        ASSERT_EQ (KXWidget::getDefaultWheelPolicy(), 2);
        // Policy 2 takes the wheel with alt held and leaves it alone without; policy 1 takes it
        // with no key; policy 0 refuses it even with alt.
        EXPECT_FALSE (w.shouldConsumeMouseWheel (event ({}), wheel));
        EXPECT_TRUE (w.shouldConsumeMouseWheel (event (juce::ModifierKeys::altModifier), wheel));

        KXWidget::setDefaultWheelPolicy (1);
        EXPECT_TRUE (w.shouldConsumeMouseWheel (event ({}), wheel));
        KXWidget::setDefaultWheelPolicy (0);
        EXPECT_FALSE (w.shouldConsumeMouseWheel (event (juce::ModifierKeys::altModifier), wheel));
        // The policy outlives w, so it goes back to the value asserted at the start.
        KXWidget::setDefaultWheelPolicy (2);
    });
}

// The root a cache is painted from learns that it paints a cache, as the widget does: it
// records what its flag said at each paint.
TEST (Widget, CachedPaintingRendersTheRootOnceAndSkipsEmptyWidgets)
{
    struct Root : juce::Component, KXCachingComponentInterface
    {
        std::vector<bool> seen;
        void paint (juce::Graphics&) override { seen.push_back (mRenderingCache); }
    };

    KXTest::onMessageThread ([] {
        Root root;
        root.setSize (100, 100);
        CountingWidget w;
        root.addAndMakeVisible (w);
        w.setBounds (10, 20, 30, 40);

        // The target is smaller than the widget on purpose: the cache size must come from the
        // widget and the scale, 30 x 2 = 60 by 40 x 2 = 80, not from what is painted on.
        auto target = juce::Image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (target);
        w.paintCached (g, 2.0f);
        ASSERT_TRUE (w.isCacheValid());
        EXPECT_FALSE (w.isCacheRendering());
        EXPECT_EQ (w.getCachedImage().getWidth(), 60);
        EXPECT_EQ (w.getCachedImage().getHeight(), 80);
        EXPECT_FLOAT_EQ (w.getCacheScale(), 2.0f);
        EXPECT_TRUE ((bool) w.getCachedImage().getProperties()->getWithDefault ("opaque", false));
        // The middle of the 60 x 80 image.
        EXPECT_EQ (w.getCachedImage().getPixelAt (30, 40).getARGB(), juce::Colours::blue.getARGB());
        EXPECT_EQ (w.paints, 1);
        // One entry means the root was painted once, and its value true means the flag was already
        // set at that time. The flag must be down again afterwards, or ordinary paints would pass
        // for cache rendering.
        EXPECT_EQ (root.seen, std::vector<bool> { true });
        EXPECT_FALSE (root.mRenderingCache);

        w.paintCached (g, 2.0f); // valid: nothing more
        EXPECT_EQ (w.paints, 1);

        root.paintEntireComponent (g, false); // an ordinary paint is no cache rendering
        EXPECT_EQ (root.seen, (std::vector<bool> { true, false }));

        // A new look can change every pixel, so the image is released as well as marked invalid.
        w.lookAndFeelChanged();
        EXPECT_FALSE (w.isCacheValid());
        EXPECT_TRUE (w.getCachedImage().isNull());

        // One side of zero is enough: no image is made and the cache stays invalid, even though
        // the other side has a length.
        for (auto size : { juce::Point<int> (0, 40), juce::Point<int> (30, 0) })
        {
            w.setSize (size.x, size.y);
            w.paintCached (g, 1.0f);
            EXPECT_FALSE (w.isCacheValid());
            EXPECT_TRUE (w.getCachedImage().isNull());
        }
    });
}

TEST (Widget, PanelsDrawTheirEdges)
{
    KXTest::onMessageThread ([] {
        // Cleared to transparent, so alpha 0 later means that nothing was drawn there.
        auto image = juce::Image (juce::Image::ARGB, 20, 20, true);
        {
            // The block ends the Graphics before the pixels are read, so that drawing a context
            // may hold back has reached the image.
            juce::Graphics g (image);
            KXWidget::drawSunkenPanel (g, { 2, 2, 16, 16 }, true, juce::Colours::red);
        }
        EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::red); // interior
        // The panel covers 2 to 17 on both axes, so x = 4 is two pixels in from the left edge and
        // y = 15 two pixels up from the bottom one. Alpha stays near 0.1 here, which shows that
        // the red fill does not lie under the line.
        EXPECT_EQ (image.getPixelAt (4, 10).getBrightness(), 0.0f); // inner left line: black 0.1
        EXPECT_NEAR (image.getPixelAt (4, 10).getFloatAlpha(), 0.1f, 0.01f);
        EXPECT_NEAR (image.getPixelAt (10, 15).getFloatAlpha(), 0.316f, 0.01f); // inner bottom line: white
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

        auto shaded = juce::Image (juce::Image::ARGB, 20, 20, true);
        {
            juce::Graphics g (shaded);
            KXWidget::drawShadedPanel (g, { 0, 0, 20, 20 }, juce::Colours::black, false, false, juce::Colours::red);
        }
        // The last colour passed is that of the outer frame, seen on the leftmost column and the
        // top row.
        EXPECT_EQ (shaded.getPixelAt (0, 10), juce::Colours::red);
        EXPECT_EQ (shaded.getPixelAt (10, 0), juce::Colours::red);
        // Top row 1 is the brightest (90 % white), the middle the darkest.
        EXPECT_GT (shaded.getPixelAt (10, 1).getBrightness(), 0.85f);
        EXPECT_LT (shaded.getPixelAt (10, 9).getBrightness(), shaded.getPixelAt (10, 1).getBrightness());
    });
}
