/*
 * Paints one colour and borrows the shared picker to edit it. A click loads the colour into the
 * picker, makes this swatch its client and opens it; picked colours then arrive in
 * pickerColourChanged, which repaints and runs the change callback. The swatch stays the client
 * until another takes over or it is destroyed.
 */
#include "widgets/colour/KXColorSwatchWidget.h"

#include "core/support/KXPreferences.h"
#include "widgets/colour/KXColorPicker.h"
#include "widgets/theme/KXColorSource.h"

namespace
{
/** The kind read from the preferences when the shared picker was made. */
int preferenceKind = 0;
} // namespace

KXColorSwatchWidget::KXColorSwatchWidget (juce::Colour colour) : mColour (colour) { setWantsKeyboardFocus (false); }

KXColorSwatchWidget::~KXColorSwatchWidget()
{
    // The picker holds a bare pointer to its client, so it must let go before this swatch dies. A
    // swatch that is not the client leaves the open box alone.
    if (auto* picker = KXColorPicker::getShared(); picker != nullptr && picker->getClient() == this)
    {
        picker->detachClient();
        picker->hide();
    }
}

int KXColorSwatchWidget::readPickerKindPreference()
{
    auto* prefs = getApplicationPreferences();
    const int kind = prefs != nullptr ? prefs->getIntValue ("global_color_picker", 0) : 0;
    return kind >= 0 && kind <= 2 ? kind : 0;
}

void KXColorSwatchWidget::setShowBorder (bool show)
{
    if (show != mShowBorder)
    {
        mShowBorder = show;
        repaint();
    }
}

void KXColorSwatchWidget::setAlpha (float alpha)
{
    mAlpha = alpha;
    repaint();
}

void KXColorSwatchWidget::pickerColourChanged()
{
    auto* picker = KXColorPicker::getShared();
    // A report of the colour already shown ends here, without running the callback.
    if (picker == nullptr || picker->getColour() == mColour)
        return;
    mColour = picker->getColour();
    repaint();
    if (mChangeCallback)
        mChangeCallback (this);
}

void KXColorSwatchWidget::pickerDetached() { repaint(); }

void KXColorSwatchWidget::mouseDown (const juce::MouseEvent&)
{
    if (KXColorPicker::getShared() == nullptr)
        preferenceKind = readPickerKindPreference();
    auto& picker = KXColorPicker::getOrCreateShared (preferenceKind);

    // Setting the colour can report it straight back, so no client may be attached meanwhile: the
    // swatch edited before would otherwise take on this one's colour.
    picker.setClient (nullptr);
    picker.setColour (mColour);
    picker.setClient (this);

    // The nearest KXColorSource among the ancestors becomes the box's parent; if there is none,
    // null puts the box on the desktop.
    juce::Component* anchor = nullptr;
    for (auto* p = getParentComponent(); p != nullptr && anchor == nullptr; p = p->getParentComponent())
        if (dynamic_cast<KXColorSource*> (p) != nullptr)
            anchor = p;
    picker.show (getScreenBounds(), anchor);
}

void KXColorSwatchWidget::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds();
    g.setColour (mColour.withAlpha (mAlpha));
    g.fillRect (r);
    g.setColour (mColour.darker (0.4f).withAlpha (mAlpha));
    g.drawHorizontalLine (r.getBottom() - 1, 0.0f, (float) r.getWidth());
    g.setColour (mColour.brighter (0.4f).withAlpha (mAlpha));
    g.drawHorizontalLine (r.getY(), 0.0f, (float) r.getWidth());
    if (mShowBorder)
    {
        g.setColour (juce::Colour (0xFFD3D3D3));
        g.drawRect (r, 1);
    }
}
