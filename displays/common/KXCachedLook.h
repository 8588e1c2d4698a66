#pragma once

#include "widgets/base/KXWidget.h"

/**
    Makes sure the widget's static look is cached at the context's pixel scale, rendering it when
    it is missing or was made at another scale. Answers false when no cache can be made (a widget
    of zero size). Never call it while the widget renders its cache.
*/
inline bool ensureCachedLook (KXWidget& widget, juce::Graphics& g, float scale)
{
    if (! widget.isCacheValid() || widget.getCacheScale() != scale)
    {
        widget.invalidateCachedImage();
        widget.paintCached (g, scale);
    }
    return widget.isCacheValid();
}

/**
    Draws a widget's static look from its cached rendering at the context's pixel scale,
    rendering the cache first when it is missing or was made at another scale. Answers false
    when no cache can be made (a widget of zero size); the caller then paints its look directly.
    Never call it while the widget renders its cache.
*/
inline bool drawCachedLook (KXWidget& widget, juce::Graphics& g, float scale)
{
    if (! ensureCachedLook (widget, g, scale))
        return false;
    g.drawImageTransformed (widget.getCachedImage(), juce::AffineTransform::scale (1.0f / widget.getCacheScale()));
    return true;
}
