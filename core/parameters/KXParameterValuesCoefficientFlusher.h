#pragma once

#include <cstdint>

class IQRAPlugIn;

namespace KX
{
class IKXParameterValues;

/**
    The change listener of a parameter values object.

    The values call flush after stores, on the thread that stored the value or that closed the
    outermost accumulate bracket, while holding their parameter lock. A flusher turns the new
    state into coefficient packets and hands them to the processing side of the instance it
    serves. The values object owns its listener and deletes it when it is replaced.
*/
class KXParameterValuesCoefficientFlusher
{
public:
    /** `plugIn` is the instance served; it may be null (such a flusher delivers nothing). */
    explicit KXParameterValuesCoefficientFlusher (IQRAPlugIn* plugIn) : mPlugIn (plugIn) {}

    virtual ~KXParameterValuesCoefficientFlusher() = default;

    KXParameterValuesCoefficientFlusher (const KXParameterValuesCoefficientFlusher&) = delete;
    KXParameterValuesCoefficientFlusher& operator= (const KXParameterValuesCoefficientFlusher&) = delete;

    /** Delivers what the current state of `values` requires. */
    virtual void flush (IKXParameterValues* values) = 0;

    /** The processing host's status word (0 without one). */
    virtual uint32_t getHostStatus() = 0;

    /** The instance served, or null. */
    IQRAPlugIn* getPlugIn() const { return mPlugIn; }

protected:
    IQRAPlugIn* mPlugIn;
};
} // namespace KX
