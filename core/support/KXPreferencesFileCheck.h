#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KX
{
/**
    The check a settings file passes before JUCE's PropertiesFile reads it.

    JUCE's readers trust the file: its XML reader runs past the end of its buffer or loops for
    ever on invalid UTF-8, recurses once per nesting level, and crashes turning a value's element
    back into text when that element holds text before a child element; its binary reader, tried
    first, allocates and loops as far as the file's own count says. So JUCE only ever sees the
    XML form that it writes itself, and nothing else:

      - at most kMaxPreferencesFileBytes bytes of valid UTF-8 (no overlong forms, no surrogates,
        nothing above U+10FFFF), with no control character but tab, line feed and return;
      - an optional "<?xml ...?>" declaration, then a PROPERTIES element without attributes that
        starts within the first kMaxPreferencesRootOffset bytes and holds nothing but VALUE
        elements (at most kMaxPreferencesEntries), then nothing but blanks;
      - elements with ASCII names, attributes in double quotes, closing tags that match; no
        comment, CDATA, processing instruction or DOCTYPE; no entity but the five of XML and
        character references to a character other than U+0000;
      - no element holds both text and child elements, and none nests deeper than
        kMaxPreferencesDepth levels (PROPERTIES is the first);
      - no VALUE's "val" starts, after blanks, with '<': JUCE writes a value that reads as XML as
        an element, and it parses every value again when it saves.
*/
inline constexpr size_t kMaxPreferencesFileBytes = 256 * 1024;
inline constexpr int kMaxPreferencesEntries = 1024;
inline constexpr int kMaxPreferencesDepth = 32;
/** JUCE reads a file's first 8192 bytes to learn its outer element's name. */
inline constexpr size_t kMaxPreferencesRootOffset = 4096;

/** Whether the `size` bytes at `bytes` are a settings file of that form. When they are not,
    `reason` says why, with the offset of the first byte that is wrong. */
bool checkPreferencesText (const uint8_t* bytes, size_t size, std::string& reason);
} // namespace KX
