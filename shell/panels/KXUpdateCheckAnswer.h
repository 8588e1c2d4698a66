#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/**
    What the update service answered, after checking: every URL is a well-formed https://
    address or empty, the version text is short and printable or empty, and keys of the wrong
    type read as missing.
*/
struct KXUpdateCheckAnswer
{
    bool updateAvailable = false;
    juce::String updateVersion;          ///< only when updateAvailable
    juce::String updateURL;              ///< only when updateAvailable
    juce::String updateReleaseNotesURL;  ///< only when updateAvailable
    juce::String currentReleaseNotesURL;
    juce::String tipsAndTricksURL;
    juce::String thanksURL;
    bool isBeta = false;                 ///< the older widget's "isbeta"

    bool operator== (const KXUpdateCheckAnswer&) const = default;
};

/** The longest version text taken from an answer. */
inline constexpr int kMaxUpdateVersionLength = 64;

/** The longest answer or override file read. */
inline constexpr size_t kMaxUpdateAnswerBytes = 64 * 1024;

/** Reads the service's answer: one JSON object. Nothing when the text is not one. */
std::optional<KXUpdateCheckAnswer> parseUpdateCheckAnswer (const std::string& text);

/** Lays the override file's JSON object over answer: "updateAvailable" whenever present, the
    version and URL keys when their text is not empty ("thanksURL" is not overridden). False,
    changing nothing, when the text is not a JSON object. */
bool applyUpdateCheckOverride (KXUpdateCheckAnswer& answer, const std::string& text);

/** text with every control character but newline and tab shown as '?', for printing text that
    came from outside. */
std::string printableUpdateText (const std::string& text);
