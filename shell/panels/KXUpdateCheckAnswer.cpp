/*
 * Turns JSON text from outside into a KXUpdateCheckAnswer, field by field. decodeObject settles
 * whether the text is usable at all; after that, a bad field only falls back to false or empty and
 * the rest still count. The service's answer and the override go through the same readers, so both
 * obey the same limits.
 */
#include "shell/panels/KXUpdateCheckAnswer.h"

#include "core/support/KXOpenLink.h"
#include "core/support/KXOutsideJson.h"

#include <nlohmann/json.hpp>

namespace
{
std::optional<nlohmann::json> decodeObject (const std::string& text)
{
    // Checked before decoding, so oversized text costs no parsing; exactly 65536 bytes still
    // passes.
    if (text.size() > kMaxUpdateAnswerBytes)
        return std::nullopt;
    nlohmann::json value;
    std::string error;
    if (! KX::decodeOutsideJson (reinterpret_cast<const uint8_t*> (text.data()), text.size(), KX::KXOutsideJsonFormat::kJson, value, error)
        || ! value.is_object())
        return std::nullopt;
    return value;
}

// No conversion takes place: 1 or the string "true" reads as false, just like a missing key.
bool boolOf (const nlohmann::json& object, const char* key)
{
    const auto it = object.find (key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::string stringOf (const nlohmann::json& object, const char* key)
{
    const auto it = object.find (key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

juce::String urlOf (const nlohmann::json& object, const char* key)
{
    const auto text = stringOf (object, key);
    return isWellFormedHttpsUrl (text) ? juce::String (text) : juce::String();
}

// The limit counts UTF-8 bytes, not characters, so 64 holds only 32 two-byte letters. Text over
// it, or with a single control byte, is dropped whole rather than cut or repaired.
juce::String versionOf (const nlohmann::json& object, const char* key)
{
    const auto text = stringOf (object, key);
    if (text.size() > (size_t) kMaxUpdateVersionLength)
        return {};
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return {};
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

std::optional<KXUpdateCheckAnswer> parseUpdateCheckAnswer (const std::string& text)
{
    const auto object = decodeObject (text);
    if (! object)
        return std::nullopt;
    KXUpdateCheckAnswer a;
    a.updateAvailable = boolOf (*object, "updateAvailable");
    // Without an update these three stay empty even when the answer carries them.
    if (a.updateAvailable)
    {
        a.updateVersion = versionOf (*object, "updateVersion");
        a.updateURL = urlOf (*object, "updateURL");
        a.updateReleaseNotesURL = urlOf (*object, "updateReleaseNotesURL");
    }
    a.currentReleaseNotesURL = urlOf (*object, "currentReleaseNotesURL");
    a.tipsAndTricksURL = urlOf (*object, "tipsAndTricksURL");
    a.thanksURL = urlOf (*object, "thanksURL");
    a.isBeta = boolOf (*object, "isbeta");
    return a;
}

bool applyUpdateCheckOverride (KXUpdateCheckAnswer& answer, const std::string& text)
{
    const auto object = decodeObject (text);
    if (! object)
        return false;
    // Presence decides here, not type: a key holding a non-boolean switches the update off, while
    // a missing key keeps the answer's value.
    if (object->contains ("updateAvailable"))
        answer.updateAvailable = boolOf (*object, "updateAvailable");
    // Empty stands for missing, of the wrong type or rejected alike, so an override can replace a
    // text but cannot clear one.
    const auto replace = [] (juce::String& field, const juce::String& value) {
        if (value.isNotEmpty())
            field = value;
    };
    replace (answer.updateVersion, versionOf (*object, "updateVersion"));
    replace (answer.updateURL, urlOf (*object, "updateURL"));
    replace (answer.updateReleaseNotesURL, urlOf (*object, "updateReleaseNotesURL"));
    replace (answer.currentReleaseNotesURL, urlOf (*object, "currentReleaseNotesURL"));
    replace (answer.tipsAndTricksURL, urlOf (*object, "tipsAndTricksURL"));
    return true;
}

std::string printableUpdateText (const std::string& text)
{
    std::string out (text);
    // The unsigned copy keeps bytes from 0x80 up, as in UTF-8 letters, from comparing as negative
    // and becoming '?'. The length stays the same.
    for (auto& c : out)
        if (const auto u = static_cast<unsigned char> (c); (u < 0x20 && c != '\n' && c != '\t') || u == 0x7f)
            c = '?';
    return out;
}
