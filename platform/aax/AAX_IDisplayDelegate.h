#pragma once

#include "platform/aax/AAX_CString.h"

#include <cstdint>
#include <memory>

/** Turns a parameter's real values into text and back. */
template <typename T>
class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;

    virtual AAX_IDisplayDelegate* Clone() const = 0;
    /** Text of value with at most maxChars characters. */
    virtual bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const = 0;
    /** Text of value at full length. */
    virtual bool ValueToString (T value, AAX_CString* text) const = 0;
    /** Parses text; false (and value untouched unless stated otherwise) when it is no value. */
    virtual bool StringToValue (const AAX_CString& text, T* value) const = 0;
};

/** A display delegate that wraps another one (unit suffixes, scale changes). It owns a copy of
    the wrapped delegate. */
template <typename T>
class AAX_IDisplayDelegateDecorator : public AAX_IDisplayDelegate<T>
{
public:
    explicit AAX_IDisplayDelegateDecorator (const AAX_IDisplayDelegate<T>& inner) : mInner (inner.Clone()) {}
    AAX_IDisplayDelegateDecorator (const AAX_IDisplayDelegateDecorator& other) : AAX_IDisplayDelegate<T>(), mInner (other.mInner->Clone()) {}
    AAX_IDisplayDelegateDecorator& operator= (const AAX_IDisplayDelegateDecorator&) = delete;

    bool ValueToString (T value, int32_t maxChars, AAX_CString* text) const override { return mInner->ValueToString (value, maxChars, text); }
    bool ValueToString (T value, AAX_CString* text) const override { return mInner->ValueToString (value, text); }
    bool StringToValue (const AAX_CString& text, T* value) const override { return mInner->StringToValue (text, value); }

protected:
    const AAX_IDisplayDelegate<T>& Inner() const noexcept { return *mInner; }

private:
    std::unique_ptr<AAX_IDisplayDelegate<T>> mInner;
};
