/*
 * Turns 32-bit codes and nullable C strings into readable text for log lines.
 */
#include "tests/platform/aax/harness/AAXDescribeLog.h"

#include <cstdio>

namespace KXTest
{
std::string AAXDescribeLog::code (uint32_t value)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char> ((value >> shift) & 0xFF);
        // One unprintable byte discards the characters gathered so far: 51 becomes 0x00000033.
        if (c < 0x20 || c > 0x7E)
        {
            char hex[16];
            std::snprintf (hex, sizeof (hex), "0x%08X", value);
            return hex;
        }
        text += c;
    }
    std::string quotedText (1, '\'');
    quotedText += text;
    quotedText += '\'';
    return quotedText;
}

std::string AAXDescribeLog::number (int32_t value)
{
    const auto text = code (static_cast<uint32_t> (value));
    // Only the four-character form starts with a quote, so 51 is given as 51, not in hex.
    return text[0] == '\'' ? text : std::to_string (value);
}

std::string AAXDescribeLog::quoted (const char* text)
{
    if (text == nullptr)
        return "(null)";
    std::string quotedText (1, '"');
    quotedText += text;
    quotedText += '"';
    return quotedText;
}
} // namespace KXTest
