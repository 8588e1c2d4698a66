/*
 * Selects one entry of mItems by index, through button clicks or a modal menu, and paints the
 * selected name. The list setters fill mItems and derive the state count from it; name and value
 * lookups are bounded by both through getNumShownItems. mouseDown picks the route and records it
 * in mPress, mouseDrag can turn a held button press into a menu, and mouseUp finishes or cancels
 * the press accordingly. Both menu routes end in runMenu, which waits for the menu and applies the
 * choice.
 */
#include "widgets/menus/KXPopupMenuWidget.h"

#include "core/menu/KXNativePopupMenu.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>

namespace
{
constexpr const char* kUnknown = "UNKNOWN";
}

KXPopupMenuWidget::KXPopupMenuWidget()
{
    // With no states, mouseDown ignores presses until a list of at least two items arrives.
    setNumStates (0);
    mLeftImage = loadResourceImage ("oglossywindowleft.png");
    mMiddleImage = loadResourceImage ("oglossywindowmiddle.png");
    mRightImage = loadResourceImage ("oglossywindowright.png");
}

KXPopupMenuWidget::~KXPopupMenuWidget() = default;

//==============================================================================
void KXPopupMenuWidget::setMenuItems (const std::vector<KXMenuItem>& items)
{
    mItems = items;
    setNumStates (static_cast<int> (mItems.size()));
    repaint();
}

void KXPopupMenuWidget::setItemNames (const std::vector<std::string>& names)
{
    mItems.clear();
    mItems.reserve (names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mItems.push_back ({ names[i], static_cast<double> (i), {} });
    setNumStates (static_cast<int> (mItems.size()));
    repaint();
}

void KXPopupMenuWidget::setMenuItemList (const char* const* names, int count)
{
    mItems.clear();
    if (names != nullptr)
    {
        // A negative count means the array ends with a null pointer: { "A", "B", nullptr } with -1
        // gives n = 2. With an explicit count, null entries become items with empty names.
        const size_t n = count < 0 ? [names] { size_t k = 0; while (names[k] != nullptr) ++k; return k; }()
                                   : static_cast<size_t> (count);
        for (size_t i = 0; i < n; ++i)
            mItems.push_back ({ names[i] != nullptr ? names[i] : "", static_cast<double> (i), {} });
        setNumStates (static_cast<int> (n));
    }
    repaint();
}

void KXPopupMenuWidget::addItem (double value, std::string name, std::string helpText)
{
    mItems.push_back ({ std::move (name), value, std::move (helpText) });
    setNumStates (static_cast<int> (mItems.size()));
}

int KXPopupMenuWidget::getNumShownItems() const
{
    // The state count can differ from the list size, so the smaller one limits every index: 5
    // items with 3 states show 3.
    return juce::jmin (getNumStates(), static_cast<int> (mItems.size()));
}

double KXPopupMenuWidget::getSelectedItemValue()
{
    const int s = getState();
    return s >= 0 && s < getNumShownItems() ? mItems[static_cast<size_t> (s)].value : 0.0;
}

const char* KXPopupMenuWidget::getItemName (int index) const
{
    // Compared as unsigned so that negative indices fall outside too.
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (getNumShownItems()))
        return kUnknown;
    // The pointer refers to the string inside mItems, so it must not be kept across a change of
    // the list.
    return mItems[static_cast<size_t> (index)].name.c_str();
}

juce::String KXPopupMenuWidget::getItemDisplayText (int index) const
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (getNumShownItems()))
        return kUnknown;
    const auto name = juce::String::fromUTF8 (mItems[static_cast<size_t> (index)].name.c_str());
    return mNameInline && getName().isNotEmpty() ? getName() + name : name;
}

int KXPopupMenuWidget::findNearestItem (double value) const
{
    int best = -1;
    double bestDistance = 0.0;
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        const double distance = std::abs (mItems[i].value - value);
        // The strict comparison keeps the first of equal distances: for values 0, 10, 20 and a
        // target of 5, the distances 5, 5, 15 select index 0.
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int> (i);
            bestDistance = distance;
        }
    }
    return best;
}

void KXPopupMenuWidget::selectItemNearestValue (double value, bool notify)
{
    const int index = findNearestItem (value);
    if (index >= 0)
        setParameterValue (static_cast<double> (index), 0, notify);
}

void KXPopupMenuWidget::setNameInline (bool nameInline)
{
    if (nameInline == mNameInline)
        return;
    mNameInline = nameInline;
    repaint();
}

void KXPopupMenuWidget::setGlossy (bool glossy)
{
    if (glossy == mGlossy)
        return;
    mGlossy = glossy;
    repaint();
}

//==============================================================================
void KXPopupMenuWidget::fillMenu (KXNativePopupMenu& menu, bool details) const
{
    const int n = getNumShownItems();
    for (int i = 0; i < n; ++i)
    {
        const auto& item = mItems[static_cast<size_t> (i)];
        // A separator still uses up its index, so ids keep matching list positions: "A", "-", "B"
        // give ids 1 and 3. Without details, "-" is added as an ordinary item.
        if (details && item.name == "-")
        {
            menu.addSeparator();
            continue;
        }
        menu.addItem (i + 1, juce::String::fromUTF8 (item.name.c_str()), true, i == getState());
        if (details && ! item.helpText.empty())
            menu.setLastItemHelpText (juce::String::fromUTF8 (item.helpText.c_str()));
    }
}

bool KXPopupMenuWidget::runMenu (bool details)
{
    juce::Component::SafePointer<KXPopupMenuWidget> self (this);
    int32_t id = 0;
    {
        KXNativePopupMenu menu (this);
        fillMenu (menu, details);
        // Ids are one higher than indices, which leaves 0 free for no choice: with state 2 the
        // menu starts at id 3, and choosing id 4 sends 3.0.
        id = menu.show (getState() + 1);
    }
    if (self == nullptr)
        return false;

    // The list may have changed while the menu was up: only an id of a shown item counts.
    if (id > 0 && id <= getNumShownItems())
    {
        // The notification can run handlers that delete this widget, so self is checked again
        // before the mouse-up handler is called, and once more after it.
        setParameterValueAt (0, static_cast<double> (id - 1), true);
        if (self == nullptr)
            return false;
        callMouseUpHandler (true);
        if (self == nullptr)
            return false;
    }
    return true;
}

void KXPopupMenuWidget::mouseDown (const juce::MouseEvent& e)
{
    // Reset first, so that a press refused below, or taken by the controller, leaves mouseUp on
    // its cancelling branch.
    mPress = Press::none;
    cancelPress();
    mMenuShownThisPress = false;
    if (! isEnabled() || getNumStates() < 2)
        return;

    mStateBeforePress = getState();
    // An empty list has no menu to open, so a widget that has states but no items acts as a plain
    // multistate button, even with click cycling off or on a right click.
    if ((mClickCycles && ! e.mods.isRightButtonDown()) || mItems.empty())
    {
        mPress = Press::button;
        // Repeats drag events every 30 ms while the button is down, so mouseDrag can notice a long
        // press even when the pointer stays still.
        beginDragAutoRepeat (30);
        KXTrackedMultistateButtonWidget::mouseDown (e);
        return;
    }

    const int parameter = getParameterIndex (0);
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;

    juce::Component::SafePointer<KXPopupMenuWidget> self (this);
    mPress = Press::menu;
    mMenuShownThisPress = true;
    // Only the flat face draws an open state, so the glossy one needs no repaint here.
    if (! mGlossy)
    {
        mMenuOpen = true;
        repaint();
    }
    // False means the widget is gone, so no member may be touched after this return.
    if (! runMenu (true))
        return;
    if (! mGlossy)
    {
        mMenuOpen = false;
        repaint();
    }
}

void KXPopupMenuWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! mClickCycles || mPress != Press::button || mMenuShownThisPress)
        return;
    if (e.getLengthOfMousePress() <= kLongPressMs)
    {
        KXTrackedMultistateButtonWidget::mouseDrag (e);
        return;
    }
    if (! isPressAccepted() || mItems.empty())
        return;

    // Stops the repeat and marks the menu as shown before the modal call: further drags are then
    // ignored, and mouseUp cancels the press instead of completing it as a click.
    beginDragAutoRepeat (0);
    mMenuShownThisPress = true;
    // The press already showed the next item; the menu starts from what is really selected, so
    // a dismissal leaves the selection as it was and a choice is compared with it.
    setParameterValueAt (0, static_cast<double> (mStateBeforePress), false);
    runMenu (false);
}

void KXPopupMenuWidget::mouseUp (const juce::MouseEvent& e)
{
    beginDragAutoRepeat (0);
    if (mPress == Press::button && ! mMenuShownThisPress)
    {
        KXTrackedMultistateButtonWidget::mouseUp (e);
    }
    else
    {
        // A long press began as a button press but skips the base class's mouseUp, so a gesture
        // still counted as touching is ended here.
        if (getWidgetTouchCount() != 0)
            endParameterGesture (0);
        cancelPress();
        repaint();
    }
    mPress = Press::none;
}

void KXPopupMenuWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // shouldConsumeMouseWheel hands a refused event on itself; either way it reaches the
    // parent exactly once.
    if (shouldConsumeMouseWheel (e, wheel))
        juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
void KXPopupMenuWidget::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto body = juce::Colour (192, 192, 192);
    // Taken from the grey before the indicator colour can replace body, so the flat face's edge
    // stays the same with or without an indicator.
    const auto edge = body.withMultipliedBrightness (0.85f);
    const bool indicator = isParameterIndicatorShown (0);
    if (indicator)
        body = getIndicatorColour (getParameterIndicatorCode (0)).withSaturation (0.5f);
    const float alpha = isEnabled() ? 1.0f : 0.25f;

    juce::Colour textColour;
    float base = 0.0f;
    if (mGlossy)
    {
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 3.0f);
        g.setOpacity (alpha * 0.7f);
        drawGlossyBox (g);
        g.setOpacity (1.0f);
        textColour = usesTextColour() ? getTextColour() : juce::Colour (0xff00ff00);
        // Scales the font with the height: 24 pixels give a 15 pixel font here, while the flat
        // face reaches that size at 20.
        base = (float) h / 24.0f;
    }
    else
    {
        // The panel sets its own colours, so a disabled face is faded through a layer.
        if (alpha < 1.0f)
            g.beginTransparencyLayer (alpha);
        drawShadedPanel (g, getLocalBounds(), body, mMenuOpen, false, edge);
        if (alpha < 1.0f)
            g.endTransparencyLayer();
        textColour = usesTextColour() ? getTextColour() : juce::Colours::black;
        base = (float) h / 20.0f;
    }

    if (isEnabled())
    {
        g.setColour (textColour);
        g.setFont (juce::Font (base * 15.0f, juce::Font::plain));
        // Draws the bare item name: the inline component name is added only by getItemDisplayText.
        g.drawFittedText (juce::String::fromUTF8 (getItemName (getState())), 4, 0, w - 8, h, juce::Justification::centred, 1, 1.0f);
    }

    drawIndicatorOutline (g);
}

void KXPopupMenuWidget::drawGlossyBox (juce::Graphics& g) const
{
    const int w = getWidth(), h = getHeight();
    // Keeps a cap's proportions at the widget's height: a 10 x 40 image at height 20 becomes 5
    // wide. A missing image counts as 0, so the middle extends over its place.
    const auto widthAt = [h] (const juce::Image& image) { return image.isValid() ? image.getWidth() * h / image.getHeight() : 0; };
    const int left = widthAt (mLeftImage), right = widthAt (mRightImage);
    const auto stretch = juce::RectanglePlacement::stretchToFit;
    if (mLeftImage.isValid())
        g.drawImage (mLeftImage, { 0.0f, 0.0f, (float) left, (float) h }, stretch);
    if (mRightImage.isValid())
        g.drawImage (mRightImage, { (float) (w - right), 0.0f, (float) right, (float) h }, stretch);
    if (mMiddleImage.isValid() && w - left - right > 0)
        g.drawImage (mMiddleImage, { (float) left, 0.0f, (float) (w - left - right), (float) h }, stretch);
}

