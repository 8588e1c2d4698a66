#pragma once

#include "dsp/filters/KXEqResponse.h"

#include <cstdint>
#include <vector>

/** One band of a band-split filter bank. */
struct KXXoverBand
{
    /** 0 lowest band (low-pass only), 1 middle band (high-pass and low-pass), 2 highest band
        (high-pass only). */
    uint32_t kind = 1;
    uint32_t spare = 0;
    double lowEdge = 0.0;   ///< lower crossover frequency, Hz
    double highEdge = 0.0;  ///< upper crossover frequency, Hz
    double sampleRate = 44100.0;
};

/** The 4th-order Linkwitz-Riley filter of one band: each edge is two identical Butterworth
    second-order sections, so a low band and the high band next to it are both at -6 dB (0.5) at
    their crossover and sum flat. Coefficients are kept at float precision. */
struct KXXoverFilter
{
    std::vector<KXBiquadSection> sections;  ///< 0, 2 or 4
};

/** The Butterworth second-order sections at fc for sample rate fs: the shared denominator and
    the low-pass and high-pass numerators. */
struct KXButterworthPair
{
    KXBiquadSection lowPass, highPass;
};
KXButterworthPair butterworthSections (double fc, double fs);

/** Designs the band's filter: a low edge below 20 Hz counts as none (the high-pass sections of
    the band then pass everything), the high edge is limited to 0.475 x the sample rate. */
void designXoverFilter (const KXXoverBand& band, KXXoverFilter& filter);

/** |H| of the filter at normalised frequency f (Hz / sample rate). */
double filterMagnitude (double f, const KXXoverFilter& filter);
