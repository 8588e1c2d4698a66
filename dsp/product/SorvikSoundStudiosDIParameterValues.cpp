/*
 * Takes a consistent snapshot of the parameters, builds the coefficient record from it and wraps
 * the record in a packet for the engine. The same build publishes the compressor curve, which
 * getCurveData later reads without the parameter lock. Record and curve therefore come from the
 * same values.
 */
#include "dsp/product/SorvikSoundStudiosDIParameterValues.h"

#include "dsp/product/SorvikSoundStudiosDIParameters.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr float kCurveRangeMinDb = -80.0f;
constexpr float kCurveRangeMaxDb = 0.0f;
} // namespace

SorvikSoundStudiosDIParameterValues::SorvikSoundStudiosDIParameterValues (IKXParameterSet* parameterSet,
                                                                        double sampleRate)
    : KXParameterValues (parameterSet, sampleRate)
{
}

SorvikSoundStudiosDIParameterValues::~SorvikSoundStudiosDIParameterValues() = default;

SorvikSoundStudiosDISettings SorvikSoundStudiosDIParameterValues::getSettings()
{
    // buildCurrentCoefficients already holds this mutex when it calls in here, so the mutex has to
    // be recursive.
    const Lock lock (mParameterLock);

    SorvikSoundStudiosDISettings settings;
    settings.drive = getParameterValueById (kSorvikSoundStudiosDIDriveId);
    settings.comp = getParameterValueById (kSorvikSoundStudiosDICompId);
    settings.bypassed = isBypassed();
    return settings;
}

dsp_zk_di_types::Coefficients SorvikSoundStudiosDIParameterValues::buildCurrentCoefficients()
{
    // One lock across the snapshot and the publish: two flushing threads then publish their
    // curves in the order they read the values, so the curve left behind is the newest.
    const Lock lock (mParameterLock);

    const auto coefficients = buildCoefficients (getSettings(), getSampleRate(), getOversamplingExponent());
    // Either stage would give the same curve, as both are designed from the same Comp.
    mCompressorCurve.publish (makeCompressorCurve (coefficients.stage2));
    return coefficients;
}

void SorvikSoundStudiosDIParameterValues::getCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    releaseCoefficientUpdates (packets);

    const auto coefficients = buildCurrentCoefficients();
    std::unique_ptr<QRAPacket> packet (new (std::nothrow) QRAPacket (kCoefficientPacketSize, kCoefficientPacketCode));

    // Two allocations can fail, the packet object and its data; in the second case the unique_ptr
    // frees the packet on return.
    if (packet == nullptr || packet->mData == nullptr)
        return;

    std::memcpy (packet->mData, &coefficients, sizeof (coefficients));
    // Ownership is given up only after the vector holds the pointer, so a push_back that throws
    // does not leak the packet.
    packets.push_back (packet.get());
    packet.release();
}

bool SorvikSoundStudiosDIParameterValues::getCurveData (int32_t kind, int32_t count, const float* inputs, float* outputs)
{
    if (kind != 0 && kind != 1 && kind != 2 && kind != 3)
        return false;

    // Read once before the loop, so all points of one call come from the same curve even if a
    // build publishes a new one meanwhile.
    const KXTransferCurve curve = (kind == 1 || kind == 3) ? mCompressorCurve.read() : KXTransferCurve {};

    for (int32_t i = 0; i < count; ++i)
    {
        // A disabled curve copies the level without a round trip through linear gain. Otherwise an
        // input of -20 dB is evaluated as 0.1 and the result converted back to decibels.
        if (curve.mEnabled == 0)
            outputs[i] = inputs[i];
        else
            outputs[i] = static_cast<float> (20.0 * std::log10 (evaluateCurve (std::pow (10.0f, inputs[i] / 20.0f), curve)));
    }

    return true;
}

bool SorvikSoundStudiosDIParameterValues::getCurveDataDisplayRange (int32_t, float& xMin, float& xMax, float& yMin, float& yMax)
{
    xMin = kCurveRangeMinDb;
    xMax = kCurveRangeMaxDb;
    yMin = kCurveRangeMinDb;
    yMax = kCurveRangeMaxDb;
    return true;
}

uint32_t SorvikSoundStudiosDIParameterValues::getPresetFormatVersion()
{
    return 1;
}
} // namespace KX
