/*
 * Keeps a row of pill buttons in step with one parameter. setParameterMax creates or removes the
 * options, and resized places them and adds them as children. A press on an option comes back
 * through its mouse-down handler to optionPressed, which sets the selector's own value within a
 * gesture; setParameterValueAt then lights the matching option. The options are action-only, so a
 * click never changes their state directly.
 */
#include "widgets/buttons/KXRadioSelector.h"

#include <cmath>

KXRadioSelector::KXRadioSelector() { mNumParameterSlots = 1; }

KXPillToggleButton* KXRadioSelector::getOption (int index) const
{
    // The selector keeps ownership; the pointer dies when setParameterMax shrinks the row below
    // this index.
    return index >= 0 && index < (int) mOptions.size() ? mOptions[(size_t) index].get() : nullptr;
}

// Names are read only when an option is created, so existing options keep theirs. Tooltips, in
// contrast, are also applied to existing options.
void KXRadioSelector::setItemNames (const std::vector<std::string>& names) { mNames = names; }

void KXRadioSelector::setItemTooltips (const std::vector<std::string>& tooltips)
{
    mHelpTexts = tooltips;
    for (size_t i = 0; i < mOptions.size() && i < mHelpTexts.size(); ++i)
        mOptions[i]->setTooltip (mHelpTexts[i]);
}

void KXRadioSelector::setParameterMax (double value, int slot)
{
    KXWidget::setParameterMax (value, slot);
    if (slot != 0)
        return;

    // A maximum of 3 gives 4 options and 2.7 gives 3; NaN, infinity or a negative result gives
    // none, and 1000 stops at kMaxOptions.
    const double wanted = std::isfinite (value) ? std::trunc (value + 1.0) : 0.0;
    const auto n = (size_t) juce::jlimit (0.0, (double) kMaxOptions, wanted);
    if (mOptions.size() > n)
        mOptions.resize (n);
    while (mOptions.size() < n)
    {
        const size_t i = mOptions.size();
        auto option = std::make_unique<KXPillToggleButton>();
        option->setOnColour (mOnColour);
        option->setOffColour (mOffColour);
        option->setName (i < mNames.size() ? juce::String (mNames[i]) : juce::String ((int) i + 1));
        // Capturing this is sound because the selector owns the options and so outlives them.
        option->setMouseDownHandler ([this] (KXTrackedMultistateButtonWidget* b) { return optionPressed (b); });
        // Offers the press under the selector's parameter. Returning true stops the option before
        // it opens a gesture of its own.
        option->setMouseDownInterceptor ([this] (KXTrackedMultistateButtonWidget*, const juce::MouseEvent& e) {
            const int parameter = getParameterIndex (0);
            return parameter != -1 && offerMouseDownToController (parameter, e);
        });
        option->setActionOnly (true);
        if (i < mHelpTexts.size())
            option->setTooltip (mHelpTexts[i]);
        mOptions.push_back (std::move (option));
    }
    // Called directly because the size has not changed, yet new options still need bounds and a
    // parent.
    resized();
}

bool KXRadioSelector::optionPressed (KXTrackedMultistateButtonWidget* option)
{
    const int n = (int) mOptions.size();
    int index = 0;
    while (index < n && mOptions[(size_t) index].get() != option)
        ++index;
    if (index == n)
        return false;
    // With three options, clicking the selected last one wraps to the first: (2 + 1) % 3 = 0.
    // Holding Alt selects without cycling.
    if (mCycleOnReselect && ! juce::ModifierKeys::currentModifiers.isAltDown() && index == mSelection)
        index = (index + 1) % n;
    beginParameterGesture (0);
    setParameterValue (index, 0, true);
    endParameterGesture (0);
    // Returning false makes the option treat the press as not accepted, so its release commits
    // nothing and only closes its gesture.
    return false;
}

void KXRadioSelector::setParameterValueAt (int slot, double value, bool notify)
{
    if (slot == 0)
    {
        if (! std::isfinite (value))
            return;
        // Limited before the cast, which would be undefined for huge values. 2.9 selects 2; a
        // value beyond the row is kept but lights no option.
        mSelection = (int) juce::jlimit (-1.0e9, 1.0e9, std::trunc (value));
        for (size_t i = 0; i < mOptions.size(); ++i)
            mOptions[i]->setParameterValue ((int) i == mSelection ? 1.0 : 0.0, 0, true);
    }
    if (notify)
        KXWidget::setParameterValueAt (slot, value, true);
}

double KXRadioSelector::getParameterValue (int) { return (double) mSelection; }

void KXRadioSelector::resized()
{
    const int n = (int) mOptions.size();
    if (n == 0)
        return;
    const auto inner = getLocalBounds().reduced (juce::jmax (0, mMargin));
    // Each cell is one pixel wider than its share and overlaps its neighbour by one, so borders
    // coincide. For width 100 and four options the cells start at 0, 25, 50 and 75 with widths 26,
    // 26, 26 and 25.
    const int cellWidth = inner.getWidth() / n + 1;
    int x = inner.getX(), remaining = inner.getWidth();
    for (int i = 0; i < n; ++i)
    {
        auto& option = *mOptions[(size_t) i];
        const int width = juce::jmin (cellWidth, remaining);
        option.setBounds (x, inner.getY(), width, inner.getHeight());
        x += width - 1;
        remaining = juce::jmax (0, remaining - width + 1);
        option.setInset (0);
        option.setFlatStyle (mFlatStyle);
        addAndMakeVisible (option);
        // The mask names the square corners: 10 is 2 + 8, both right corners, for the first
        // option; 5 is 1 + 4, both left ones, for the last. Middle options and a single one get
        // 15, all four.
        option.setSquareCorners (n == 1 ? 15 : (i == 0 ? 10 : (i == n - 1 ? 5 : 15)));
    }
}

// Drawn over the children, since they would cover a tint painted beneath them.
void KXRadioSelector::paintOverChildren (juce::Graphics& g)
{
    if (! isParameterIndicatorShown (0))
        return;
    g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
    g.fillRect (getLocalBounds());
}

void KXRadioSelector::setMargin (int margin)
{
    if (margin != mMargin)
    {
        mMargin = margin;
        resized();
    }
}

void KXRadioSelector::setFlatStyle (bool flat)
{
    if (flat != mFlatStyle)
    {
        mFlatStyle = flat;
        resized();
    }
}

void KXRadioSelector::setOnColour (juce::Colour colour)
{
    if (colour == mOnColour)
        return;
    mOnColour = colour;
    for (auto& option : mOptions)
        option->setOnColour (colour);
}

void KXRadioSelector::setOptionOffColour (int index, juce::Colour colour)
{
    // Changes this one option only; options created later start with mOffColour.
    if (auto* option = getOption (index))
        option->setOffColour (colour);
}
