#pragma once

#include <cstdint>
#include <string>

class IParamServer;
class KXPresetItem;

/** Turns a preset library's two trees (factory, then user) into nested menus: a folder becomes
    a submenu, a preset an item whose id is its number (flat index + 1). */
class PresetPopupMenuBuilder
{
public:
    /** Whatever the menus are built into. */
    class PopupMenuTarget
    {
    public:
        virtual ~PopupMenuTarget() = default;
        virtual void addItem (uint32_t id, const std::string& text, bool enabled, bool ticked) = 0;

        /** The target of a new submenu, owned by this target. */
        virtual PopupMenuTarget* addSubMenu (uint32_t id, const std::string& text) = 0;
    };

    /** library is not owned; it must be a KXGenericPresetManager to have trees. */
    explicit PresetPopupMenuBuilder (IParamServer* library) : mLibrary (library) {}

    /** Rescans the library, then adds its trees to target. */
    void build (PopupMenuTarget& target);

private:
    void add (KXPresetItem& item, PopupMenuTarget& target);

    IParamServer* mLibrary;
};
