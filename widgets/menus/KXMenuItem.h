#pragma once

#include <string>

/** One entry of a popup selector's list. */
struct KXMenuItem
{
    /** Shown in the box and the menu; "-" is a separator in a click-opened menu. */
    std::string name;

    /** The owner's value for the item (the index for lists made from names). */
    double value = 0.0;

    /** Attached to the menu item when not empty. */
    std::string helpText;
};
