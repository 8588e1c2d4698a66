#pragma once

#include "core/model/QRATransportInfo.h"

#include <cstdint>
#include <functional>

/**
    Getters through which an adapter supplies transport values on demand
    (IQRAPlugInEnvironment::getTransportInfo). Used only while enabled is set; an empty getter
    leaves its value as stored.
*/
struct QRATransportCallbacks
{
    bool enabled = false;

    /** Getter 0: the sample rate; given the caller's record. */
    std::function<double (QRATransportInfo&)> sampleRate;

    /** Getter 1: the tempo. */
    std::function<double()> tempo;

    /** Getter 2: position words 2 and 3. */
    std::function<void (int64_t& word2, int64_t& word3)> positionWords;

    /** Getter 3: the time signature. */
    std::function<void (int32_t& numerator, int32_t& denominator)> timeSignature;

    /** Getter 4: the transport word. */
    std::function<uint64_t()> transportWord;

    /** Getter 5: position word 1. */
    std::function<int64_t()> positionWord1;

    /** Getters 6 to 10: state bits 0 to 4 (bit 0 of each answer is used). */
    std::function<uint32_t()> stateBits[5];
};
