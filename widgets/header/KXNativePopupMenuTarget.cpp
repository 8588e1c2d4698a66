/*
 * Adapts the preset menu builder's calls to native popup menus, with one target object for each
 * submenu.
 */
#include "widgets/header/KXNativePopupMenuTarget.h"

#include "core/menu/KXNativePopupMenu.h"

KXNativePopupMenuTarget::KXNativePopupMenuTarget (std::unique_ptr<KXNativePopupMenu> menu) : mMenu (std::move (menu)) {}

KXNativePopupMenuTarget::~KXNativePopupMenuTarget() = default;

void KXNativePopupMenuTarget::addItem (uint32_t id, const std::string& text, bool enabled, bool ticked)
{
    mMenu->addItem ((int32_t) id, juce::String::fromUTF8 (text.c_str()), enabled, ticked);
}

PresetPopupMenuBuilder::PopupMenuTarget* KXNativePopupMenuTarget::addSubMenu (uint32_t, const std::string& text)
{
    auto child = std::make_unique<KXNativePopupMenuTarget> (std::make_unique<KXNativePopupMenu> (nullptr));
    // The parent gets only a raw pointer, so the child has to be kept in mChildren.
    mMenu->addSubMenu (juce::String::fromUTF8 (text.c_str()), child->mMenu.get(), true, false);
    mChildren.push_back (std::move (child));
    // Stays valid as the vector grows, because only the owning pointers move.
    return mChildren.back().get();
}
