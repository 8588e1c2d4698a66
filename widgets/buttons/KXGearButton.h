#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The header's settings button: a black eight-tooth gear that only reports mouse-downs. */
class KXGearButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    KXGearButton();
    ~KXGearButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    void setMouseDownHandler (std::function<void (const juce::MouseEvent&)> handler) { mMouseDownHandler = std::move (handler); }
    juce::Drawable* getIcon() const { return mIcon.get(); }

    /** The gear as an SVG document on a 24 x 24 view box, white. */
    static const char* const kGearSvg;

private:
    std::unique_ptr<juce::Drawable> mIcon;
    std::function<void (const juce::MouseEvent&)> mMouseDownHandler;
};
