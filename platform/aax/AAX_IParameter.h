#pragma once

#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_Types.h"

class AAX_IAutomationDelegate;

/** One automatable parameter object of an effect. Its value is read and written as one of
    four kinds; the calls of the other kinds answer false and change nothing. */
class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;

    virtual AAX_CParamID GetIdentifier() const = 0;
    virtual const AAX_CString& GetName() const = 0;
    virtual bool IsAutomatable() const = 0;

    virtual void SetNumberOfSteps (uint32_t steps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual void SetType (AAX_EParameterType type) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetOrientation (int32_t orientation) = 0;
    virtual int32_t GetOrientation() const = 0;

    /** Gestures and set requests go to the host through this delegate (null: none). */
    virtual void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) = 0;

    virtual double GetNormalizedValue() const = 0;
    /** Asks for a value: through the host's automation when there is a delegate (the host then
        delivers it with UpdateNormalizedValue), else taken at once. */
    virtual void SetNormalizedValue (double normalizedValue) = 0;
    /** Takes a value the host delivers. */
    virtual void UpdateNormalizedValue (double normalizedValue) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetNormalizedDefaultValue (double normalizedValue) = 0;

    virtual bool GetValueAsBool (bool* value) const = 0;
    virtual bool GetValueAsInt32 (int32_t* value) const = 0;
    virtual bool GetValueAsFloat (float* value) const = 0;
    virtual bool GetValueAsDouble (double* value) const = 0;
    virtual bool SetValueWithBool (bool value) = 0;
    virtual bool SetValueWithInt32 (int32_t value) = 0;
    virtual bool SetValueWithFloat (float value) = 0;
    virtual bool SetValueWithDouble (double value) = 0;

    /** Text of the current value / of a normalised value, at most maxChars characters. */
    virtual bool GetValueString (int32_t maxChars, AAX_CString* text) const = 0;
    virtual bool GetValueStringFromNormalized (double normalizedValue, int32_t maxChars, AAX_CString* text) const = 0;
    /** Normalised value of a text, false when the text is no value. */
    virtual bool GetNormalizedValueFromString (const AAX_CString& text, double* normalizedValue) const = 0;

    virtual void Touch() = 0;
    virtual void Release() = 0;
};
