#pragma once

#include <cstdint>

/** The band and section records of the filter designs used by the framework's displays.

    A band names its filter type (a row of kFilterTypeTable), its frequency, gain, Q, stopband
    attenuation, passband ripple and sample rate, and owns nothing: its second-order sections are
    the caller's, linked in a list whose length is the band's number of sections. A design writes
    each section's direct form and then derives its state-variable realization.
*/

/** State-variable realization of one second-order section. With input u and states x1, x2, one
    sample step is
        y  = q1 x1 + q2 x2 + d u
        x1 = a11 x1 + a12 x2 + p1 u
        x2 = a21 x1 + a22 x2 + p2 u
    (both states from their old values); its transfer function equals the section's direct form. */
struct KXSectionRealization
{
    double mA21 = 0.0;
    double mA11 = 0.0;
    double mA22 = 0.0;
    double mA12 = 0.0;
    double mP1 = 0.0;
    double mP2 = 0.0;
    double mQ1 = 0.0;
    double mQ2 = 0.0;
    double mD = 1.0;
};

/** One second-order section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct KXFilterSection
{
    KXFilterSection* mNext = nullptr;
    KXSectionRealization mRealization;
    double mB0 = 1.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
};

/** The input and output of a design. */
struct KXFilterBand
{
    uint32_t mType = 0;            ///< row of kFilterTypeTable
    float mFrequency = 1000.0f;    ///< Hz: centre, corner or edge
    float mGain = 0.0f;            ///< dB
    float mQ = 1.0f;               ///< bandwidth = frequency / Q
    float mAttenuation = 60.0f;    ///< stopband attenuation, dB
    float mRipple = 0.5f;          ///< passband ripple, dB
    uint32_t mEnabled = 1;         ///< 0: every section becomes the identity
    double mSampleRate = 48000.0;
    KXFilterSection* mSections = nullptr;
};

/** Design status codes. */
enum : int32_t
{
    kFilterDesigned = 0,
    kFilterDesignFailed = -1,        ///< the sections keep what they held before
    kFilterTooFewSections = -826,
};

/** 10^(dB / 20), computed as exp(dB * 0.05 * ln 10). */
double dbToGain (double dB);

/** Length of the band's section list. */
uint32_t countSections (const KXFilterBand& band);

/** Sets a section's direct form to the identity (b0 = 1, the rest 0); the realization is left. */
void setIdentityCoefficients (KXFilterSection& section);
