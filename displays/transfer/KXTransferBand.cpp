/*
 * Holds the bands of the transfer display and computes their design and magnitude in either of two
 * modes. The constructor's flag decides whether a band owns an EQ object or a kernel object, and
 * the rest of the code tells the modes apart by which pointer is set. Design and magnitude
 * functions come in pairs with matching signatures; those of one mode do nothing, or return 1, for
 * bands of the other.
 */
#include "displays/transfer/KXTransferBand.h"

#include "dsp/filters/KXEqResponse.h"

namespace
{
/** The display's new band: a disabled 1-octave peak at 10 kHz with unity gain, at 44100 Hz. */
void setDisplayDefaults (KXEqBandSettings& s)
{
    s.mKind = kEqPeaking;
    s.mFrequency = 10000.0;
    s.mGain = 1.0;
    s.mWidth = 1.0;
    s.mEnabled = 0;
    s.mSampleRate = 44100.0f;
}
} // namespace

KXKernelBand::KXKernelBand()
{
    setDisplayDefaults (band);
    band.mTapCount = kTaps;
    band.mTaps = taps.data();
}

KXKernelBand::KXKernelBand (const KXKernelBand& other) : band (other.band), taps (other.taps)
{
    // The copied settings still point at the other object's taps. Without this line the copy would
    // design into that array and dangle once its owner is gone.
    band.mTaps = taps.data();
}

KXTransferBand::KXTransferBand (bool kernelMode)
{
    if (kernelMode)
    {
        kernel = std::make_unique<KXKernelBand>();
    }
    else
    {
        eq = std::make_unique<KXEqBand>();
        setDisplayDefaults (*eq);
    }
}

KXTransferBand::KXTransferBand (const KXTransferBand& o)
    : handleX (o.handleX), handleY (o.handleY), upperX (o.upperX), upperY (o.upperY), lowerX (o.lowerX), lowerY (o.lowerY),
      red (o.red), green (o.green), blue (o.blue), alpha (o.alpha),
      eq (o.eq != nullptr ? std::make_unique<KXEqBand> (*o.eq) : nullptr),
      kernel (o.kernel != nullptr ? std::make_unique<KXKernelBand> (*o.kernel) : nullptr)
{
}

KXTransferBand& KXTransferBand::operator= (const KXTransferBand& o)
{
    // Copies into a temporary and move-assigns from it, so the old band objects are released only
    // after the copy has succeeded.
    if (this != &o)
        *this = KXTransferBand (o);
    return *this;
}

// One of the two objects must exist. A moved-from band has neither and must not be asked for its
// settings.
KXEqBandSettings& KXTransferBand::settings() { return eq != nullptr ? static_cast<KXEqBandSettings&> (*eq) : kernel->band; }
const KXEqBandSettings& KXTransferBand::settings() const { return eq != nullptr ? static_cast<const KXEqBandSettings&> (*eq) : kernel->band; }

void designTransferBand (KXTransferBand& band, bool analogModel)
{
    if (band.eq != nullptr)
        designBandCoefficients (*band.eq, analogModel);
}

double evaluateBandsMagnitude (double f, const KXTransferMagnitudeContext& context)
{
    double magnitude = 1.0;
    for (uint32_t i = 0; context.bands != nullptr && i < context.count; ++i)
    {
        const KXEqBand* band = context.bands[i].eq.get();
        if (band == nullptr || band->mEnabled == 0)
            continue;
        // Each band is evaluated as a list of one and multiplied in, so gains of 2.0 and 0.5
        // combine to 1.0.
        const KXEqBandList list { 1, (double) context.frequencyFactor, &band };
        magnitude *= bandListMagnitude (f, list);
    }
    return magnitude;
}

void designKernelBand (KXTransferBand& band, bool)
{
    if (band.kernel != nullptr)
        designFIRBand (band.kernel->band);
}

double evaluateKernelBandsMagnitude (double f, const KXTransferMagnitudeContext& context)
{
    if (context.bands == nullptr || context.count == 0 || context.bands[0].kernel == nullptr)
        return 1.0;
    // Only the first band counts, however many the context holds.
    const KXFIRBand* band = &context.bands[0].kernel->band;
    const KXFIRBandList list { 1, 1.0, &band };
    return firMagnitude (f * context.frequencyFactor, list);
}
