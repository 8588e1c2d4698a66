#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <vector>

/** One choice of a choice preference. */
struct KXStoredUIChoice
{
    juce::String label;
    float value = 0.0f;
};

/**
    One preference of a plug-in UI: what the preferences pane shows and edits. The value is one
    32-bit word whose meaning follows the type.
*/
struct KXStoredUIEntry
{
    enum Type : uint32_t
    {
        kSwitch = 0,  ///< a bool in the low byte
        kChoice = 1,  ///< an index into choices
        kNumber = 2,  ///< a float between minimum and maximum
        kColour = 4   ///< an ARGB colour
    };

    juce::String name;
    juce::String label;
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::vector<KXStoredUIChoice> choices;
    uint32_t type = kSwitch;
    uint32_t value = 0;

    bool getSwitch() const { return (value & 0xFF) != 0; }
    void setSwitch (bool on) { value = on ? 1u : 0u; }
    float getNumber() const
    {
        float f;
        std::memcpy (&f, &value, sizeof (f));
        return f;
    }
    void setNumber (float f) { std::memcpy (&value, &f, sizeof (f)); }
};

/** A named group of preferences. */
struct KXStoredUIGroup
{
    juce::String name;
    std::vector<KXStoredUIEntry> entries;
};

/** The list a plug-in UI's IKXPlugInUI::getStoredUIValues points at (null: it has none); each
    entry handed back to IKXPlugInUI::applyStoredUIValue is a KXStoredUIEntry of that list. */
using KXStoredUIValueList = std::vector<KXStoredUIGroup>;
