#pragma once

#include "platform/aax/AAX_Types.h"

#include <cstddef>
#include <cstdint>

/** What the test effect and the tests that drive it share: the fields of its context record,
    its coefficient packet and the engine it builds in place in private data. */
namespace KXTestAAX
{
enum Field : AAX_CFieldIndex
{
    kFieldInput = 0, kFieldOutput = 1, kFieldFrames = 2, kFieldClock = 3, kFieldCoefficients = 4,
    kFieldEngine = 5, kFieldOwner = 6, kFieldSpare = 7, kFieldMeters = 8
};

constexpr AAX_CTypeID kManufacturer = AAX_FourCC ("KXts");
constexpr AAX_CTypeID kProduct = AAX_FourCC ("Gain");
constexpr AAX_CTypeID kMeterPeak = AAX_FourCC ("peak");
constexpr const char* kEffectId = "org.kx.test.aax.Gain";

/** The packet posted to the coefficient port. */
struct Coefficients
{
    float gain = 1.0f;
    int32_t bypass = 0;
    uint32_t serial = 0; // counts generated packets
    uint32_t reserved = 0;
};
static_assert (sizeof (Coefficients) == 16);

/** The engine, built in place by ResetFieldData; its SIMD-sized member needs 64-byte alignment. */
struct alignas (64) Engine
{
    static constexpr uint32_t kMagic = 0x74456E67u; // 'tEng'

    uint32_t magic = kMagic;
    int32_t channels = 0;
    uint32_t blocks = 0;
    uint32_t timerWakeups = 0;
    uint64_t frames = 0;
    int32_t initCalls = 0;
    int32_t lastInitAction = -1;
    float lastGain = 0.0f;
    alignas (64) float scratch[16] = {};
};
static_assert (alignof (Engine) == 64);
} // namespace KXTestAAX
