#pragma once

#include "widgets/base/KXWidget.h"

#include <cstdint>
#include <functional>

/** Where an image widget's picture comes from: file bytes in memory (any format of
    KXDefaultImageFormats: PNG, JPEG, GIF, WebP), or an image when data is null. */
struct KXImageDescription
{
    const void* data = nullptr;
    int32_t size = 0;
    juce::Image image;
};

/**
    A picture fitted into the widget. It is rendered once at the display's physical pixel size,
    so it stays sharp on scaled displays, and rendered again when the size or scale changes.
    With an explicit text colour (or tint on) the picture is drawn as a silhouette. An optional
    dot in the lower right corner marks news (the header's logo). A picture that cannot be found
    or decoded draws nothing.
*/
class KXImageWidget : public KXWidget
{
public:
    explicit KXImageWidget (const KXImageDescription* description = nullptr);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void setBufferedRendering (bool) override {}

    /** The picture of that name from the bundle's resources. */
    void setImage (const char* resourceName, bool tint);
    void setImage (const juce::Image& image, bool tint);
    void setCornerDotColour (juce::Colour colour);
    juce::Colour getCornerDotColour() const { return mCornerDotColour; }
    void setMouseDownHandler (std::function<void (const juce::MouseEvent&)> handler) { mMouseDownHandler = std::move (handler); }
    void setPlacement (juce::RectanglePlacement placement) { mPlacement = placement; }

    const juce::Image& getImage() const { return mImage; }
    const juce::Image& getScaledImage() const { return mScaledImage; }

private:
    juce::RectanglePlacement mPlacement { juce::RectanglePlacement::centred };
    juce::Image mImage;
    juce::Image mScaledImage;
    bool mTint = false;
    juce::Colour mCornerDotColour { juce::Colours::transparentBlack };
    std::function<void (const juce::MouseEvent&)> mMouseDownHandler;
};
