#include "tests/platform/aax/harness/AAXHarnessAutomation.h"

#include "platform/aax/AAX_IEffectParameters.h"

#include <cstdio>

namespace KXTest
{
namespace
{
    std::string idText (AAX_CParamID id) { return id != nullptr ? id : "(null)"; }

    std::string valueText (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%g", value);
        return text;
    }
}

void AAXHarnessAutomation::log (std::string line)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mCalls.push_back (std::move (line));
}

void AAXHarnessAutomation::setRequestProbe (std::function<void()> probe)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mProbe = std::move (probe);
}

void AAXHarnessAutomation::probe() const
{
    std::function<void()> probe;
    {
        const std::lock_guard<std::mutex> lock (mLock);
        probe = mProbe;
    }
    if (probe)
        probe();
}

AAX_Result AAXHarnessAutomation::RegisterParameter (AAX_CParamID id)
{
    log ("register " + idText (id));
    const std::lock_guard<std::mutex> lock (mLock);
    mRegistered.insert (idText (id));
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::UnregisterParameter (AAX_CParamID id)
{
    log ("unregister " + idText (id));
    const std::lock_guard<std::mutex> lock (mLock);
    mRegistered.erase (idText (id));
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostSetValueRequest (AAX_CParamID id, double normalizedValue)
{
    probe();
    log ("set " + idText (id) + " " + valueText (normalizedValue));
    // Delivered outside the lock: the effect answers with PostCurrentValue.
    return mEffect != nullptr ? mEffect->UpdateParameterNormalizedValue (id, normalizedValue, AAX_eUpdateSource_Parameter)
                              : AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostCurrentValue (AAX_CParamID id, double normalizedValue)
{
    log ("current " + idText (id) + " " + valueText (normalizedValue));
    const std::lock_guard<std::mutex> lock (mLock);
    mCurrent[idText (id)] = normalizedValue;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostTouchRequest (AAX_CParamID id)
{
    probe();
    log ("touch " + idText (id));
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostReleaseRequest (AAX_CParamID id)
{
    probe();
    log ("release " + idText (id));
    return AAX_SUCCESS;
}

std::vector<std::string> AAXHarnessAutomation::calls() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mCalls;
}

void AAXHarnessAutomation::clearCalls()
{
    const std::lock_guard<std::mutex> lock (mLock);
    mCalls.clear();
}

bool AAXHarnessAutomation::isRegistered (const std::string& id) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mRegistered.count (id) != 0;
}

double AAXHarnessAutomation::currentValue (const std::string& id) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto found = mCurrent.find (id);
    return found == mCurrent.end() ? -1.0 : found->second;
}
} // namespace KXTest
