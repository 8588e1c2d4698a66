/*
  ==============================================================================

    Fills dsp_zk_di coefficient records the way the product's coefficient
    builder does (Drive, Comp, oversampling, bypass), for tests and benchmarks
    that run the engine without the parameter model.

  ==============================================================================
*/

#pragma once

#include "dsp/engine/dsp_zk_di_types.h"

struct EngineTestSettings
{
    double driveDb = 0.0;        ///< Drive, -24..24 dB
    double comp = 0.0;           ///< Comp, 0..40 (0 switches both stages off)
    int factor = 1;              ///< oversampling factor
    double hostRate = 48000.0;   ///< host sample rate
    bool bypass = false;         ///< Master Bypass
};

/** A record with the builder's values for these settings. */
dsp_zk_di_types::Coefficients makeEngineTestCoefficients (const EngineTestSettings& settings);

/** One second-order section of the builder's band kinds: 0 peaking, 3 low-pass, 4 high-pass. */
dsp_zk_di_types::Section designEngineTestSection (int kind, double frequency, double gain, double width,
                                                  float sampleRate);
