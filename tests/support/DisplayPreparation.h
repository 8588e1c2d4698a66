#pragma once

#include "support/GuiTestHelpers.h"

namespace KXTest
{
/** Included by every test file that shows components: prepareDisplay() runs once, from a static
    initialiser, before JUCE connects to the display. True when the display could be opened. */
inline const bool displayPrepared = prepareDisplay();
} // namespace KXTest
