#include "adapters/common/KXHostValueWords.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace KX
{
namespace
{
constexpr uint64_t kUsedBit = uint64_t (1) << 63;
constexpr int kBirthShift = 32;
constexpr uint32_t kBirthMask = (uint32_t (1) << 28) - 1;
constexpr int kExpectedShift = 60;

// Hosts keep values as floats (Ardour's shadow values, every VST2 host): a value back from one is
// that close to what was told.
constexpr double kSameValue = 1.0e-6;

uint64_t pack (double normalized, uint32_t birth, uint8_t expected) noexcept
{
    const float value = static_cast<float> (normalized);
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return kUsedBit | (uint64_t (expected & 3u) << kExpectedShift) | (uint64_t (birth & kBirthMask) << kBirthShift) | bits;
}

double valueOf (uint64_t word) noexcept
{
    const auto bits = static_cast<uint32_t> (word);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

uint32_t birthOf (uint64_t word) noexcept { return static_cast<uint32_t> (word >> kBirthShift) & kBirthMask; }
uint8_t expectedOf (uint64_t word) noexcept { return static_cast<uint8_t> ((word >> kExpectedShift) & 3u); }

uint32_t steadyMilliseconds() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t> (std::chrono::duration_cast<std::chrono::milliseconds> (now).count());
}

std::atomic<KXHostValueWords::Clock> theClock { &steadyMilliseconds };

uint32_t millisecondsNow() noexcept { return theClock.load (std::memory_order_relaxed)(); }
} // namespace

void KXHostValueWords::setClock (Clock c) noexcept
{
    theClock.store (c != nullptr ? c : &steadyMilliseconds, std::memory_order_relaxed);
}

void KXHostValueWords::follow (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange)
{
    mPicture.follow (plugIn, std::move (onChange));
    mCount = mPicture.size();
    mParameters = std::make_unique<Parameter[]> (static_cast<size_t> (mCount));
    for (int32_t i = 0; i < mCount; ++i)
    {
        for (auto& slot : mParameters[static_cast<size_t> (i)].slots)
            slot.store (0, std::memory_order_relaxed);
        for (auto& bornAt : mParameters[static_cast<size_t> (i)].bornAt)
            bornAt.store (0, std::memory_order_relaxed);
    }
}

void KXHostValueWords::stopFollowing()
{
    mPicture.stopFollowing();
}

void KXHostValueWords::told (int32_t index, double normalized) noexcept
{
    mPicture.note (index, normalized);
    expect (index, normalized, Expected::kEcho);
}

void KXHostValueWords::expect (int32_t index, double normalized, Expected by) noexcept
{
    if (index < 0 || index >= mCount || ! std::isfinite (normalized))
        return;
    Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t n = parameter.next.fetch_add (1, std::memory_order_relaxed);
    parameter.bornAt[n % kKept].store (millisecondsNow(), std::memory_order_relaxed);
    parameter.slots[n % kKept].store (pack (normalized, mNow.load (std::memory_order_relaxed), static_cast<uint8_t> (by)),
                                      std::memory_order_release);
}

bool KXHostValueWords::hostSet (int32_t index, double normalized, Road road) noexcept
{
    if (index < 0 || index >= mCount)
        return true;
    Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t now = mNow.load (std::memory_order_relaxed);
    const uint32_t nowMs = millisecondsNow();
    const auto expectedHere = [road] (uint8_t expected) {
        return expected == static_cast<uint8_t> (Expected::kEcho)
            || (road == Road::kQueue && expected == static_cast<uint8_t> (Expected::kQueue))
            || (road == Road::kController && expected == static_cast<uint8_t> (Expected::kController));
    };
    const auto alive = [now, nowMs] (uint64_t word, uint32_t bornAt) {
        // The queues bring a controller word in the block under way or the next one; the rest
        // come back within the echo's life.
        const uint32_t age = (now - birthOf (word)) & kBirthMask;
        return age <= (expectedOf (word) == static_cast<uint8_t> (Expected::kQueue) ? 1u : kEchoLifeBlocks)
            && nowMs - bornAt <= kEchoLifeMs;
    };

    // Oldest first: the ring's slot after the newest write holds the oldest.
    const uint32_t next = parameter.next.load (std::memory_order_acquire);
    for (uint32_t k = 0; k < kKept; ++k)
    {
        auto& slot = parameter.slots[(next + k) % kKept];
        uint64_t word = slot.load (std::memory_order_acquire);
        const uint32_t bornAt = parameter.bornAt[(next + k) % kKept].load (std::memory_order_relaxed);
        if ((word & kUsedBit) == 0 || ! expectedHere (expectedOf (word)) || ! alive (word, bornAt)
            || std::abs (valueOf (word) - normalized) > kSameValue)
            continue;
        if (! slot.compare_exchange_strong (word, 0, std::memory_order_acq_rel))
            continue; // another road took it first
        // What this road would have brought before it will not come any more.
        for (uint32_t j = 0; j < k; ++j)
        {
            auto& older = parameter.slots[(next + j) % kKept];
            uint64_t o = older.load (std::memory_order_acquire);
            if ((o & kUsedBit) != 0 && expectedHere (expectedOf (o)))
                older.compare_exchange_strong (o, 0, std::memory_order_acq_rel);
        }
        return false;
    }

    // The host's word: what it said before by this road, and every echo, are behind it.
    for (auto& slot : parameter.slots)
    {
        uint64_t word = slot.load (std::memory_order_acquire);
        if ((word & kUsedBit) != 0 && expectedHere (expectedOf (word)))
            slot.compare_exchange_strong (word, 0, std::memory_order_acq_rel);
    }
    mPicture.note (index, normalized);
    if (road == Road::kQueue)
        expect (index, normalized, Expected::kController);
    else if (road == Road::kController)
        expect (index, normalized, Expected::kQueue);
    return true;
}

} // namespace KX
