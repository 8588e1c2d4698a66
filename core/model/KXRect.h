#pragma once

/** The rectangle record that plug-in UIs and their hosts exchange: four ints, in this order. */
struct KXRect
{
    int top = 0;
    int left = 0;
    int right = 0;
    int bottom = 0;

    int getWidth() const { return right - left; }
    int getHeight() const { return bottom - top; }

    bool operator== (const KXRect&) const = default;
};
