/*
 * Walks each tree depth first, passing every new submenu down as the target for its folder's
 * children, so the menus nest as the folders do.
 */
#include "widgets/header/PresetPopupMenuBuilder.h"

#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/library/KXPresetItem.h"

void PresetPopupMenuBuilder::build (PopupMenuTarget& target)
{
    if (mLibrary == nullptr)
        return;
    // Must precede the walk, so that the item numbers used as ids match the tree just read.
    mLibrary->rescan();
    if (auto* library = dynamic_cast<KXGenericPresetManager*> (mLibrary))
        for (uint32_t root = 0; root < 2; ++root)
            if (auto* folder = library->getRoot (root))
                add (*folder, target);
}

void PresetPopupMenuBuilder::add (KXPresetItem& item, PopupMenuTarget& target)
{
    if (! item.isFolder())
    {
        target.addItem (item.getNumber(), item.getName(), true, false);
        return;
    }
    auto* sub = target.addSubMenu (item.getNumber(), item.getName());
    // Without a submenu target the folder's whole branch is left out.
    if (sub == nullptr)
        return;
    for (uint32_t i = 0; i < item.getNumChildren(); ++i)
        if (auto* child = item.getChild (i))
            add (*child, *sub);
}
