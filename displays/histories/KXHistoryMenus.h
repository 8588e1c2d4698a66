#pragma once

#include "core/menu/KXNativePopupMenu.h"

/** Appends the histories' "Save Settings as default" item, enabled only when the owner
    installed a handler for it. */
inline void addSaveDefaultsItem (KXNativePopupMenu& menu, int32_t id, bool enabled)
{
    menu.addItem (id, "Save Settings as default", enabled, false);
    menu.setLastItemHelpText ("Save the default settings for the display. Note that if your DAW has a default plugin setting, "
                              "that will override the defaults set here.");
}
