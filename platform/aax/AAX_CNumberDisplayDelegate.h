#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

/** The value as a number with Precision decimals followed by Spacing blanks (room for a unit
    that a decorator appends). With a length limit the decimals shrink until the text fits, then
    the text is cut. */
template <typename T, int32_t Precision = 2, int32_t Spacing = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate (*this); }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        return format (value, Precision, text);
    }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        for (int32_t decimals = Precision; decimals >= 0; --decimals)
        {
            if (! format (value, decimals, text))
                return false;
            if (static_cast<int32_t> (text->Length()) <= maxChars)
                return true;
        }
        text->Truncate (maxChars);
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        double parsed = 0.0;
        if (value == nullptr || ! text.ToDouble (&parsed))
            return false;
        if constexpr (std::is_integral_v<T>)
        {
            // A whole-number parameter takes the nearest value it can hold.
            parsed = std::clamp (std::round (parsed), double (std::numeric_limits<T>::min()),
                                 double (std::numeric_limits<T>::max()));
        }
        *value = T (parsed);
        return true;
    }

private:
    static bool format (T value, int32_t decimals, AAX_CString* text)
    {
        if (text == nullptr)
            return false;
        text->Clear();
        text->AppendNumber (double (value), decimals);
        for (int32_t i = 0; i < Spacing; ++i)
            text->Append (" ");
        return true;
    }
};
