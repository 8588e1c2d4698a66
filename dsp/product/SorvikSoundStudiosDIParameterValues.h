/*
  ==============================================================================

    SorvikSoundStudiosDIParameterValues: one DI instance's parameter values and
    the coefficient packets built from them.

  ==============================================================================
*/

#pragma once

#include "core/model/QRAPacket.h"
#include "core/parameters/KXParameterValues.h"
#include "dsp/engine/dsp_zk_di_types.h"
#include "dsp/product/KXPublishedTransferCurve.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"

#include <vector>

namespace KX
{
/**
    The values of one DI instance.

    Every flush builds one 256-byte coefficient packet from Drive, Comp, Master
    Bypass, the oversampling exponent and the sample rate, whatever changed. The
    build also publishes the second compressor stage's static curve, which editor
    and host threads read through getCurveData() without the parameter lock and
    without ever seeing half an update.
*/
class SorvikSoundStudiosDIParameterValues : public KXParameterValues
{
public:
    /** The values of `parameterSet` (not owned) at `sampleRate`. The curve starts
        disabled, so it maps levels to themselves until the first build. */
    SorvikSoundStudiosDIParameterValues (IKXParameterSet* parameterSet, double sampleRate);
    ~SorvikSoundStudiosDIParameterValues() override;

    /**
        Releases what `packets` holds (releaseCoefficientUpdates), then appends exactly
        one coefficient packet (code 0, 256 bytes) holding the record for the current
        values. When the packet's data cannot be allocated nothing is appended, so no
        receiver ever reads a record that is not there; the next flush tries again.
    */
    void getCoefficientUpdates (std::vector<QRAPacket*>& packets) override;

    /**
        Curve kinds 0 and 2 copy the input levels (a flat curve); kinds 1 and 3 map
        each input level (dB) through the compressor's static curve. Answers false
        and writes nothing for any other kind. Callable from any thread.
    */
    bool getCurveData (int32_t kind, int32_t count, const float* inputs, float* outputs) override;

    /** -80..0 dB on both axes for every kind. */
    bool getCurveDataDisplayRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) override;

    /** Presets of this product are written as version 1. */
    uint32_t getPresetFormatVersion() override;

    //==============================================================================
    /** The values a record is built from, read together under the parameter lock. */
    SorvikSoundStudiosDISettings getSettings();

    /** Builds the record for the current values and publishes its compressor curve. */
    dsp_zk_di_types::Coefficients buildCurrentCoefficients();

    /** The compressor curve of the last build (disabled before the first). */
    KXTransferCurve getCompressorCurve() const { return mCompressorCurve.read(); }

    /** Bytes of one coefficient packet. */
    static constexpr uint64_t kCoefficientPacketSize = sizeof (dsp_zk_di_types::Coefficients);

    /** Code of a coefficient packet. */
    static constexpr uint32_t kCoefficientPacketCode = 0;

private:
    KXPublishedTransferCurve mCompressorCurve;
};
} // namespace KX
