/*
 * Transforms a buffer in place between samples and spectrum with radix-2 butterflies. complexFFT
 * reorders the values and then combines them in passes of doubling length. realFFT treats even and
 * odd samples as real and imaginary parts, so a complex transform of half the length is enough. A
 * split step separates the two mixed spectra, after that transform when going forward and before
 * it when going back.
 */
#include "dsp/filters/KXFourierTransform.h"
#include "dsp/filters/KXFilterMath.h"

#include <cmath>
#include <utility>

namespace
{
using KXFilterMath::kPi;

/** 1-based view of a buffer, without forming a pointer before its start. */
struct OneBased
{
    double* data;
    double& operator[] (uint64_t i) const { return data[i - 1]; }
};
}

void complexFFT (double* data, uint32_t numComplex, int direction)
{
    if (data == nullptr || numComplex < 2)
        return;

    // The recurrences below are written for 1-based indices, as the packed layout of realFFT is.
    const OneBased d { data };
    const uint64_t n = uint64_t (numComplex) << 1;

    // Bit-reversed order: j follows the mirrored index of i, and the test j > i swaps each pair
    // once. With 4 complex values, i = 1, 3, 5, 7 gives j = 1, 5, 3, 7, so just the middle two
    // change places.
    uint64_t j = 1;
    for (uint64_t i = 1; i < n; i += 2)
    {
        if (j > i)
        {
            std::swap (d[j], d[i]);
            std::swap (d[j + 1], d[i + 1]);
        }
        uint64_t m = numComplex;
        while (m >= 2 && j > m)
        {
            j -= m;
            m >>= 1;
        }
        j += m;
    }

    uint64_t mmax = 2;
    while (n > mmax)
    {
        const uint64_t istep = mmax << 1;
        const double theta = direction * (6.28318530717959 / double (mmax));
        // Computing cos(theta) - 1 as -2 sin^2(theta / 2) keeps precision for small theta, where
        // subtracting 1 from the cosine would cancel digits.
        const double half = std::sin (0.5 * theta);
        const double wpr = -2.0 * half * half;
        const double wpi = std::sin (theta);
        double wr = 1.0;
        double wi = 0.0;

        for (uint64_t m = 1; m < mmax; m += 2)
        {
            for (uint64_t i = m; i <= n; i += istep)
            {
                const uint64_t k = i + mmax;
                const double tempr = wr * d[k] - wi * d[k + 1];
                const double tempi = wr * d[k + 1] + wi * d[k];
                d[k] = d[i] - tempr;
                d[k + 1] = d[i + 1] - tempi;
                d[i] += tempr;
                d[i + 1] += tempi;
            }
            // Both updates need the real part from before the step, so it is saved first.
            const double oldWr = wr;
            wr += oldWr * wpr - wi * wpi;
            wi += wi * wpr + oldWr * wpi;
        }
        mmax = istep;
    }
}

void realFFT (double* data, uint32_t numReal, int direction)
{
    if (data == nullptr || numReal < 2)
        return;

    const OneBased d { data };
    const uint64_t n = numReal;
    const double c1 = 0.5;
    double c2;
    double theta = kPi / double (n >> 1);

    if (direction == 1)
    {
        c2 = -0.5;
        complexFFT (data, numReal >> 1, 1);
    }
    else
    {
        c2 = 0.5;
        theta = -theta;
    }

    const double half = std::sin (0.5 * theta);
    const double wpr = -2.0 * half * half;
    const double wpi = std::sin (theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    const uint64_t np3 = n + 3;

    // Bins k and numReal / 2 - k are handled as a pair since each needs the other's old value. For
    // numReal = 8 the loop runs once, on bins 1 and 3; bin 2 pairs with itself and would come out
    // unchanged.
    for (uint64_t i = 2; i <= (n >> 2); ++i)
    {
        const uint64_t i1 = i + i - 1;
        const uint64_t i2 = i1 + 1;
        const uint64_t i3 = np3 - i2;
        const uint64_t i4 = i3 + 1;
        const double h1r = c1 * (d[i1] + d[i3]);
        const double h1i = c1 * (d[i2] - d[i4]);
        const double h2r = -c2 * (d[i2] + d[i4]);
        const double h2i = c2 * (d[i1] - d[i3]);
        d[i1] = h1r + wr * h2r - wi * h2i;
        d[i2] = h1i + wr * h2i + wi * h2r;
        d[i3] = h1r - wr * h2r + wi * h2i;
        d[i4] = -h1i + wr * h2i + wi * h2r;
        const double oldWr = wr;
        wr += oldWr * wpr - wi * wpi;
        wi += wi * wpr + oldWr * wpi;
    }

    // The 0 Hz and half-rate terms are both real and share the first pair, as the sum and
    // difference of its parts. The inverse has to undo this before it runs the complex transform.
    const double h = d[1];
    if (direction == 1)
    {
        d[1] = h + d[2];
        d[2] = h - d[2];
    }
    else
    {
        d[1] = c1 * (h + d[2]);
        d[2] = c1 * (h - d[2]);
        complexFFT (data, numReal >> 1, -1);
    }
}
