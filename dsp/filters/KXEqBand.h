#pragma once

#include <cstdint>

/** Second-order EQ band designs shared by the coefficient builder, the filter-type table's
    product-line types and the EQ and transfer-function displays.

    A band's settings are its kind, frequency, linear gain, width and sample rate; a design fills
    its result with H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). Two families exist:
    the ordinary designs (designBand) and the analog-model designs (designAnalogModelBand, the
    bilinear cookbook forms used when a display's "Enable Analog EQ model" option is on).

    Plain computations without shared state; callable from any thread.
*/

/** Band kinds (KXEqBand::mKind). */
enum KXEqBandKind : uint32_t
{
    kEqPeaking = 0,
    kEqShelfBelow = 1,     ///< shelf acting below the corner ("QRAHiShelf" in the filter-type table)
    kEqShelfAbove = 2,     ///< shelf acting above the corner ("QRALowShelf")
    kEqLowPass = 3,
    kEqHighPass = 4,
    kEqBandPass = 5,
    kEqRIAADecode = 6,
    kEqNotch = 7,
};

/** The settings every band has, FIR or IIR. */
struct KXEqBandSettings
{
    uint32_t mKind = kEqPeaking;
    double mFrequency = 1000.0;     ///< corner or centre frequency, Hz
    double mGain = 1.0;             ///< linear gain factor (1 = flat, 4 = +12 dB)
    double mWidth = 1.0;            ///< octaves for kinds 0, 5, 7; shelf shape for 1, 2; Q in the analog model
    double mWindowExponent = 1.0;   ///< window exponent of FIR bands
    double mUnused = 0.0;           ///< read by no design
    uint32_t mEnabled = 1;          ///< 0: the band is flat
    float mSampleRate = 48000.0f;
    uint64_t mReserved = 0;
};

/** A second-order band and its designed coefficients. */
struct KXEqBand : KXEqBandSettings
{
    uint32_t mDenominatorOrder = 2;   ///< coefficients of the denominator after its leading 1
    uint32_t mNumeratorCount = 3;     ///< coefficients of the numerator (2 for RIAA de-emphasis)
    double mA1 = 0.0;
    double mA2 = 0.0;
    double mReservedCoefficient = 0.0;
    double mB0 = 1.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
};

/** A band realised as FIR taps: the result is a tap count and the caller's tap buffer, which
    must hold mTapCount floats. */
struct KXFIRBand : KXEqBandSettings
{
    int32_t mTapCount = 0;
    float* mTaps = nullptr;
};

/** designAnalogModelBand when analogModel is set, else designBand. */
void designBandCoefficients (KXEqBand& band, bool analogModel);

/** Fills the band's result by its kind (kinds above 7 leave it unchanged). A disabled band gets a
    flat section of its shape (kind 1 or 2 for shelves, else kind 0). */
void designBand (KXEqBand& band);

/** The analog-model (cookbook) designs; mWidth is the Q, or the shelf slope for kinds 1 and 2.
    Kind 6 is designBand's, kind 7 designBand's kind 0 with a fixed width. */
void designAnalogModelBand (KXEqBand& band);

/** The single kinds of designBand, usable on an enabled band whatever its mKind. */
void designPeakingBand (KXEqBand& band);
void designHiShelfBand (KXEqBand& band);     ///< kind 1, gain mGain below the corner (clamped to 1000 Hz)
void designLowShelfBand (KXEqBand& band);    ///< kind 2, gain mGain above the corner (raised to 10 Hz)
void designRIAADecodeBand (KXEqBand& band);  ///< kind 6: 3180/318/75 us de-emphasis, DC gain 10
void designNotchBand (KXEqBand& band);       ///< kind 7: peaking with width 0.1 (boost) or 0.026

/** Fills the band's taps with the band-pass kernel for its frequency, width and window exponent.
    Half length = mTapCount / 2. An odd count gets the whole kernel; an even count gets all taps
    but the kernel's last one, which is always 0, so the buffer is never overrun. Nothing is
    written for a count below 1 or a null buffer. */
void designFIRBand (KXFIRBand& band);
