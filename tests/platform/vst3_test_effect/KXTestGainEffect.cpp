/*
 * Applies one gain to an audio bus, as a VST 3 component that is processor and controller in one.
 * initialize sets up the buses and the parameter; process then takes the newest gain from the
 * host's changes, keeps it for later blocks and multiplies the samples by it. The constructor and
 * destructor keep a count of live instances.
 */
#include "tests/platform/vst3_test_effect/KXTestGainEffect.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace KXTest
{
const FUID KXTestGainEffect::kClassId (0x4B58C0DE, 0x7E570001, 0x9A1BCDEF, 0x00000001);
std::atomic<int> KXTestGainEffect::sLiveCount { 0 };

KXTestGainEffect::KXTestGainEffect()
{
    ++sLiveCount;
    addProcessContextRequirements (IProcessContextRequirements::kNeedContinousTimeSamples);
}

KXTestGainEffect::~KXTestGainEffect()
{
    --sLiveCount;
}

FUnknown* KXTestGainEffect::create (void*)
{
    return static_cast<IAudioProcessor*> (new KXTestGainEffect());
}

tresult PLUGIN_API KXTestGainEffect::initialize (FUnknown* context)
{
    const tresult result = SingleComponentEffect::initialize (context);
    // A base class that failed gets no buses or parameter, and the host sees its error.
    if (result != kResultOk)
        return result;
    addAudioInput (STR16 ("Stereo In"), SpeakerArr::kStereo);
    addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
    // The default of 0 dB is the middle of the range, 0.5 normalized, which is also where
    // mGainNormalized starts; the two have to agree.
    parameters.addParameter (new RangeParameter (STR16 ("Gain"), kGainId, STR16 ("dB"), -24.0, 24.0, 0.0, 0,
                                                 ParameterInfo::kCanAutomate));
    return kResultOk;
}

tresult PLUGIN_API KXTestGainEffect::setProcessing (TBool)
{
    return kResultOk;
}

tresult PLUGIN_API KXTestGainEffect::process (ProcessData& data)
{
    if (data.inputParameterChanges != nullptr)
    {
        for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i)
        {
            IParamValueQueue* queue = data.inputParameterChanges->getParameterData (i);
            ParamValue value = 0.0;
            int32 offset = 0;
            // The last point of the queue wins and holds for the whole block; its offset is not
            // used.
            if (queue != nullptr && queue->getParameterId() == kGainId && queue->getPointCount() > 0
                && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
                mGainNormalized = value;
        }
    }
    // Checked after the parameters, so a call without audio still delivers a new gain.
    if (data.numInputs < 1 || data.numOutputs < 1 || data.numSamples <= 0)
        return kResultOk;

    // Normalized 0 to 1 covers -24 to +24 dB: 0.5 gives 0 dB and a factor of 1, 0.75 gives 12 dB
    // and about 3.98.
    const float gain = static_cast<float> (std::pow (10.0, (mGainNormalized * 48.0 - 24.0) / 20.0));
    AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    const int32 channels = std::min (in.numChannels, out.numChannels);
    for (int32 c = 0; c < channels; ++c)
        for (int32 s = 0; s < data.numSamples; ++s)
            out.channelBuffers32[c][s] = in.channelBuffers32[c][s] * gain;
    // Outputs without a matching input are silenced, or they would keep whatever the buffer held.
    for (int32 c = channels; c < out.numChannels; ++c)
        std::memset (out.channelBuffers32[c], 0, sizeof (float) * static_cast<size_t> (data.numSamples));
    return kResultOk;
}

} // namespace KXTest
