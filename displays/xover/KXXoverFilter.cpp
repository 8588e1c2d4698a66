/*
 * Turns a band's edge frequencies into a cascade of biquad sections and evaluates the magnitude of
 * that cascade. designXoverFilter() chooses the sections by band kind, takes them from
 * butterworthSections() and lists each one twice.
 */
#include "displays/xover/KXXoverFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
const double kPi = std::acos (-1.0);

double asFloat (double v) { return (double) (float) v; }

KXBiquadSection section (double b0, double b1, double b2, double a1, double a2)
{
    KXBiquadSection s;
    s.mB0 = asFloat (b0);
    s.mB1 = asFloat (b1);
    s.mB2 = asFloat (b2);
    s.mA1 = asFloat (a1);
    s.mA2 = asFloat (a2);
    return s;
}
} // namespace

KXButterworthPair butterworthSections (double fc, double fs)
{
    // Bilinear transform with the cutoff prewarped. At fc = fs / 4, K is 1, a0 about 0.2929, a1 0
    // and a2 about 0.1716, so the low-pass gain at 0 Hz is 4 x 0.2929 / 1.1716 = 1.
    const double K = 1.0 / std::tan (kPi * fc / fs);
    const double K2 = K * K;
    const double S = std::sqrt (2.0) * K;
    const double a0 = 1.0 / (1.0 + S + K2);
    const double a1 = (2.0 - 2.0 * K2) * a0;
    const double a2 = (K2 - S + 1.0) * a0;
    return { section (a0, 2.0 * a0, a0, a1, a2), section (a0 * K2, -2.0 * a0 * K2, a0 * K2, a1, a2) };
}

void designXoverFilter (const KXXoverBand& band, KXXoverFilter& filter)
{
    const double lo = band.lowEdge >= 20.0 ? band.lowEdge : 0.0;
    const double hi = std::min (band.highEdge, band.sampleRate * 0.95 * 0.5);

    // A high-pass at 0 Hz has no finite coefficients; its limit passes everything.
    const auto highPass = lo > 0.0 ? butterworthSections (lo, band.sampleRate).highPass : KXBiquadSection {};
    // Evaluated only where it is called, so the highEdge of a highest band has no effect.
    const auto lowPass = [&] { return butterworthSections (hi, band.sampleRate).lowPass; };

    filter.sections.clear();
    if (band.kind == 0)
        filter.sections = { lowPass(), lowPass() };
    else if (band.kind == 2)
        filter.sections = { highPass, highPass };
    else
        filter.sections = { highPass, highPass, lowPass(), lowPass() };
}

double filterMagnitude (double f, const KXXoverFilter& filter)
{
    return biquadCascadeMagnitude (f, filter.sections.data(), (uint32_t) filter.sections.size());
}
