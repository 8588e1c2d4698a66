#pragma once

#include <cstdint>

class IQRAPlugIn;

/**
    A listener of one plug-in instance's parameter events, registered with the instance's
    environment (QRAPlugInEnvironment::addParameterHandler). The editor and the AAX adapter
    derive from it.

    The environment calls a handler on whichever thread raised the event: parameter changes and
    gestures come from host threads, the message thread or (offline processing) the audio
    thread; sampleRateChanged always arrives on the message thread. A handler may add or remove
    handlers, itself included, from inside any of its calls.

    The environment never owns a handler. Remove it before deleting it: removal waits until
    calls into it on other threads have returned, so the remover must not hold a lock that the
    handler's own calls take.
*/
class QRAParameterHandler
{
public:
    /** A handler listening to plugIn (the environment's ordering key). */
    explicit QRAParameterHandler (IQRAPlugIn* plugIn) : mPlugIn (plugIn) {}

    virtual ~QRAParameterHandler() = default;

    QRAParameterHandler (const QRAParameterHandler&) = delete;
    QRAParameterHandler& operator= (const QRAParameterHandler&) = delete;

    /** The instance listened to. */
    virtual IQRAPlugIn* getPlugIn() { return mPlugIn; }

    /** The instance's sample rate changed (message thread). Does nothing in the base. */
    virtual void sampleRateChanged (const double& sampleRate);

    /** The instance is being destroyed. Does nothing in the base. */
    virtual void plugInGoingAway();

    /** A gesture on a parameter began / ended. Do nothing in the base. */
    virtual void parameterTouched (int32_t index);
    virtual void parameterReleased (int32_t index);

    /** One parameter changed; flag is passed through from the instance's dispatch unchanged.
        Does nothing in the base. */
    virtual void parameterChanged (uint32_t index, double value, bool flag);

    /** count parameters changed: the base calls parameterChanged (indices[i], values[i], flag)
        for each i in order; nothing when count <= 0. */
    virtual void parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag);

    /** The instance's block size changed. Does nothing in the base. */
    virtual void blockSizeChanged (int32_t blockSize);

protected:
    IQRAPlugIn* mPlugIn;
};
