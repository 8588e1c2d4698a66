#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pictures of the small controls: the glossy box of popup selectors (three slices), the
    push-button overlay of lamp buttons, the speaker icons, and the six-button switch panel
    with its shadows. All on a transparent ground except the switch panel's plate. */

/** One slice of the glossy box, height pixels high: 0 left cap, 1 middle, 2 right cap. */
juce::Image drawGlossySlice (int slice, int height);

/** A ring bezel with a glass highlight, open in the middle so the lamp shows through. */
juce::Image drawPushButtonOverlay (int size);

/** A speaker with sound waves; dark ink for light grounds or light ink for dark ones. */
juce::Image drawSpeakerIcon (int size, bool darkInk, bool on);

/** The switch panel's film strip: 25 frames stacked vertically (frame 0 all off; frame f > 0
    shows switch C = (f-1) mod 2, position = ((f-1) / 2) mod 3, switch B = ((f-1) / 6) mod 2,
    switch A = (f-1) / 12), or the matching shadows. */
juce::Image drawSwitchPanelStrip (bool shadows);

/** The vertical fader's cap, seen from above: a grip body between two shadow margins of
    kFaderCapMargin pixels (the fader grips the cap between them), on a transparent ground. */
juce::Image drawFaderCap();

constexpr int kFaderCapWidth = 96, kFaderCapHeight = 168, kFaderCapMargin = 42;

/** The size of one switch panel frame. */
constexpr int kSwitchPanelWidth = 536, kSwitchPanelHeight = 154, kSwitchPanelFrames = 25;
