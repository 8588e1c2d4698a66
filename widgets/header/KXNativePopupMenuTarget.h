#pragma once

#include "widgets/header/PresetPopupMenuBuilder.h"

#include <memory>
#include <vector>

class KXNativePopupMenu;

/** Builds preset menus into the system's own popup menus (KXNativePopupMenu); owns the menu
    and every submenu target it made. */
class KXNativePopupMenuTarget : public PresetPopupMenuBuilder::PopupMenuTarget
{
public:
    /** menu is owned from now on. */
    explicit KXNativePopupMenuTarget (std::unique_ptr<KXNativePopupMenu> menu);
    ~KXNativePopupMenuTarget() override;

    void addItem (uint32_t id, const std::string& text, bool enabled, bool ticked) override;
    PopupMenuTarget* addSubMenu (uint32_t id, const std::string& text) override;

    KXNativePopupMenu& getMenu() { return *mMenu; }

private:
    // Children first in the member order, so they die after the menu that points at them.
    std::vector<std::unique_ptr<KXNativePopupMenuTarget>> mChildren;
    std::unique_ptr<KXNativePopupMenu> mMenu;
};
