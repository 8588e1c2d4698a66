/*
 * Wraps another display delegate and moves the value between linear gain and decibels around it.
 * The inner delegate formats and parses the plain number, while this class does the conversion and
 * handles the unit. A gain of 0.5 reaches the inner delegate as about -6.02.
 */
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <cmath>
#include <string>

/** Shows a linear gain in decibels (20 log10) with "dB" appended; silence reads "-INF dB".
    Parsing takes decibels back to a linear gain. */
template <typename T>
class AAX_CDecibelDisplayDelegateDecorator : public AAX_IDisplayDelegateDecorator<T>
{
public:
    explicit AAX_CDecibelDisplayDelegateDecorator (const AAX_IDisplayDelegate<T>& inner)
        : AAX_IDisplayDelegateDecorator<T> (inner) {}

    AAX_CDecibelDisplayDelegateDecorator* Clone() const override { return new AAX_CDecibelDisplayDelegateDecorator (*this); }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        return ValueToString (value, 1 << 30, text);
    }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        /* Written as a negated comparison so that NaN, like zero and negative gains, takes this
           branch and never reaches log10. */
        if (! (double (value) > 0.0))
        {
            text->Set ("-INF dB");
        }
        else
        {
            /* Two characters are set aside for the unit: a limit of 10 leaves 8 for the number.
               With a limit of 2 or less, the final Truncate does the cutting. */
            const int32_t room = 2 < maxChars ? maxChars - 2 : maxChars;
            if (! this->Inner().ValueToString (T (20.0 * std::log10 (double (value))), room, text))
                return false;
            text->Append ("dB");
        }
        text->Truncate (maxChars);
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        std::string body = text.StdString();
        /* The unit is optional on input, and the comparison is case-sensitive. */
        if (body.size() >= 2 && body.compare (body.size() - 2, 2, "dB") == 0)
            body.resize (body.size() - 2);
        T decibels {};
        if (value == nullptr || ! this->Inner().StringToValue (AAX_CString (body), &decibels))
            return false;
        *value = T (std::pow (10.0, double (decibels) / 20.0));
        return true;
    }
};
