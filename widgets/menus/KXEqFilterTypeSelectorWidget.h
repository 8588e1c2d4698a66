#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

#include <array>

/**
    The EQ band's filter-type selector: the glossy box with the shape of the selected filter
    type (0 bell, 1 low shelf, 2 high shelf, 3 low-pass, 4 high-pass, 5 band-pass), or "RIAA"
    for any other type.
*/
class KXEqFilterTypeSelectorWidget : public KXPopupMenuWidget
{
public:
    static constexpr int kNumIcons = 6;
    static constexpr int kIconWidth = 119, kIconHeight = 44;

    KXEqFilterTypeSelectorWidget();
    void paint (juce::Graphics&) override;

    const juce::Image& getIcon (int type) const { return mIcons[static_cast<size_t> (juce::jlimit (0, kNumIcons - 1, type))]; }

    /** The icon of a filter type: a bright green curve on a transparent ground. */
    static juce::Image drawIcon (int type);

private:
    std::array<juce::Image, kNumIcons> mIcons;
};
