#pragma once

#include "core/model/QRAParameterHandler.h"

#include <juce_events/juce_events.h>

#include <map>

class IKXPlugInUI;

/**
    A plug-in UI's listener in the plug-in environment.

    The core reports parameter changes on whichever thread made them. On the message thread
    they reach the UI at once, and what was kept of the same parameters is dropped (it is
    older). From any other thread the latest value per parameter is kept under the handler's
    lock and a 30 Hz timer delivers them on the message thread as one batch, in ascending index
    order. The batch is taken out under the lock and delivered after the lock is released, so a
    producer thread never waits for the editor's update and the UI may report back to the core
    from inside its parametersChanged.

    While delivery is paused (the editor's window is hidden) every change is kept the same way,
    whichever thread made it, and no timer runs; resuming delivers what was kept at once.
*/
class KXPlugInUIParameterHandler : public QRAParameterHandler,
                                   private juce::Timer
{
public:
    KXPlugInUIParameterHandler (IQRAPlugIn* plugIn, IKXPlugInUI* ui);
    ~KXPlugInUIParameterHandler() override;

    void sampleRateChanged (const double& sampleRate) override;
    void plugInGoingAway() override;
    void parameterChanged (uint32_t index, double value, bool flag) override;
    void parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag) override;

    /** Delivers what is queued now (the timer's work); message thread. */
    void flushPendingChanges();

    /** Number of parameters waiting for delivery. */
    size_t getNumPending() const;

    /** Pauses or resumes delivery; a resume delivers what is queued before it returns. Message
        thread. */
    void setPaused (bool paused);
    bool isPaused() const;

private:
    void timerCallback() override;

    /** Caller holds mLock. */
    void startDeliveryLocked();

    /** Forgets what is queued for the indices about to be delivered at once, which are newer.
        Caller holds mLock. */
    void dropSupersededLocked (int32_t count, const uint32_t* indices);

    IKXPlugInUI* mUI;
    std::map<int, double> mPending;
    bool mDeliveryScheduled = false;
    bool mPaused = false;
    juce::CriticalSection mLock;
};
