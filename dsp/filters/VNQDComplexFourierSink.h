#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A windowed, zero-padded real FFT that turns a block of audio samples into a power spectrum.

    The transform size N is the largest power of two not above the requested size (at most 2^30),
    multiplied by 2^s for a zero-padding exponent s; the Blackman-Nuttall window covers the first
    n = N / 2^s samples and is scaled to a mean of 1. The analysers use a request of 2048 with
    s = 2: a 2048-sample window zero-padded to an 8192-point transform.

    The work buffer and window are allocated at construction; powerSpectrum allocates nothing.
    One thread at a time.
*/
class VNQDComplexFourierSink
{
public:
    /** The window and the size and exponent it was built for. */
    struct WindowTable
    {
        uint32_t mSize = 0;
        int32_t mExponent = 0;
        std::vector<float> mValues;
        float mGain = 0.0f;
    };

    /** requestedSize: largest window wanted (rounded down to a power of two, at most 2^30).
        value: kept unchanged for the owner (getValue); the sink does not read it.
        zeroPaddingExponent: s, clamped to 0..30; N is lowered, if need be, so that it stays at
        most 2^30. */
    VNQDComplexFourierSink (uint32_t requestedSize, float value, int32_t zeroPaddingExponent);
    virtual ~VNQDComplexFourierSink();

    /** Windows input[0 .. n - 1], zero-pads, transforms and writes the unnormalised power of
        every bin to output[0 .. N / 2]: output[0] is 0 Hz, output[N / 2] half the sample rate. */
    void powerSpectrum (const float* input, float* output);

    /** The windowing and forward transform step: rebuilds the window when it was built for
        another size, writes the windowed block followed by zeros to work[0 .. N - 1] and runs
        realFFT over it in the given direction. */
    static void transform (const float* input, double* work, uint32_t transformSize,
                           int32_t zeroPaddingExponent, WindowTable& window, int direction);

    /** Records the size and exponent, resizes the table to transformSize entries and builds the
        periodic Blackman-Nuttall window over the first transformSize / 2^s of them, scaled so
        that their mean is 1; the rest stay 0. The gain becomes 1. */
    static void configureWindow (uint32_t transformSize, int32_t zeroPaddingExponent, WindowTable& window);

    uint32_t getTransformSize() const noexcept { return mTransformSize; }
    uint32_t getWindowSize() const noexcept { return mTransformSize >> mZeroPaddingExponent; }
    int32_t getZeroPaddingExponent() const noexcept { return mZeroPaddingExponent; }
    float getValue() const noexcept { return mValue; }
    const WindowTable& getWindow() const noexcept { return mWindow; }

private:
    int32_t mZeroPaddingExponent = 0;
    uint32_t mTransformSize = 0;
    float mValue = 0.0f;
    std::vector<double> mWorkBuffer;   // N + 17 doubles; the transform uses N of them from kWorkOffset
    WindowTable mWindow;

    static constexpr size_t kWorkOffset = 5;
};
