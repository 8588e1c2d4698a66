#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <cstdint>

/**
    Shows a value multiplied by a scale, with Precision decimals (Spacing is kept for the
    delegate's family signature). A scale of 1000 shows seconds as milliseconds: the text gets
    an "m" so that a unit decorator's "s" completes it to "ms".

    Text entry divides by the scale again. A text that is no number gives 0 and false.
*/
template <typename T, int32_t Precision = 2, int32_t Spacing = 0>
class VNQ_AAX_ScaledNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    explicit VNQ_AAX_ScaledNumberDisplayDelegate (T scale = T (1)) : mScale (scale) {}

    VNQ_AAX_ScaledNumberDisplayDelegate* Clone() const override { return new VNQ_AAX_ScaledNumberDisplayDelegate (*this); }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        format (value, text);

        if (static_cast<int32_t> (text->Length()) > maxChars)
            text->Truncate (maxChars);

        // A number cut right after its point reads better without the point.
        const auto& s = text->StdString();
        if (maxChars >= 0 && static_cast<int32_t> (s.size()) == maxChars && ! s.empty() && s.back() == '.')
            text->Truncate (maxChars - 1);

        if (isMilli() && static_cast<int32_t> (text->Length()) < maxChars)
            text->Append ("m");
        return true;
    }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        format (value, text);
        if (isMilli())
            text->Append ("m");
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        double parsed = 0.0;
        if (! text.ToDouble (&parsed))
        {
            if (value != nullptr)
                *value = T (0);
            return false;
        }
        if (value != nullptr)
            *value = T (float (parsed)) / mScale;
        return true;
    }

    T getScale() const noexcept { return mScale; }

private:
    bool isMilli() const noexcept { return mScale == T (1000); }

    void format (T value, AAX_CString* text) const
    {
        text->Clear();
        text->AppendNumber (double (T (value * mScale)), Precision);
    }

    T mScale;
};
