#pragma once

#include <cstdint>

/**
    The transport state an environment keeps for its adapter: sample rate, tempo, time
    signature, three position words, a transport word and five state bits.

    flags bits 0-4 are the five state bits. Bits 5-9 are request bits that only a caller of
    IQRAPlugInEnvironment::getTransportInfo sets, to ask for a refresh through the transport
    callbacks: 0x20 the state bits, 0x40 position word 1, 0x80 position words 2 and 3, 0x100
    the tempo, 0x200 the time signature.
*/
struct QRATransportInfo
{
    static constexpr uint32_t kRequestStateBits = 0x20;
    static constexpr uint32_t kRequestPositionWord1 = 0x40;
    static constexpr uint32_t kRequestPositionWords = 0x80;
    static constexpr uint32_t kRequestTempo = 0x100;
    static constexpr uint32_t kRequestTimeSignature = 0x200;

    double sampleRate = 1.0;
    uint64_t transportWord = 0;
    double tempo = 120.0;
    int64_t positionWord1 = -1;
    int64_t positionWord2 = -1;
    int64_t positionWord3 = -1;
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
    uint32_t flags = 0;
};
