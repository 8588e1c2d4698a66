#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

/**
    The editor's look-and-feel: how the framework's own buttons, toggle buttons, linear sliders,
    tooltips, call-out boxes, key-mapping buttons and scroll bars are drawn.

    One instance is shared by every open editor of the process and installed as the framework's
    default look-and-feel. Editors take it with acquireShared and give it back with
    releaseShared; the last release uninstalls and deletes it, so it never outlives the editors
    (nor dies in static destruction after the framework has shut down). Message thread only.
*/
class KXLookAndFeel : public juce::LookAndFeel_V3
{
public:
    KXLookAndFeel();

    /** Counts one more user; the first makes the shared instance and installs it as default. */
    static KXLookAndFeel& acquireShared();

    /** Counts one user less; the last uninstalls and deletes the shared instance. */
    static void releaseShared();

    /** Number of users of the shared instance. */
    static int getSharedUseCount();

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;

    void drawKeymapChangeButton (juce::Graphics&, int width, int height, juce::Button&,
                                 const juce::String& keyDescription) override;

    /** The body of a button: gradient fill, inner highlight and dark outline of outline. */
    static void drawButtonBody (juce::Graphics&, const juce::Path& outline, juce::Colour base, float height);

    /** The tooltip text laid out in a plain 18-point font, balanced within 600 pixels. */
    static juce::TextLayout makeTooltipLayout (const juce::String& text, juce::Colour colour);

    /** The tip's bounds over a component with the given screen bounds (none when null), the
        rule of getTooltipBounds without the look-up of the component. */
    static juce::Rectangle<int> placeTooltip (juce::Point<int> tipSize, juce::Point<int> screenPos,
                                              juce::Rectangle<int> parentArea,
                                              const juce::Rectangle<int>* componentScreenBounds);
};
