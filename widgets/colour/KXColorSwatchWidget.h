#pragma once

#include "widgets/base/KXWidget.h"
#include "widgets/colour/KXColorSwatchInterface.h"

#include <functional>

/**
    A small field showing one colour; a click opens the process's shared colour picker next to
    it, and a colour picked there comes back into the swatch and out through its change
    callback. The picker kind is the integer "global_color_picker" of the application
    preferences (0 or 1: framework selector, 2: hue/brightness grid; anything else counts as 0).
    Message thread only.
*/
class KXColorSwatchWidget : public KXWidget, public juce::ChangeListener, public KXColorSwatchInterface
{
public:
    explicit KXColorSwatchWidget (juce::Colour colour);

    /** Closes the picker when it is editing this swatch. */
    ~KXColorSwatchWidget() override;

    juce::Colour getColour() const override { return mColour; }
    void setChangeCallback (std::function<void (KXColorSwatchWidget*)> callback) { mChangeCallback = std::move (callback); }
    void setShowBorder (bool show);
    void setAlpha (float alpha);

    void pickerColourChanged() override;
    void pickerDetached() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** The picker kind a swatch click uses: the preference, 0 when out of range. */
    static int readPickerKindPreference();

private:
    juce::Colour mColour;
    std::function<void (KXColorSwatchWidget*)> mChangeCallback;
    bool mShowBorder = false;
    float mAlpha = 0.6f;
};
