/*
  ==============================================================================

    SorvikSoundStudiosDICoefficientBuilder: turns the DI product's parameter
    values into the engine's 256-byte coefficient record.

    Pure computations without shared state, callable from any thread: the
    parameter values take their snapshot under their own lock and call in here,
    and tests and benchmarks can build records without a parameter model.

  ==============================================================================
*/

#pragma once

#include "dsp/engine/dsp_zk_di_types.h"
#include "dsp/product/KXTransferCurve.h"

#include <cstdint>

namespace KX
{
/** The parameter values one record is built from. */
struct SorvikSoundStudiosDISettings
{
    double drive = 0.0;      ///< Drive ('driv'), dB, -24..24
    double comp = 0.0;       ///< Comp ('thrs'): the threshold in -dB, 0..40; 0 switches the compressor off
    bool bypassed = false;   ///< Master Bypass ('mbyp') is on
};

/** One compressor stage as designed, before conversion to the engine's linear settings. */
struct SorvikSoundStudiosDICompressorDesign
{
    uint8_t bypassed = 1;
    uint8_t enabled = 0;
    uint8_t stageIndex = 0;
    uint8_t reserved = 0;
    float thresholdDb = 0.0f;
    float ratio = 4.1f;
    float makeupDb = 0.0f;
    float attackSeconds = 0.0004f;
    double releaseSeconds = 0.075;   ///< f64: the release coefficient is formed in f64
    float kneeShape = 1.0f;
    float ceilingDb = 100.0f;
    float floorDb = -7.0f;
};

/**
    The record for these settings at the host rate `hostSampleRate` with oversampling
    exponent `oversamplingExponent` (factor 1 << exponent; the values keep it within
    0..4). Filters and compressor stages are designed for the processing rate, the
    host rate times the factor.
*/
dsp_zk_di_types::Coefficients buildCoefficients (const SorvikSoundStudiosDISettings& settings,
                                                 double hostSampleRate,
                                                 uint32_t oversamplingExponent);

/** @name The parts of a record each setting makes
    buildCoefficients is made of these, so that the engine can put a value the host handed over
    into a record built before, with the very result a build from that value gives. */
/** The drive gain and its inverse for Drive (dB). */
void setDriveCoefficients (dsp_zk_di_types::Coefficients& coefficients, double drive);

/** Both compressor stages for Comp, designed at the processing rate processingRate (the host
    rate times the oversampling factor). */
void setCompCoefficients (dsp_zk_di_types::Coefficients& coefficients, double comp, float processingRate);

/** The bypass flag for Master Bypass. */
void setBypassCoefficient (dsp_zk_di_types::Coefficients& coefficients, bool bypassed);

/**
    One filter section: an EQ band of `kind` (0 peaking, 3 low-pass, 4 high-pass are
    the ones the transformer model uses) designed at `sampleRate`. The frequency is
    first held within [0, 0.99 x sampleRate / 2] so that no design reaches the
    Nyquist frequency.
*/
dsp_zk_di_types::Section designFilterSection (uint32_t kind, float frequency, double gain, double width,
                                              float sampleRate);

/** The compressor design that Comp (0..40) asks for, for stage `stageIndex` (0 or 1). */
SorvikSoundStudiosDICompressorDesign makeCompressorDesign (double comp, uint8_t stageIndex);

/**
    The engine's settings for one stage design at `sampleRate`. A stage that is not
    enabled gets a threshold of 1.0, unity make-up and a ceiling of 10.0. Attack
    and release are per-sample one-pole coefficients, attack at most 1.0 and
    release below 0.999999.
*/
dsp_zk_di_types::CompressorSettings makeCompressorSettings (const SorvikSoundStudiosDICompressorDesign& design,
                                                            float sampleRate);

/** The static transfer curve (type 2) of one compressor stage's settings. */
KXTransferCurve makeCompressorCurve (const dsp_zk_di_types::CompressorSettings& stage);
} // namespace KX
