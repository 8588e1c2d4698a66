/*
 * Shows a picture through a cached copy in physical pixels. The constructor or setImage supplies
 * the source, and paint builds the copy when it is missing or its size no longer matches, then
 * draws it back at the logical size. The corner dot goes on top and does not depend on the
 * picture.
 */
#include "widgets/decor/KXImageWidget.h"

#include "widgets/images/KXDefaultImageFormats.h"
#include "widgets/images/KXResourceImages.h"

KXImageWidget::KXImageWidget (const KXImageDescription* description)
{
    if (description == nullptr)
        return;
    if (description->data != nullptr)
    {
        // Decoded as they are: the bytes belong to the caller, so their address is no key for a
        // cache (other bytes may lie there next time).
        if (description->size > 0)
            mImage = KXDefaultImageFormats::loadFrom (description->data, (size_t) description->size);
    }
    else
    {
        mImage = description->image;
    }
}

void KXImageWidget::setImage (const char* resourceName, bool tint)
{
    setImage (resourceName != nullptr ? loadResourceImage (resourceName) : juce::Image(), tint);
}

void KXImageWidget::setImage (const juce::Image& image, bool tint)
{
    // juce::Image compares by shared pixel data, not by content, so an equal-looking copy still
    // counts as a new picture.
    if (image == mImage && tint == mTint)
        return;
    mImage = image;
    mTint = tint;
    // Without this, paint would keep showing the old picture whenever the size stayed the same.
    mScaledImage = {};
    repaint();
}

void KXImageWidget::setCornerDotColour (juce::Colour colour)
{
    if (colour == mCornerDotColour)
        return;
    mCornerDotColour = colour;
    repaint();
}

void KXImageWidget::mouseDown (const juce::MouseEvent& e)
{
    if (mMouseDownHandler)
        mMouseDownHandler (e);
}

void KXImageWidget::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float scale = getPhysicalPixelScale (g);
    // A width of 100 at scale 1.5 gives 150 physical pixels.
    const int pw = (int) ((float) w * scale), ph = (int) ((float) h * scale);

    if (mImage.isValid() && pw > 0 && ph > 0)
    {
        if (! mScaledImage.isValid() || mScaledImage.getWidth() != pw || mScaledImage.getHeight() != ph)
        {
            // Starts cleared, so the parts the fitted picture leaves free stay transparent.
            mScaledImage = juce::Image (juce::Image::ARGB, pw, ph, true);
            juce::Graphics sg (mScaledImage);
            sg.drawImageWithin (mImage, 0, 0, pw, ph, mPlacement);
        }
        bool tinted = mTint;
        if (hasTextColour())
        {
            // An explicit text colour forces the silhouette even with tint off.
            g.setColour (getTextColour());
            tinted = true;
        }
        g.drawImageWithin (mScaledImage, 0, 0, w, h, mPlacement, tinted);
    }

    if (! mCornerDotColour.isTransparent())
    {
        // The circle ends 1 pixel inside the right and bottom edges, leaving room for the outer
        // half of the 2-pixel outline.
        const juce::Rectangle<float> dot ((float) (w - 13), (float) (h - 13), 12.0f, 12.0f);
        g.setColour (mCornerDotColour.withAlpha (0.8f));
        g.fillRoundedRectangle (dot, 6.0f);
        g.setColour (mCornerDotColour);
        g.drawRoundedRectangle (dot, 6.0f, 2.0f);
    }
}
