#pragma once

#include "dsp/filters/KXEqBand.h"

#include <complex>
#include <cstdint>

/** Frequency responses of lists of second-order sections, EQ bands and FIR bands, for the
    response curves of the displays.

    Frequencies are normalised (cycles per sample) unless a function says otherwise. A response is
    the product over the list's enabled sections of H(e^jw); an empty list answers 1.
*/

/** One second-order section of a cascade: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct KXBiquadSection
{
    double mB0 = 1.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
    uint32_t mEnabled = 1;   ///< 0: the section is left out of the response
};

/** Number of channels a chain node carries one section for. */
constexpr uint32_t kBiquadChainChannels = 2;

/** One element of a linked chain of sections: one section per channel. */
struct KXBiquadChainNode
{
    KXBiquadSection mChannels[kBiquadChainChannels];
    const KXBiquadChainNode* mNext = nullptr;
};

/** A counted array of pointers to EQ bands; mFrequencyScale turns Hz into cycles per sample
    (normally 1 / sample rate). Null entries are skipped. */
struct KXEqBandList
{
    uint32_t mNumBands = 0;
    double mFrequencyScale = 1.0;
    const KXEqBand* const* mBands = nullptr;
};

/** A counted array of pointers to FIR bands; only the first one is evaluated. */
struct KXFIRBandList
{
    uint32_t mNumBands = 0;
    double mFrequencyScale = 1.0;
    const KXFIRBand* const* mBands = nullptr;
};

/** Response of numSections sections at frequency f. */
std::complex<double> evaluateBiquadCascade (double f, const KXBiquadSection* sections, uint32_t numSections);

/** Response of the chain starting at first, using each node's section for channel. A channel
    index beyond kBiquadChainChannels selects no section (the response is 1). */
std::complex<double> evaluateBiquadChain (double f, const KXBiquadChainNode* first, uint32_t channel);

/** Response of the list's enabled bands; each uses mNumeratorCount numerator coefficients and
    mDenominatorOrder denominator coefficients after the leading 1 (at most 3 and 2). */
std::complex<double> evaluateBandList (double f, const KXEqBandList& list);

/** Response of the first band's taps h[0 .. N - 1]: sum of h[n] e^(-j 2 pi f n). An empty list
    answers 1; a band without taps answers 0. */
std::complex<double> evaluateFIRResponse (double f, const KXFIRBandList& list);

/** Magnitudes |H| of the responses above. bandListMagnitude takes its frequency in Hz and
    multiplies it by the list's frequency scale first. */
double biquadCascadeMagnitude (double f, const KXBiquadSection* sections, uint32_t numSections);
double biquadChainMagnitude (double f, const KXBiquadChainNode* first, uint32_t channel);
double bandListMagnitude (double frequencyHz, const KXEqBandList& list);
double firMagnitude (double f, const KXFIRBandList& list);

/** Phases atan2(im, re) of the responses above, in radians (normalised frequency). */
double bandListPhase (double f, const KXEqBandList& list);
double firPhase (double f, const KXFIRBandList& list);
