#pragma once

#include "platform/vst3/SingleComponentEffect.h"

#include <atomic>

namespace KXTest
{
/** A gain effect on the VST 3 layer: stereo in and out, one parameter "Gain" (-24 to +24 dB),
    and 3 samples of reported latency, so a host shows something to check. Built into the test
    bundle and into the unit tests, which drive it directly. */
class KXTestGainEffect : public Steinberg::Vst::SingleComponentEffect
{
public:
    KXTestGainEffect();
    ~KXTestGainEffect() override;

    static const Steinberg::FUID kClassId;
    static constexpr Steinberg::Vst::ParamID kGainId = 7;
    static constexpr Steinberg::uint32 kLatency = 3;

    static Steinberg::FUnknown* create (void* context);

    /** Test effects alive in this library. */
    static int getLiveCount() { return sLiveCount.load(); }

    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE { return kLatency; }

    OBJ_METHODS (KXTestGainEffect, SingleComponentEffect)

private:
    double mGainNormalized = 0.5;
    static std::atomic<int> sLiveCount;
};

} // namespace KXTest
