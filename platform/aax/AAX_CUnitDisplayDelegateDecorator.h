#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <string>

/** Appends a unit text to the wrapped delegate's text and accepts it back on parsing. */
template <typename T>
class AAX_CUnitDisplayDelegateDecorator : public AAX_IDisplayDelegateDecorator<T>
{
public:
    AAX_CUnitDisplayDelegateDecorator (const AAX_IDisplayDelegate<T>& inner, const AAX_CString& unit)
        : AAX_IDisplayDelegateDecorator<T> (inner), mUnit (unit) {}

    AAX_CUnitDisplayDelegateDecorator* Clone() const override { return new AAX_CUnitDisplayDelegateDecorator (*this); }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        if (! this->Inner().ValueToString (value, text))
            return false;
        text->Append (mUnit);
        return true;
    }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        // The number gets the room the unit leaves; when the unit leaves none, the number
        // matters more and the unit is cut instead.
        const int32_t unit = static_cast<int32_t> (mUnit.Length());
        const int32_t room = unit < maxChars ? maxChars - unit : maxChars;
        if (! this->Inner().ValueToString (value, room, text))
            return false;
        text->Append (mUnit);
        text->Truncate (maxChars);
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        std::string body = text.StdString();
        const std::string& unit = mUnit.StdString();
        if (! unit.empty() && body.size() >= unit.size() && body.compare (body.size() - unit.size(), unit.size(), unit) == 0)
            body.resize (body.size() - unit.size());
        return this->Inner().StringToValue (AAX_CString (body), value);
    }

private:
    AAX_CString mUnit;
};
