#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class AAX_IEffectParameters;

namespace KXTest
{
/** The host's automation of one effect. It logs every call ("register id", "set id 0.5",
    "current id 0.5", "touch id", "release id", ...) and answers a set request the way a host
    does: at once, with a value delivery to the effect (UpdateParameterNormalizedValue). */
class AAXHarnessAutomation : public AAX_IAutomationDelegate
{
public:
    AAX_Result RegisterParameter (AAX_CParamID id) override;
    AAX_Result UnregisterParameter (AAX_CParamID id) override;
    AAX_Result PostSetValueRequest (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostCurrentValue (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest (AAX_CParamID id) override;
    AAX_Result PostReleaseRequest (AAX_CParamID id) override;

    /** Runs at the start of each touch, set and release request, on the requesting thread, before
        the request is answered (empty: nothing): what the effect holds while the host hears it. */
    void setRequestProbe (std::function<void()> probe);

    /** The effect that receives value deliveries (null: none). */
    void setEffect (AAX_IEffectParameters* effect) { mEffect = effect; }

    std::vector<std::string> calls() const;
    void clearCalls();
    bool isRegistered (const std::string& id) const;
    /** Last value posted with PostCurrentValue, or -1 when none. */
    double currentValue (const std::string& id) const;

private:
    void log (std::string line);
    void probe() const;

    AAX_IEffectParameters* mEffect = nullptr;
    mutable std::mutex mLock;
    std::vector<std::string> mCalls;
    std::set<std::string> mRegistered;
    std::map<std::string, double> mCurrent;
    std::function<void()> mProbe;
};
} // namespace KXTest
