#pragma once

#include "dsp/filters/KXEqBand.h"

#include <array>
#include <cstdint>
#include <memory>

/** A 99-tap kernel band of the transfer-function display's kernel mode: its settings and its own
    taps, which the band's tap pointer always points at. */
struct KXKernelBand
{
    static constexpr int kTaps = 99;

    KXKernelBand();
    KXKernelBand (const KXKernelBand& other);
    KXKernelBand& operator= (const KXKernelBand&) = delete;

    KXFIRBand band;
    std::array<float, kTaps> taps {};
};

/** One band of the transfer-function display: its screen handles, its colour and its band object
    (an EQ band, or a kernel band in kernel mode). Copies own fresh band objects. */
struct KXTransferBand
{
    explicit KXTransferBand (bool kernel);
    KXTransferBand (const KXTransferBand& other);
    KXTransferBand& operator= (const KXTransferBand& other);
    KXTransferBand (KXTransferBand&&) noexcept = default;
    KXTransferBand& operator= (KXTransferBand&&) noexcept = default;

    /** The settings of whichever band object this band has. */
    KXEqBandSettings& settings();
    const KXEqBandSettings& settings() const;

    int32_t handleX = 0, handleY = 0;
    int32_t upperX = 0, upperY = 0;
    int32_t lowerX = 0, lowerY = 0;
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
    std::unique_ptr<KXEqBand> eq;
    std::unique_ptr<KXKernelBand> kernel;
};

/** What a magnitude function multiplies: count consecutive bands from the first, at the
    normalised frequency times frequencyFactor. */
struct KXTransferMagnitudeContext
{
    uint32_t count = 0;
    const KXTransferBand* bands = nullptr;
    float frequencyFactor = 1.0f;
};

/** The two band models' operations. Biquad mode: designBandCoefficients, and the product of the
    enabled bands' responses (1 when none is enabled). Kernel mode: the kernel designer, and the
    response of the first band's taps. */
void designTransferBand (KXTransferBand& band, bool analogModel);
double evaluateBandsMagnitude (double f, const KXTransferMagnitudeContext& context);
void designKernelBand (KXTransferBand& band, bool analogModel);
double evaluateKernelBandsMagnitude (double f, const KXTransferMagnitudeContext& context);
