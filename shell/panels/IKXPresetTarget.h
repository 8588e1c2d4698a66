#pragma once

#include "core/presets/library/KXPresetLocation.h"

#include <memory>

class KXGenericPreset;
class KXGenericPresetManager;

/** What the preset browser needs of the editor it browses for (the header bar). */
class IKXPresetTarget
{
public:
    virtual ~IKXPresetTarget() = default;

    /** The whole current state, unsaved edits included. */
    virtual std::unique_ptr<KXGenericPreset> capturePreset() = 0;

    virtual KXPresetLocation getCurrentPresetLocation() const = 0;

    /** The preset library; null when there is none. */
    virtual KXGenericPresetManager* getPresetManager() const = 0;

    /** Loads the preset at the location and makes it the current preset. */
    virtual void selectPreset (const KXPresetLocation& location) = 0;

    /** Puts a state from capturePreset back, keeping the current preset location. */
    virtual void applyPreset (const KXGenericPreset& state) = 0;
};
