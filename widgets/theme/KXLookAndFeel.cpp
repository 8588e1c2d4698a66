/*
 * Draws JUCE's own widgets and manages one shared instance through a use count. acquireShared and
 * releaseShared work on a static holder, so each acquire needs a matching release. JUCE calls the
 * draw overrides while painting, and they take their colours from the widget, from this object or
 * from KXTheme. Some methods must agree with each other: both tooltip methods go through
 * makeTooltipLayout, so text is drawn with the line breaks it was measured with, and the slider
 * groove and thumb derive their size from the same thumb radius.
 */
#include "widgets/theme/KXLookAndFeel.h"

#include "widgets/theme/KXFonts.h"
#include "widgets/theme/KXTheme.h"

#include <memory>

namespace
{
struct SharedLookAndFeel
{
    // Non-null just while users is above zero; acquireShared relies on this when it dereferences
    // the pointer.
    std::unique_ptr<KXLookAndFeel> instance;
    int users = 0;
};

SharedLookAndFeel& shared()
{
    static SharedLookAndFeel s;
    return s;
}
} // namespace

KXLookAndFeel::KXLookAndFeel()
{
    // drawTooltip reads this colour back through findColour; the outline and text colours stay as
    // the base class sets them.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFFEEEEEE));
    // The design's default face is not installed here; pin the one that stands for it, so that
    // every font made without a typeface name renders the same on every machine.
    setDefaultSansSerifTypefaceName (KXFonts::kSansSerif);
}

KXLookAndFeel& KXLookAndFeel::acquireShared()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = shared();
    // Tests the count before the increment: the first caller sees 0 and builds the instance, the
    // second sees 1 and is only counted.
    if (s.users++ == 0)
    {
        s.instance = std::make_unique<KXLookAndFeel>();
        // JUCE does not take ownership here, so the holder's unique_ptr must keep the object alive
        // while it is installed.
        juce::LookAndFeel::setDefaultLookAndFeel (s.instance.get());
    }
    return *s.instance;
}

void KXLookAndFeel::releaseShared()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = shared();
    // A surplus release is ignored. If the count fell to -1, the next acquire would not see 0,
    // would build nothing and would dereference a null pointer.
    if (s.users <= 0)
        return;
    if (--s.users == 0)
    {
        // Uninstalls before the reset, because JUCE expects a look-and-feel to be out of use when
        // it is deleted. The comparison leaves a default that someone else installed in the
        // meantime untouched; nullptr returns JUCE to its built-in one.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == s.instance.get())
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        s.instance.reset();
    }
}

int KXLookAndFeel::getSharedUseCount()
{
    return shared().users;
}

//==============================================================================
int KXLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // The shorter side is the bar's thickness, so the thumb never shrinks below a square: a 12 x
    // 200 bar gives 12.
    return juce::jmin (bar.getWidth(), bar.getHeight());
}

int KXLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

//==============================================================================
void KXLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool /*isMouseOver*/, bool isButtonDown)
{
    auto base = backgroundColour.withMultipliedSaturation (0.9f)
                    .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    // contrasting darkens a light colour and lightens a dark one, so a press shows on either.
    if (isButtonDown)
        base = base.contrasting (0.2f);

    // One pixel less than the button, with the path starting at 0.5, keeps the 1-pixel outline
    // inside the bounds: for a width of 80 the path runs from 0.5 to 79.5 and its stroke covers 0
    // to 80.
    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    // A button 1 pixel high ends here with height 0, which drawButtonBody would otherwise divide
    // by.
    if (width <= 0.0f || height <= 0.0f)
        return;

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only if neither side meeting there is connected, so a button joined on
    // its left gets two square left corners and sits flush with its neighbour.
    outline.addRoundedRectangle (0.5f, 0.5f, width, height, 4.0f, 4.0f,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    drawButtonBody (g, outline, base, height);
}

// Needs a height above zero, since the highlight's scale divides by it. The fill goes first, then
// the highlight, then the dark outline over both.
void KXLookAndFeel::drawButtonBody (juce::Graphics& g, const juce::Path& outline, juce::Colour base, float height)
{
    g.setGradientFill (juce::ColourGradient (base.brighter (0.2f), 0.0f, 0.0f, base.darker (0.25f), 0.0f, height, false));
    g.fillPath (outline);

    const float brightness = base.getBrightness();
    // Squaring the brightness makes the highlight fade quickly on dark buttons: an opaque base of
    // brightness 0.5 gets alpha 0.1, a full-brightness one 0.4.
    g.setColour (juce::Colours::white.withAlpha (0.4f * base.getFloatAlpha() * brightness * brightness));
    // Moves the outline down by 1, then squeezes it vertically so that it falls inside the dark
    // one. At height 20 the factor is 0.92: the top goes from 0.5 to 1.38 and the bottom from 20.5
    // to 19.78.
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

    g.setColour (juce::Colours::black.withAlpha (0.4f * base.getFloatAlpha()));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void KXLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const auto font = getTextButtonFont (button, h);
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (h, w) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A connected side has no rounded corner to avoid and gets a smaller indent. For an 80 x 24
    // button cornerSize is 12, giving 8 on a free side and 5 on a connected one; a font height of
    // 15 caps both at 9.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = w - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, h - yIndent * 2,
                          juce::Justification::centred, 2);
}

void KXLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The font follows the height up to 15: a height of 16 gives 12, while 20 or more gives 15 and
    // a tick box 16.5 wide.
    const float fontSize = juce::jmin (15.0f, (float) h * 0.75f);
    const float tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) h - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);
    // Has to follow setColour, which would bring back the colour's own alpha.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    if (button.getButtonText().isNotEmpty())
    {
        // Starts the label just past the box: for a tick width of 16.5 this is 21, while the box,
        // drawn from x 4 and filling 6 of its 7 units, ends near 18.
        const int textX = (int) tickWidth + 5;
        g.drawFittedText (button.getButtonText(), textX, 0, w - textX - 2, h,
                          juce::Justification::centredLeft, 1, 1.0f);
    }
}

void KXLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float /*h*/,
                                 bool ticked, bool isEnabled, bool /*isMouseOver*/, bool isButtonDown)
{
    // Drawn in 7 x 7 units; the box height is deliberately ignored so the box stays square.
    juce::Graphics::ScopedSaveState state (g);
    // The stroke widths below are scaled too: at w 16.5 a unit is about 2.36 pixels, so the 0.9
    // outline is about 2.1 wide. The saved state undoes the transform, which would otherwise
    // distort the label drawToggleButton draws next.
    g.addTransform (juce::AffineTransform::scale (w / 7.0f).translated (x, y));

    juce::Path box;
    box.addRoundedRectangle (0.0f, 0.5f, 6.0f, 6.0f, 1.0f);

    const float a = isEnabled ? 1.0f : 0.3f;
    const auto c1 = juce::Colour::greyLevel (isButtonDown ? 0.5f : 0.7f).withAlpha (a);
    const auto c2 = juce::Colour::greyLevel (isButtonDown ? 0.75f : 0.95f).withAlpha (a);
    juce::ColourGradient fill (c1, 0.5f, 0.5f, c2, 6.5f, 6.5f, false);
    // Reaches c2 after a fifth of the diagonal, so the darker shade stays in the top left corner.
    fill.addColour (0.2, c2);
    g.setGradientFill (fill);
    g.fillPath (box);

    g.setColour (juce::Colours::black.withAlpha (isEnabled ? (isButtonDown ? 0.8f : 0.6f) : 0.3f));
    g.strokePath (box, juce::PathStrokeType (0.9f));

    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (1.0f, 3.5f);
        tick.lineTo (2.5f, 5.0f);
        tick.lineTo (4.75f, 1.5f);
        g.setColour (isEnabled ? juce::Colours::black : juce::Colour (0xFF808080));
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
}

//==============================================================================
void KXLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Same radius as in drawLinearSliderThumb, so groove and disc keep their proportions: a thumb
    // radius of 9 gives r 7, a groove 7 thick and a disc 14 across.
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const auto track = slider.findColour (juce::Slider::trackColourId);
    const auto c1 = track.overlaidWith (juce::Colour (slider.isEnabled() ? 0x23000000u : 0x09000000u));
    const auto c2 = track.overlaidWith (juce::Colour (0x06000000u));

    juce::Path indent;
    if (slider.isHorizontal())
    {
        const float iy = (float) y + (float) height * 0.5f - r * 0.5f;
        g.setGradientFill (juce::ColourGradient (c1, 0.0f, iy, c2, 0.0f, iy + r, false));
        // Extends the groove by r / 2 at both ends, so the round caps lie outside the thumb's
        // travel.
        indent.addRoundedRectangle ((float) x - r * 0.5f, iy, (float) width + r, r, r * 0.5f);
    }
    else
    {
        const float ix = (float) x + (float) width * 0.5f - r * 0.5f;
        g.setGradientFill (juce::ColourGradient (c1, ix, 0.0f, c2, ix + r, 0.0f, false));
        indent.addRoundedRectangle (ix, (float) y - r * 0.5f, r, (float) height + r, r * 0.5f);
    }
    g.fillPath (indent);
    g.setColour (track.contrasting (0.5f));
    g.strokePath (indent, juce::PathStrokeType (0.5f));
}

void KXLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar, two-value and three-value styles need other thumbs and are left to the base class; only
    // the two plain linear styles get the disc.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const auto centre = style == juce::Slider::LinearHorizontal
                            ? juce::Point<float> (sliderPos, (float) y + (float) height * 0.5f)
                            : juce::Point<float> ((float) x + (float) width * 0.5f, sliderPos);
    const auto disc = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::white);
    g.fillEllipse (disc);
    // White contrasted fully is black, so this is a faint dark rim.
    g.setColour (juce::Colours::white.contrasting (1.0f).withAlpha (0.2f));
    g.drawEllipse (disc, 1.0f);
}

//==============================================================================
juce::TextLayout KXLookAndFeel::makeTooltipLayout (const juce::String& text, juce::Colour colour)
{
    // The colour does not affect the size, so getTooltipBounds can measure with black and
    // drawTooltip can draw in the real colour.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, juce::Font (18.0f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 600.0f);
    return layout;
}

juce::Rectangle<int> KXLookAndFeel::placeTooltip (juce::Point<int> tipSize, juce::Point<int> screenPos,
                                                  juce::Rectangle<int> parentArea,
                                                  const juce::Rectangle<int>* componentScreenBounds)
{
    const int tw = tipSize.x, th = tipSize.y;
    int left, top;
    if (componentScreenBounds != nullptr)
    {
        const auto& b = *componentScreenBounds;
        // Follows the mouse over a component wider than the tip, and centres on a narrower one: a
        // tip 100 wide over a component spanning 200 to 240 gets left 170.
        const int centreX = b.getWidth() > tw ? screenPos.x : b.getCentreX();
        left = centreX - tw / 2;
        // Goes 4 pixels below the component if it fits, else 4 above. With a parent bottom of 600,
        // a component from 560 to 590 and a tip 26 high, 620 is too low, so top is 530.
        top = b.getBottom() + 4 + th <= parentArea.getBottom() ? b.getBottom() + 4 : b.getY() - th - 4;
    }
    else
    {
        // Without a component the tip opens towards the parent's centre, away from the nearer
        // edges.
        left = screenPos.x > parentArea.getCentreX() ? screenPos.x - tw - 12 : screenPos.x + 24;
        top = screenPos.y > parentArea.getCentreY() ? screenPos.y - th - 6 : screenPos.y + 6;
    }
    // Moves a tip that sticks out back into the parent area, and shrinks one that is larger than
    // it.
    return juce::Rectangle<int> (left, top, tw, th).constrainedWithin (parentArea);
}

juce::Rectangle<int> KXLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = makeTooltipLayout (tipText, juce::Colours::black);
    // Adds room around the text and drops fractions: a layout of 100.5 x 20.2 gives 114 x 26.
    const juce::Point<int> size ((int) (layout.getWidth() + 14.0f), (int) (layout.getHeight() + 6.0f));

    if (auto* under = juce::Desktop::getInstance().findComponentAt (screenPos))
    {
        const auto bounds = under->getScreenBounds();
        return placeTooltip (size, screenPos, parentArea, &bounds);
    }
    return placeTooltip (size, screenPos, parentArea, nullptr);
}

void KXLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    makeTooltipLayout (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> (8.0f, 0.0f, (float) juce::jmax (0, width - 16), (float) juce::jmax (0, height)));
}

//==============================================================================
void KXLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                              juce::Image& cachedImage)
{
    // The caller keeps the image between paints, so the blurred shadow is rendered once. A box
    // whose size or path changes must pass a null image again to get a matching shadow.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // Images are drawn with the current opacity, so an opaque colour is set first to show the
    // shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);
    // Looked up at each paint, so a new index shows at the next repaint. An index outside the
    // table yields black here, as withAlpha replaces the transparent entry's alpha.
    g.setColour (KXTheme::getInstance().getColour (KXTheme::currentColourIndex).withAlpha (0.9f));
    g.fillPath (path);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

void KXLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                            const juce::String& keyDescription)
{
    const auto textColour = button.findColour (juce::KeyMappingEditorComponent::textColourId, true);
    const bool down = button.isDown(), over = button.isOver();

    if (keyDescription.isNotEmpty())
    {
        // A disabled button keeps its key text but loses the frame, so it does not look clickable.
        if (button.isEnabled())
        {
            g.setColour (textColour.withAlpha (down ? 0.4f : (over ? 0.2f : 0.1f)));
            g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
            g.drawRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f, 1.0f);
        }
        g.setColour (textColour);
        g.setFont ((float) height * 0.6f);
        g.drawFittedText (keyDescription, 4, 0, width - 8, height, juce::Justification::centred, 1);
    }
    else
    {
        juce::Path plus;
        plus.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
        plus.addRectangle (22.0f, 43.0f, 56.0f, 14.0f);
        plus.addRectangle (43.0f, 22.0f, 14.0f, 21.0f);
        plus.addRectangle (43.0f, 57.0f, 14.0f, 21.0f);
        // Even-odd filling cuts the cross out of the disc. The three rectangles touch without
        // overlapping; a full vertical bar would cross the horizontal one and fill the centre in
        // again.
        plus.setUsingNonZeroWinding (false);
        g.setColour (textColour.darker (0.1f).withAlpha (down ? 0.7f : (over ? 0.5f : 0.3f)));
        g.fillPath (plus, plus.getTransformToScaleToFit (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f, true));
    }

    // Drawn last and for both forms, so the focus frame lies on top.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (textColour.withAlpha (0.4f));
        g.drawRect (0, 0, width, height);
    }
}
