/*
 * Gives widgets their default behaviour: neutral answers for the hooks subclasses override,
 * colours, wheel policy, a cached picture, panel drawing and the opening of the in-place text box.
 * Most setters compare with the stored state first, so a repaint follows only a real change. For
 * cached painting, paintCached has the caching root paint itself into an image that stays in use
 * until invalidateCachedImage drops it. Text entry starts in showTextEntry, which scrolls the slot
 * into view and hands a modal box its own lifetime, while moveTextEntryFocus picks the widget that
 * opens next. The wheel policy and the caching root finder are shared by the whole process.
 */
#include "widgets/base/KXWidget.h"

#include "core/model/IKXParameterController.h"
#include "widgets/base/KXCachingComponentInterface.h"
#include "widgets/base/KXPopupTextWidget.h"
#include "widgets/base/KXTabContainer.h"

#include <cmath>
#include <memory>

namespace
{
int defaultWheelPolicy = 2;

// The function-local static is built on first use, so a finder can be installed at start-up
// whatever order the globals are initialised in.
KXWidget::CachingRootFinder& cachingRootFinder()
{
    static KXWidget::CachingRootFinder finder;
    return finder;
}

juce::Component* findCachingRoot (juce::Component* widget)
{
    // Two cases fall through to the top-level component: no finder installed, and a finder that
    // returns null for this widget. getTopLevelComponent returns the widget itself when it has no
    // parent, so the result is never null.
    if (auto& finder = cachingRootFinder())
        if (auto* root = finder (widget))
            return root;
    return widget->getTopLevelComponent();
}
} // namespace

KXWidget::KXWidget() = default;

KXWidget::~KXWidget()
{
    // The box holds a pointer back to this widget, so it is closed first, without committing its
    // text, while the widget's members still exist. The controller then drops its reference to the
    // widget.
    KXPopupTextWidget::close (mOpenTextEntry);
    mOpenTextEntry = nullptr;
    if (mParameterController != nullptr)
        mParameterController->detachWidget (this);
}

//==============================================================================
void KXWidget::mouseMove (const juce::MouseEvent&) { updateMouseCursor(); }
void KXWidget::mouseEnter (const juce::MouseEvent&) { updateMouseCursor(); }

void KXWidget::setName (const juce::String& newName)
{
    if (newName == getName())
        return;
    // The qualified call reaches the base class; an unqualified one would call this override
    // again.
    juce::Component::setName (newName);
    repaint();
}

bool KXWidget::hitTest (int x, int y) { return juce::Component::hitTest (x, y); }

// The cached picture was painted with the old look, so it is dropped and the next paintCached call
// renders a new one.
void KXWidget::lookAndFeelChanged() { invalidateCachedImage(); }

void KXWidget::paint (juce::Graphics& g)
{
    g.setColour (getColour());
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
int KXWidget::getCentreX()
{
    const auto b = getSelectionBounds();
    return b.getX() + b.getWidth() / 2;
}

juce::Rectangle<int> KXWidget::getSelectionBounds() const { return getBounds(); }
void KXWidget::selectionChanged() { repaint(); }

void KXWidget::setSampleRate (float) {}
int KXWidget::getNumParameters() const { return mNumParameterSlots; }
void KXWidget::updatesFinished() {}
void KXWidget::setSnapToResolution (bool snap) { mSnapToResolution = snap; }
void KXWidget::setMeterSource (int, const QRAAuxEntryState*) {}
void KXWidget::refreshParameter (int) { repaint(); }
void KXWidget::updateFromParameter() {}

void KXWidget::setWidgetEnabled (bool enabled)
{
    if (enabled == isEnabled())
        return;
    setEnabled (enabled);
    repaint();
}

void KXWidget::setValueFromText (juce::TextEditor&, int) {}
// The 0 also makes the sibling walk in moveTextEntryFocus pass over widgets that take no typed
// value.
int KXWidget::supportsTextEntry() { return 0; }
juce::String KXWidget::getValueText (int) { return "0"; }
juce::Rectangle<int> KXWidget::getTextEntryBounds (int) { return getLocalBounds(); }
void KXWidget::setDisplayScale (double, int) {}
void KXWidget::setDisplayOffset (double, int) {}
void KXWidget::setDisplayResolution (double, int) {}
void KXWidget::setValueIncrement (double, int) {}
void KXWidget::incrementValue (bool) {}
void KXWidget::decrementValue (bool) {}
// The two functions order their arguments differently: value then slot here, slot then value
// there. Both types convert implicitly, so a mix-up would compile.
void KXWidget::setParameterValue (double value, int slot, bool notify) { setParameterValueAt (slot, value, notify); }
double KXWidget::getCurrentValue (int) { return 0.0; }
double KXWidget::getDisplayedParameterValue (int slot) { return getParameterValue (slot); }
void KXWidget::setMenuItems (const std::vector<KXMenuItem>&) {}
void KXWidget::setItemNames (const std::vector<std::string>&) {}
void KXWidget::setMenuItemList (const char* const*, int) {}
void KXWidget::setItemTooltips (const std::vector<std::string>&) {}
double KXWidget::getSelectedItemValue() { return 0.0; }
void KXWidget::setWidgetBounds (int x, int y, int w, int h) { setBounds (x, y, w, h); }
void KXWidget::resetState() {}
void KXWidget::setBufferedRendering (bool buffered) { setBufferedToImage (buffered); }
void KXWidget::sizeToFit (int) {}

//==============================================================================
juce::Colour KXWidget::getColour() const
{
    if (const auto* source = findAncestorSource (*this))
        return source->getColour();
    return getLightGreyColour();
}

juce::Colour KXWidget::getTextColour() const
{
    return mTextColourSet ? mTextColour : getContrastColour();
}

void KXWidget::setTextColour (juce::Colour colour)
{
    // Testing mTextColourSet as well lets the first call through even when the colour equals the
    // default-constructed mTextColour; otherwise getTextColour would go on answering the contrast
    // colour.
    if (mTextColourSet && colour == mTextColour)
        return;
    mTextColour = colour;
    mTextColourSet = true;
    mUseTextColour = true;
    repaint();
}

void KXWidget::setUseTextColour (bool use)
{
    if (use == mUseTextColour)
        return;
    mUseTextColour = use;
    repaint();
}

void KXWidget::setHorizontalTextAlignment (int horizontal)
{
    setTextAlignment (horizontal, mVerticalAlignment);
}

void KXWidget::setTextAlignment (int horizontal, int vertical)
{
    if (horizontal == mHorizontalAlignment && vertical == mVerticalAlignment)
        return;
    mHorizontalAlignment = horizontal;
    mVerticalAlignment = vertical;
    repaint();
}

juce::Justification KXWidget::getTextJustification() const
{
    // Both tables are indexed by the stored alignment, and one flag from each is combined: (0, 2)
    // gives left and bottom, the initial (1, 1) gives centred both ways. An index outside 0..2
    // adds no flag for its axis.
    static constexpr int horizontal[] = { juce::Justification::left, juce::Justification::horizontallyCentred,
                                          juce::Justification::right };
    static constexpr int vertical[] = { juce::Justification::top, juce::Justification::verticallyCentred,
                                        juce::Justification::bottom };
    int flags = 0;
    if (mHorizontalAlignment >= 0 && mHorizontalAlignment < 3)
        flags |= horizontal[mHorizontalAlignment];
    if (mVerticalAlignment >= 0 && mVerticalAlignment < 3)
        flags |= vertical[mVerticalAlignment];
    return juce::Justification (flags);
}

const juce::Colour& KXWidget::getBlackColour()
{
    static const juce::Colour c (0xFF000000);
    return c;
}

const juce::Colour& KXWidget::getMidGreyColour()
{
    static const juce::Colour c (0xFF808080);
    return c;
}

const juce::Colour& KXWidget::getLightGreyColour()
{
    static const juce::Colour c (0xFFD0D0D0);
    return c;
}

const juce::Colour& KXWidget::getIndicatorColour (unsigned code)
{
    static const juce::Colour colours[] = { juce::Colour (0xFFFF0000), juce::Colour (0xFF0000FF),
                                            juce::Colour (0xFF008000), juce::Colour (0xFFFFFF00) };
    static const juce::Colour none (0x00000000);
    // The code is unsigned, so a negative number passed in arrives as a large value and also gets
    // the transparent colour.
    return code < 4 ? colours[code] : none;
}

//==============================================================================
bool KXWidget::canEnterText() const
{
    // isEnabled takes the ancestors into account too, so a widget inside a disabled parent accepts
    // no text.
    return mTextEntryAllowed && isEnabled();
}

void KXWidget::setLayoutBounds (const juce::Rectangle<int>& bounds)
{
    mLayoutX = (float) bounds.getX();
    mLayoutY = (float) bounds.getY();
    mLayoutWidth = (float) bounds.getWidth();
    mLayoutHeight = (float) bounds.getHeight();
}

juce::Rectangle<int> KXWidget::getLayoutBounds() const
{
    // nearbyint rounds ties to even in the default rounding mode.
    auto r = [] (float v) { return (int) std::nearbyint (v); };
    return { r (mLayoutX), r (mLayoutY), r (mLayoutWidth), r (mLayoutHeight) };
}

void KXWidget::setUpdatesPending (bool pending)
{
    if (pending == mUpdatesPending)
        return;
    mUpdatesPending = pending;
    // updatesFinished runs only when the flag goes from true to false; clearing a flag that is
    // already clear returns above. The flag is stored first, so the hook sees it cleared.
    if (! pending)
        updatesFinished();
}

//==============================================================================
bool KXWidget::shouldConsumeMouseWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (defaultWheelPolicy == 1)
        return true;
    if (defaultWheelPolicy == 2 && event.mods.isAltDown())
        return true;
    // The base implementation passes the event up to the parent. A caller that gets false must not
    // forward it again, or the parent would scroll twice.
    juce::Component::mouseWheelMove (event, wheel);
    return false;
}

void KXWidget::setDefaultWheelPolicy (int policy) { defaultWheelPolicy = policy; }
int KXWidget::getDefaultWheelPolicy() { return defaultWheelPolicy; }

//==============================================================================
float KXWidget::getPhysicalPixelScale (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

void KXWidget::setCachingRootFinder (CachingRootFinder finder)
{
    cachingRootFinder() = std::move (finder);
}

// Fills the cache and draws nothing into the context it is given. A valid cache is kept even if
// scale differs, so a caller has to compare getCacheScale and invalidate before asking for another
// scale.
void KXWidget::paintCached (juce::Graphics&, float scale)
{
    if (mCacheValid)
        return;

    // A zero-size image cannot be made; such a widget paints itself uncached.
    const int w = (int) ((float) getWidth() * scale), h = (int) ((float) getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;

    // A JUCE-buffered copy would be drawn in place of a fresh paint, and an opaque widget would
    // keep its ancestors from painting behind it. Both are turned off so that the picture includes
    // the background.
    setBufferedToImage (false);
    setOpaque (false);

    auto* root = findCachingRoot (this);
    auto* cachingRoot = dynamic_cast<KXCachingComponentInterface*> (root);
    const auto area = root->getLocalArea (this, getLocalBounds());

    // The last argument leaves the pixels uncleared, so the picture relies on the root's painting
    // to cover the area.
    mCachedImage = juce::Image (juce::Image::ARGB, w, h, false);
    mCachedImage.getProperties()->set ("opaque", true);
    {
        juce::Graphics cg (mCachedImage);
        // Maps root coordinates to image pixels. With the widget at (30, 20) in the root and scale
        // 2, the root point (35, 20) moves to (5, 0) and lands on pixel (10, 0). The clip is set
        // before the origin moves, so it is in the widget's local units.
        cg.addTransform (juce::AffineTransform::scale (scale));
        cg.reduceClipRegion (0, 0, getWidth(), getHeight());
        cg.setOrigin (-area.getPosition());

        // Both flags, so that the rest of the tree can leave out what must not be in the
        // picture (its moving parts) as well as this widget.
        mCacheRendering = true;
        if (cachingRoot != nullptr)
            cachingRoot->mRenderingCache = true;
        // This reaches the widget's own paint while mCacheValid is still false. That paint has to
        // check isCacheRendering, since calling paintCached again from there would start another
        // rendering.
        root->paintEntireComponent (cg, true);
        mCacheRendering = false;
        if (cachingRoot != nullptr)
            cachingRoot->mRenderingCache = false;
    }

    mCacheValid = true;
    mCacheScale = scale;
    // The picture now contains the background, so JUCE can skip painting what lies behind the
    // widget.
    setOpaque (true);
}

void KXWidget::invalidateCachedImage()
{
    if (! mCacheValid)
        return;
    mCachedImage = {};
    mCacheValid = false;
}

//==============================================================================
void KXWidget::drawSunkenPanel (juce::Graphics& g, const juce::Rectangle<int>& area, bool fill, juce::Colour fillColour)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    const int w = area.getWidth(), h = area.getHeight();

    // Top and left: dark, strongest on the inner line.
    static constexpr float darkAlphas[] = { 0.001f, 0.01f, 0.1f };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (darkAlphas[i]));
        // Each pass draws a line one pixel further in. The left line starts one row below the top
        // line, so their shared corner is not blended twice.
        g.fillRect (i, i, w - 2 * i, 1);
        g.fillRect (i, i + 1, 1, h - 2 * i - 1);
    }

    // Bottom and right: light, strongest on the inner line.
    static const float lightAlphas[] = { std::sqrt (0.1f), 0.1f, 0.1f / std::sqrt (10.0f) };
    for (int i = 0; i < 3; ++i)
    {
        const int inset = 2 - i; // inner line first
        g.setColour (juce::Colours::white.withAlpha (lightAlphas[i]));
        g.fillRect (inset, h - 1 - inset, w - 2 * inset, 1);
        // The right line stops just above the bottom one, again to blend the corner once: with h
        // 20 and inset 2, the bottom line is row 17 and the right line covers rows 2 to 16.
        g.fillRect (w - 1 - inset, inset, 1, h - 2 * inset - 1);
    }

    if (fill)
    {
        g.setColour (fillColour);
        g.fillRect (3, 3, w - 6, h - 6);
    }
}

void KXWidget::drawShadedPanel (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Colour& base,
                                bool pressed, bool dim, const juce::Colour& outline)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float x0 = (float) (x + 1), x1 = (float) (x + w - 1);
    float a = dim ? 0.5f : 0.9f;
    const int half = h / 2;

    if (! pressed)
    {
        // White fades out down the upper half and returns at half the rate below. With y 0, h 20
        // and dim off, row 1 is 0.9 white and the step is -0.09; the lower loop starts at row 9
        // with the plain base and reaches about 0.4 at row 18.
        const float step = -a / (float) half;
        for (int row = y + 1; row <= y + half - 1; ++row)
        {
            g.setColour (base.interpolatedWith (juce::Colours::white, a));
            g.drawHorizontalLine (row, x0, x1);
            a += step;
        }
        a = juce::jmax (0.0f, a + step);
        for (int row = y + h - half - 1; row <= y + h - 2; ++row)
        {
            g.setColour (base.interpolatedWith (juce::Colours::white, a));
            g.drawHorizontalLine (row, x0, x1);
            a -= step / 2.0f;
        }
    }
    else
    {
        // Pressed, the shade runs from dark to the base colour: with y 0, h 20 and dim off, row 1
        // has 0.1 of the base brightness and row 17 all of it. The test on h avoids a division by
        // zero; panels up to 4 high get one even shade.
        const float step = h > 4 ? -0.9f / (float) (h - 4) : 0.0f;
        for (int row = y + 1; row <= y + h - 2; ++row)
        {
            g.setColour (base.withMultipliedBrightness (1.0f - a));
            g.drawHorizontalLine (row, x0, x1);
            a += step;
        }
    }

    g.setColour (outline);
    g.drawRect (x, y, w, h, 1);
}

//==============================================================================
void KXWidget::showTextEntry (int slot)
{
    // The box is asynchronous, so one click may ask twice (a knob opens it on a Ctrl+click and
    // again as a text knob): the box already open stays the only one.
    if (! canEnterText() || mOpenTextEntry != nullptr)
        return;

    // Scrolls the nearest enclosing viewport before the box is placed, because the box lies in the
    // top-level component and would not move with the scrolled content. Viewports further out are
    // left alone.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        auto* viewport = dynamic_cast<juce::Viewport*> (c);
        if (viewport == nullptr)
            continue;
        if (auto* viewed = viewport->getViewedComponent())
        {
            const auto r = viewed->getLocalArea (this, getTextEntryBounds (slot));
            const auto visible = viewport->getViewArea();
            // Returns the smallest shift that brings lo..hi into view: 180..240 in a view of
            // 0..200 gives 40, and a range already visible gives 0. The low edge is tested first,
            // so a range that overhangs both ends is aligned to its start.
            auto shortfall = [] (int lo, int hi, int visibleLo, int visibleHi) {
                return lo < visibleLo ? lo - visibleLo : (hi > visibleHi ? hi - visibleHi : 0);
            };
            const int dx = shortfall (r.getX(), r.getRight(), visible.getX(), visible.getRight());
            const int dy = shortfall (r.getY(), r.getBottom(), visible.getY(), visible.getBottom());
            if (dx != 0 || dy != 0)
                viewport->setViewPosition (viewport->getViewPositionX() + dx, viewport->getViewPositionY() + dy);
        }
        break;
    }

    // The unique_ptr owns the box until runModal succeeds; on false it deletes the box here.
    // Releasing on success is essential, as the box would otherwise be deleted twice.
    auto box = std::make_unique<KXPopupTextWidget> (getValueText (slot), this, slot);
    box->setBounds (getTextEntryBounds (slot));
    if (box->runModal())
        box.release(); // the box deletes itself when it closes
}

void KXWidget::moveTextEntryFocus (bool forward)
{
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (auto* container = dynamic_cast<KXTabContainer*> (c))
        {
            // Inside a tab container the focus walk chooses the target, and slot 0 opens in both
            // directions. The search ends at the nearest container even when no target is found,
            // so the sibling walk below serves only widgets outside one.
            auto* next = forward ? getNextFocusWidget (container, this, getFocusGroup())
                                 : getPreviousFocusWidget (container, this, getFocusGroup());
            if (auto* widget = dynamic_cast<KXWidget*> (next))
                widget->showTextEntry (0);
            return;
        }
    }

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const int start = parent->getIndexOfChildComponent (this);
    const int n = parent->getNumChildComponents();
    if (start < 0)
        return;

    int i = start;
    do
    {
        // Adding n - 1 modulo n steps back by one without going negative: from index 0 of 5
        // children, (0 + 4) % 5 is 4.
        i = (i + (forward ? 1 : n - 1)) % n;
        auto* widget = dynamic_cast<KXWidget*> (parent->getChildComponent (i));
        if (widget != nullptr && widget->isTextEntryAllowed() && widget->isEnabled() && widget->supportsTextEntry() > 0)
        {
            // Going backward enters a widget at its last field, going forward at its first. The
            // loop tests the starting widget last, so if no sibling qualifies, this widget may
            // open its own entry again.
            widget->showTextEntry (forward ? 0 : widget->supportsTextEntry() - 1);
            return;
        }
    } while (i != start);
}
