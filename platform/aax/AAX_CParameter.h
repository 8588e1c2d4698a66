/*
 * Holds one parameter's value in real units and converts to and from the normalised 0..1 scale at
 * its edges. The typed setters turn their value into a normalised one and join SetNormalizedValue,
 * which either posts a request to the automation delegate or goes straight to
 * UpdateNormalizedValue. That method is where mValue changes after construction, and it reports
 * the new value to the delegate if there is one. The text methods combine the display delegate
 * with the taper where normalised values are involved.
 */
#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"
#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/aax/AAX_ITaperDelegate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

/** A parameter object whose real value is a T (bool, int32_t, float or double), mapped by a
    taper delegate and shown by a display delegate (both copied). Normalised values outside
    0..1 and non-finite ones are limited before they are taken. */
template <typename T>
class AAX_CParameter : public AAX_IParameter
{
    static_assert (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>
                   || std::is_same_v<T, double>, "AAX parameters hold bool, int32_t, float or double");

public:
    /* A null id becomes an empty one. The default is constrained through the cloned taper and the
       value starts from that default, so mTaper, mDefault and mValue must stay declared in this
       order. */
    AAX_CParameter (AAX_CParamID id, const AAX_CString& name, T defaultValue,
                    const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                    bool automatable = false)
        : mId (id ? id : ""), mName (name), mTaper (taper.Clone()), mDisplay (display.Clone()),
          mAutomatable (automatable), mDefault (mTaper->ConstrainRealValue (defaultValue)), mValue (mDefault)
    {
    }

    AAX_CParamID GetIdentifier() const override { return mId.c_str(); }
    const AAX_CString& GetName() const override { return mName; }
    bool IsAutomatable() const override { return mAutomatable; }

    /* The step count is only kept for whoever asks; it does not quantise values here, as rounding
       is left to the taper. */
    void SetNumberOfSteps (uint32_t steps) override { mSteps = steps; }
    uint32_t GetNumberOfSteps() const override { return mSteps; }
    void SetType (AAX_EParameterType type) override { mType = type; }
    AAX_EParameterType GetType() const override { return mType; }
    void SetOrientation (int32_t orientation) override { mOrientation = orientation; }
    int32_t GetOrientation() const override { return mOrientation; }
    /* Not owned: the delegate must outlive its use here or be replaced by null first. */
    void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) override { mAutomation = delegate; }

    double GetNormalizedValue() const override { return mTaper->RealToNormalized (mValue); }

    void SetNormalizedValue (double normalizedValue) override
    {
        normalizedValue = limit (normalizedValue);
        /* Posting a request leaves mValue as it is; the new value has to come back through
           UpdateNormalizedValue. */
        if (mAutomation != nullptr && mAutomatable)
            mAutomation->PostSetValueRequest (GetIdentifier(), normalizedValue);
        else
            UpdateNormalizedValue (normalizedValue);
    }

    void UpdateNormalizedValue (double normalizedValue) override
    {
        mValue = mTaper->NormalizedToReal (limit (normalizedValue));
        /* Posts the value read back through the taper, not the argument: for a float on a linear 0
           to 10 taper with precision 1, 0.52 becomes 5.2, then 5, and 0.5 is posted. */
        if (mAutomation != nullptr)
            mAutomation->PostCurrentValue (GetIdentifier(), GetNormalizedValue());
    }

    double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized (mDefault); }
    void SetNormalizedDefaultValue (double normalizedValue) override { mDefault = mTaper->NormalizedToReal (limit (normalizedValue)); }

    bool GetValueAsBool (bool* value) const override { return get (value); }
    bool GetValueAsInt32 (int32_t* value) const override { return get (value); }
    bool GetValueAsFloat (float* value) const override { return get (value); }
    bool GetValueAsDouble (double* value) const override { return get (value); }
    bool SetValueWithBool (bool value) override { return set (value); }
    bool SetValueWithInt32 (int32_t value) override { return set (value); }
    bool SetValueWithFloat (float value) override { return set (value); }
    bool SetValueWithDouble (double value) override { return set (value); }

    bool GetValueString (int32_t maxChars, AAX_CString* text) const override
    {
        return mDisplay->ValueToString (mValue, maxChars, text);
    }

    bool GetValueStringFromNormalized (double normalizedValue, int32_t maxChars, AAX_CString* text) const override
    {
        return mDisplay->ValueToString (mTaper->NormalizedToReal (limit (normalizedValue)), maxChars, text);
    }

    bool GetNormalizedValueFromString (const AAX_CString& text, double* normalizedValue) const override
    {
        T value {};
        /* On failure the output is left untouched. */
        if (normalizedValue == nullptr || ! mDisplay->StringToValue (text, &value))
            return false;
        *normalizedValue = mTaper->RealToNormalized (value);
        return true;
    }

    void Touch() override { if (mAutomation != nullptr) mAutomation->PostTouchRequest (GetIdentifier()); }
    void Release() override { if (mAutomation != nullptr) mAutomation->PostReleaseRequest (GetIdentifier()); }

private:
    static double limit (double normalizedValue)
    {
        /* NaN and both infinities become 0.0 before std::clamp sees them; 1.7 becomes 1.0. */
        return std::isfinite (normalizedValue) ? std::clamp (normalizedValue, 0.0, 1.0) : 0.0;
    }

    template <typename U>
    bool get (U* value) const
    {
        /* Succeeds only for the parameter's exact type, with no conversion, which lets
           BuildControlsChunk find the type by trying the getters in turn. */
        if constexpr (std::is_same_v<U, T>)
        {
            if (value != nullptr)
                *value = mValue;
            return value != nullptr;
        }
        else
        {
            return false;
        }
    }

    template <typename U>
    bool set (U value)
    {
        if constexpr (std::is_same_v<U, T>)
        {
            /* A NaN would pass the comparisons of the linear and logarithmic tapers and end as 0.0
               in limit, moving the parameter to its minimum; refusing it keeps the current value. */
            if constexpr (std::is_floating_point_v<T>)
                if (! std::isfinite (value))
                    return false;
            SetNormalizedValue (mTaper->RealToNormalized (mTaper->ConstrainRealValue (value)));
            return true;
        }
        else
        {
            return false;
        }
    }

    /* GetIdentifier returns a pointer into this string, so it must not change while the object is
       in use. */
    std::string mId;
    AAX_CString mName;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    bool mAutomatable;
    T mDefault;
    T mValue;
    uint32_t mSteps = 0;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    int32_t mOrientation = 0;
    AAX_IAutomationDelegate* mAutomation = nullptr;
};
