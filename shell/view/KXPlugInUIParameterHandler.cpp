#include "shell/view/KXPlugInUIParameterHandler.h"

#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IKXPlugInUI.h"

#include <vector>

KXPlugInUIParameterHandler::KXPlugInUIParameterHandler (IQRAPlugIn* plugIn, IKXPlugInUI* ui)
    : QRAParameterHandler (plugIn), mUI (ui)
{
}

KXPlugInUIParameterHandler::~KXPlugInUIParameterHandler()
{
    const juce::ScopedLock sl (mLock);
    stopTimer();
}

void KXPlugInUIParameterHandler::sampleRateChanged (const double& sampleRate)
{
    mUI->setSampleRate (sampleRate);
}

void KXPlugInUIParameterHandler::plugInGoingAway()
{
    mUI->detachFromPlugIn();
}

void KXPlugInUIParameterHandler::startDeliveryLocked()
{
    // Start and stop both happen under mLock, so a flush can never stop a timer that a
    // producer has just started for values the flush did not take.
    if (! mDeliveryScheduled && ! mPaused)
    {
        mDeliveryScheduled = true;
        startTimerHz (30);
    }
}

void KXPlugInUIParameterHandler::dropSupersededLocked (int32_t count, const uint32_t* indices)
{
    // The core reports each change under its parameter lock, in the order it stores them: a
    // value queued from another thread before this one is older, and delivered after it, would
    // leave the widgets on it while the instance holds this one (a host's UI thread that drives
    // JUCE storing the last value of a lane whose earlier value the ticker thread stored).
    if (mPending.empty())
        return;
    for (int32_t i = 0; i < count; ++i)
        mPending.erase (static_cast<int> (indices[i]));
}

void KXPlugInUIParameterHandler::parameterChanged (uint32_t index, double value, bool)
{
    {
        const juce::ScopedLock sl (mLock);
        if (mPaused || ! KXPortableMessageDispatcher::isMessageThread())
        {
            mPending[static_cast<int> (index)] = value;
            startDeliveryLocked();
            return;
        }
        dropSupersededLocked (1, &index);
    }
    mUI->parameterChanged (static_cast<int> (index), value);
}

void KXPlugInUIParameterHandler::parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool)
{
    if (count <= 0)
        return;
    {
        const juce::ScopedLock sl (mLock);
        if (mPaused || ! KXPortableMessageDispatcher::isMessageThread())
        {
            for (int32_t i = 0; i < count; ++i)
                mPending[static_cast<int> (indices[i])] = values[i];
            startDeliveryLocked();
            return;
        }
        dropSupersededLocked (count, indices);
    }
    const std::vector<int> asInts (indices, indices + count);
    mUI->parametersChanged (count, asInts.data(), values);
}

void KXPlugInUIParameterHandler::timerCallback()
{
    flushPendingChanges();
}

void KXPlugInUIParameterHandler::flushPendingChanges()
{
    std::map<int, double> batch;
    {
        const juce::ScopedLock sl (mLock);
        batch.swap (mPending);
        mDeliveryScheduled = false;
        stopTimer();
    }
    if (batch.empty())
        return;

    std::vector<int> indices;
    std::vector<double> values;
    indices.reserve (batch.size());
    values.reserve (batch.size());
    for (const auto& [index, value] : batch)
    {
        indices.push_back (index);
        values.push_back (value);
    }
    mUI->parametersChanged (static_cast<int> (indices.size()), indices.data(), values.data());
}

void KXPlugInUIParameterHandler::setPaused (bool paused)
{
    {
        const juce::ScopedLock sl (mLock);
        if (paused == mPaused)
            return;
        mPaused = paused;
        if (paused)
        {
            // What is queued waits for the resume.
            mDeliveryScheduled = false;
            stopTimer();
            return;
        }
    }
    flushPendingChanges();
}

bool KXPlugInUIParameterHandler::isPaused() const
{
    const juce::ScopedLock sl (mLock);
    return mPaused;
}

size_t KXPlugInUIParameterHandler::getNumPending() const
{
    const juce::ScopedLock sl (mLock);
    return mPending.size();
}
