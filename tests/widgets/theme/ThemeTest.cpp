/*
 * Checks the theme's colour table and fonts, and the way a colour source without a colour of its
 * own finds one higher up the component tree. The theme tests read the shared KXTheme instance
 * directly. The colour source tests build small trees on the stack from the two helper classes and
 * a real KXWidget, inside KXTest::onMessageThread, and compare what each node reports as its
 * parents change.
 */
#include "support/GuiTestHelpers.h"
#include "widgets/base/KXWidget.h"
#include "widgets/theme/KXColorSource.h"
#include "widgets/theme/KXFonts.h"
#include "widgets/theme/KXTheme.h"

#include <gtest/gtest.h>

namespace
{
// Has a fixed colour of its own, so a search up the parents can stop here.
class ColouredPanel : public juce::Component, public KXColorSource
{
public:
    explicit ColouredPanel (juce::Colour c) : mColour (c) {}
    juce::Colour getColour() const override { return mColour; }
    juce::Colour mColour;
};

// Adds nothing to KXParentColorSource: whatever getColour() returns comes from the parents or the
// fallback.
class Inheriting : public juce::Component, public KXParentColorSource
{
};
} // namespace

TEST (Theme, ColourTableAndOutOfRangeIndices)
{
    const auto& theme = KXTheme::getInstance();
    const juce::uint32 expected[] = { 0xFF484848, 0xFF484848, 0xFF263947, 0xFF263947, 0xFF263947,
                                      0xFF484848, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF081927 };
    ASSERT_EQ (theme.getNumColours(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (theme.getColour (i).getARGB(), expected[i]) << "index " << i;

    // The first index past the end, a negative one and a distant one must all give transparent
    // black.
    for (int index : { 9, -1, 1000 })
        EXPECT_EQ (theme.getColour (index).getARGB(), 0u) << "index " << index;
    EXPECT_EQ (&KXTheme::getInstance(), &theme);
    EXPECT_EQ (KXTheme::currentColourIndex, 0);
}

TEST (Theme, FontsResolveToTheInstalledFace)
{
    const auto& theme = KXTheme::getInstance();
    for (const auto* font : { &theme.getPlainFont(), &theme.getBoldFont(), &theme.getItalicFont() })
    {
        EXPECT_EQ (font->getTypefaceName(), "DejaVu Sans");
        EXPECT_FLOAT_EQ (font->getHeight(), 14.0f);
    }
    EXPECT_TRUE (theme.getBoldFont().isBold());
    EXPECT_TRUE (theme.getItalicFont().isItalic());
    EXPECT_FALSE (theme.getPlainFont().isBold() || theme.getPlainFont().isItalic());
    EXPECT_EQ (KXFonts::resolveTypefaceName ("Arial"), "DejaVu Sans");
}

TEST (ColorSource, InheritanceThroughTheComponentTree)
{
    KXTest::onMessageThread ([] {
        ColouredPanel outer (juce::Colour (0xFF102030));
        juce::Component plain;
        Inheriting inheriting;
        KXWidget widget;
        outer.addChildComponent (plain);
        plain.addChildComponent (inheriting);
        inheriting.addChildComponent (widget);

        // Plain components in between are skipped; an inheriting source passes its parent's on.
        EXPECT_EQ (inheriting.getColour(), juce::Colour (0xFF102030));
        // The search passes two levels that hold no colour: inheriting, then plain, before it
        // reaches outer.
        EXPECT_EQ (widget.getColour(), juce::Colour (0xFF102030));
        EXPECT_EQ (widget.getContrastColour(), juce::Colour (0xFF102030).contrasting (1.0f));
        EXPECT_EQ (widget.getContrastColourMedium(), juce::Colour (0xFF102030).contrasting (0.85f));
        EXPECT_EQ (widget.getContrastColourFaint(), juce::Colour (0xFF102030).contrasting (0.5f));

        // The nearest source wins.
        ColouredPanel inner (juce::Colour (0xFFAA0000));
        plain.addChildComponent (inner);
        inheriting.removeChildComponent (&widget);
        // Both inner and outer are now above the widget, so the result shows which of the two is
        // taken.
        inner.addChildComponent (widget);
        EXPECT_EQ (widget.getColour(), juce::Colour (0xFFAA0000));
    });
}

TEST (ColorSource, NoSourceGivesTransparentOrLightGrey)
{
    KXTest::onMessageThread ([] {
        Inheriting orphan;
        EXPECT_EQ (orphan.getColour().getARGB(), 0u);
        EXPECT_EQ (orphan.getContrastColour(), juce::Colour().contrasting (1.0f));

        juce::Component root;
        root.addChildComponent (orphan);
        EXPECT_EQ (orphan.getColour().getARGB(), 0u);

        // A source that is not a component has no parents to search, and must still answer with
        // transparent black.
        struct NotAComponent : KXParentColorSource
        {
        } loose;
        EXPECT_EQ (loose.getColour().getARGB(), 0u);

        KXWidget widget;
        // KXWidget has a different fallback from the bare source: an opaque light grey.
        EXPECT_EQ (widget.getColour().getARGB(), 0xFFD0D0D0u);
    });
}
