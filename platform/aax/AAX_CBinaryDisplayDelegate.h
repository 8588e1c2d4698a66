/*
 * Maps a two-state value to one of two fixed texts and back. Both ValueToString forms share one
 * path, and the length-limited form only cuts the finished text.
 */
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

/** Two texts, one for false and one for true. */
template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate (const char* falseText, const char* trueText) : mFalse (falseText), mTrue (trueText) {}

    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate (*this); }

    bool ValueToString (T value, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        *text = value ? mTrue : mFalse;
        return true;
    }

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override
    {
        if (! ValueToString (value, text))
            return false;
        text->Truncate (maxChars);
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        /* Text equal to neither stored string is refused and *value stays untouched. If both
           strings are the same, a match reads as true. */
        if (value == nullptr || ! (text == mTrue || text == mFalse))
            return false;
        *value = T (text == mTrue);
        return true;
    }

private:
    AAX_CString mFalse, mTrue;
};
