#pragma once

#include "platform/aax/AAX_IString.h"

#include <string>

/** Our string: a std::string behind the AAX_IString calls, with the number formatting and
    parsing the display delegates need. */
class AAX_CString : public AAX_IString
{
public:
    AAX_CString() = default;
    AAX_CString (const char* text);
    AAX_CString (std::string text);
    AAX_CString (const AAX_CString&) = default;
    AAX_CString& operator= (const AAX_CString&) = default;

    uint32_t Length() const override;
    const char* Get() const override;
    void Set (const char* text) override;

    void Clear();
    void Append (const char* text);
    void Append (const AAX_CString& other);
    /** Appends the number with a fixed count of decimals (0..9; outside that range clamped). */
    void AppendNumber (double value, int32_t decimals);
    /** Keeps at most the first maxLength characters (negative keeps nothing). */
    void Truncate (int32_t maxLength);
    /** Parses the whole text (surrounding blanks allowed) as a decimal number. */
    bool ToDouble (double* value) const;

    const std::string& StdString() const noexcept { return mText; }

    bool operator== (const AAX_CString& other) const noexcept { return mText == other.mText; }
    bool operator== (const char* other) const noexcept { return mText == (other ? other : ""); }

private:
    std::string mText;
};
