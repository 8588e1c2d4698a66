/*
 * Wraps a std::string for the display delegates, reading null text as empty, and adds fixed-point
 * formatting and strict number parsing.
 */
#include "platform/aax/AAX_CString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

AAX_CString::AAX_CString (const char* text) : mText (text ? text : "") {}
AAX_CString::AAX_CString (std::string text) : mText (std::move (text)) {}

uint32_t AAX_CString::Length() const { return static_cast<uint32_t> (mText.size()); }
const char* AAX_CString::Get() const { return mText.c_str(); }
void AAX_CString::Set (const char* text) { mText = text ? text : ""; }
void AAX_CString::Clear() { mText.clear(); }
void AAX_CString::Append (const char* text) { if (text) mText += text; }
void AAX_CString::Append (const AAX_CString& other) { mText += other.mText; }

void AAX_CString::AppendNumber (double value, int32_t decimals)
{
    // The largest double has 309 digits before the point; with sign, point and nine decimals that
    // is 320 characters, so the buffer holds any finite value.
    char buffer[512];
    std::snprintf (buffer, sizeof (buffer), "%.*f", std::clamp (decimals, 0, 9), value);
    mText += buffer;
}

void AAX_CString::Truncate (int32_t maxLength)
{
    if (maxLength < 0)
        mText.clear();
    else if (mText.size() > static_cast<size_t> (maxLength))
        mText.resize (static_cast<size_t> (maxLength));
}

bool AAX_CString::ToDouble (double* value) const
{
    const char* begin = mText.c_str();
    char* end = nullptr;
    const double parsed = std::strtod (begin, &end);

    // strtod leaves end at begin when it finds no number, as with empty text.
    if (end == begin)
        return false;

    // strtod skips leading blanks itself, so just trailing ones are passed here: "12 " parses,
    // while "12 dB" stops at the d and is refused.
    while (*end != '\0' && std::isspace (static_cast<unsigned char> (*end)))
        ++end;

    // Infinities and NaN are no values a parameter can take.
    if (*end != '\0' || ! std::isfinite (parsed))
        return false;

    if (value)
        *value = parsed;
    return true;
}
