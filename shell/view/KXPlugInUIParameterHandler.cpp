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
    if (! mDeliveryScheduled)
    {
        mDeliveryScheduled = true;
        startTimerHz (30);
    }
}

void KXPlugInUIParameterHandler::parameterChanged (uint32_t index, double value, bool)
{
    if (KXPortableMessageDispatcher::isMessageThread())
    {
        mUI->parameterChanged (static_cast<int> (index), value);
        return;
    }
    const juce::ScopedLock sl (mLock);
    mPending[static_cast<int> (index)] = value;
    startDeliveryLocked();
}

void KXPlugInUIParameterHandler::parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool)
{
    if (count <= 0)
        return;
    if (KXPortableMessageDispatcher::isMessageThread())
    {
        const std::vector<int> asInts (indices, indices + count);
        mUI->parametersChanged (count, asInts.data(), values);
        return;
    }
    const juce::ScopedLock sl (mLock);
    for (int32_t i = 0; i < count; ++i)
        mPending[static_cast<int> (indices[i])] = values[i];
    startDeliveryLocked();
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

size_t KXPlugInUIParameterHandler::getNumPending() const
{
    const juce::ScopedLock sl (mLock);
    return mPending.size();
}
