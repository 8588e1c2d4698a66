/*
 * Translates between whole-numbered states and a list of names by using the distance from the
 * lowest state as the list index. Parsing runs the same mapping backwards, by exact text
 * comparison.
 */
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <vector>

/** One text per whole-numbered state, state minState first. A value without a text shows as
    the empty text. */
template <typename T>
class AAX_CStateDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    /** count texts from names (null entries read as empty). */
    AAX_CStateDisplayDelegate (int32_t count, const char* const* names, T minState = 0) : mMinState (minState)
    {
        for (int32_t i = 0; names != nullptr && i < count; ++i)
            mNames.emplace_back (names[i]);
    }

    AAX_CStateDisplayDelegate* Clone() const override { return new AAX_CStateDisplayDelegate (*this); }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        /* The subtraction is done in double and range-checked before the cast to size_t, so values
           below mMinState and NaN never become an index. With mMinState 1, value 3 gives index 2,
           the third name; a fraction is cut off, so 3.7 gives the same name. */
        const double index = double (value) - double (mMinState);
        if (index >= 0.0 && index < double (mNames.size()))
        {
            *text = mNames[static_cast<size_t> (index)];
            return true;
        }
        text->Clear();
        return false;
    }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        const bool known = ValueToString (value, text);
        if (text != nullptr)
            text->Truncate (maxChars);
        return known;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        for (size_t i = 0; value != nullptr && i < mNames.size(); ++i)
        {
            /* When two states share a name, the lower one is returned. */
            if (mNames[i] == text)
            {
                *value = T (double (mMinState) + double (i));
                return true;
            }
        }
        return false;
    }

private:
    std::vector<AAX_CString> mNames;
    T mMinState;
};
