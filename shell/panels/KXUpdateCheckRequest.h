#pragma once

#include "shell/panels/IKXFormPostTransport.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the update check says of the product: filled by its client from the plug-in type. */
struct KXProductInfo
{
    juce::String product;
    juce::String productCode;
    juce::String productGroup;
    juce::String productSubgroup;
    juce::String version;
    uint32_t build = 0;
};

/** The facts of this system that the update request names. */
struct KXUpdateCheckSystemFacts
{
    juce::String osName;           ///< "Unknown OS" when not recognised
    juce::String region;           ///< ISO 3166 country code, "US" when none
    juce::String language;         ///< ISO 639 code, "en" when none
    juce::String displayLanguage;
    juce::String computerName;
    juce::String logonName;
    int numCpus = 0;
    int cpuSpeedMHz = 0;
    int memoryMB = 0;

    /** The facts of the running system. */
    static KXUpdateCheckSystemFacts read();
};

/** The platform the requests name. */
inline constexpr const char* kUpdateCheckOsPlatform = "linux";

/** The host number of the update check's host table for the host this process runs in. */
int getUpdateCheckHostNumber();

/** The host number for one of JUCE's host types (0 when the table has none). */
int getUpdateCheckHostNumberForJuceType (int juceHostType);

/** The host name sent for a host number: "Unknown" for 0, 8 and anything outside 1..44. */
juce::String getUpdateCheckHostName (int hostNumber);

/** The fields of the update service's request ("kxshell_versioncheck"), in the order sent. */
KXFormFields buildUpdateCheckFields (const KXProductInfo& product, const KXUpdateCheckSystemFacts& facts, int hostNumber,
                                     const juce::String& formatTag);

/** The fields of the older widget's shorter request ("versioncheck"), in the order sent. */
KXFormFields buildOlderUpdateCheckFields (const juce::String& product, const juce::String& version, uint32_t build,
                                          const KXUpdateCheckSystemFacts& facts, const juce::String& platformName);
