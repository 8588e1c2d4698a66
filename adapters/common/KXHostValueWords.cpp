#include "adapters/common/KXHostValueWords.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace KX
{
namespace
{
// One expected value in one word: the float a host keeps, the block it was born in, the roads it
// is no longer expected by, what it is expected as, and a bit that marks the slot used.
constexpr uint64_t kUsedBit = uint64_t (1) << 63;
constexpr int kBirthShift = 32;
constexpr uint32_t kBirthMask = (uint32_t (1) << 24) - 1;
constexpr int kPassedShift = 56;
constexpr uint64_t kPassedMask = uint64_t (7) << kPassedShift;
constexpr int kExpectedShift = 59;
constexpr uint64_t kHeldBit = uint64_t (1) << 61;

// Hosts keep values as floats (Ardour's shadow values, every VST2 host): a value back from one is
// that close to what was told.
constexpr double kSameValue = 1.0e-6;

uint64_t pack (double normalized, uint32_t birth, uint8_t expected, bool held) noexcept
{
    const float value = static_cast<float> (normalized);
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return kUsedBit | (held ? kHeldBit : 0) | (uint64_t (expected & 3u) << kExpectedShift)
         | (uint64_t (birth & kBirthMask) << kBirthShift) | bits;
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
uint64_t passedBit (KXHostValueWords::Road road) noexcept { return uint64_t (1) << (kPassedShift + static_cast<int> (road)); }

uint32_t steadyMilliseconds() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t> (std::chrono::duration_cast<std::chrono::milliseconds> (now).count());
}

std::atomic<KXHostValueWords::Clock> theClock { &steadyMilliseconds };

uint32_t millisecondsNow() noexcept { return theClock.load (std::memory_order_relaxed)(); }

/** The road will not bring slot's value any more: marks it passed for road, unless the slot holds
    another value by now. */
void pass (std::atomic<uint64_t>& slot, uint64_t word, KXHostValueWords::Road road) noexcept
{
    const uint64_t bit = passedBit (road);
    const uint64_t identity = word & ~kPassedMask;
    while ((word & kUsedBit) != 0 && (word & ~kPassedMask) == identity && (word & bit) == 0)
        if (slot.compare_exchange_weak (word, word | bit, std::memory_order_acq_rel))
            return;
}
} // namespace

void KXHostValueWords::setClock (Clock c) noexcept
{
    theClock.store (c != nullptr ? c : &steadyMilliseconds, std::memory_order_relaxed);
}

void KXHostValueWords::watch (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange)
{
    mPicture.watch (plugIn, std::move (onChange));
    mCount = mPicture.size();
    mParameters = std::make_unique<Parameter[]> (static_cast<size_t> (mCount));
    for (int32_t i = 0; i < mCount; ++i)
    {
        for (auto& slot : mParameters[static_cast<size_t> (i)].slots)
            slot.store (0, std::memory_order_relaxed);
        for (auto& bornAt : mParameters[static_cast<size_t> (i)].bornAt)
            bornAt.store (0, std::memory_order_relaxed);
        for (auto& latestAtSet : mParameters[static_cast<size_t> (i)].latestAtSet)
            latestAtSet.store (0, std::memory_order_relaxed);
    }
    mQueuesBrought.store (false, std::memory_order_relaxed);
    mControllerWords.store (0, std::memory_order_relaxed);
}

void KXHostValueWords::stopWatching()
{
    mPicture.stopWatching();
}

void KXHostValueWords::told (int32_t index, double normalized) noexcept
{
    mPicture.note (index, normalized);
    expect (index, normalized, Expected::kEcho);
}

void KXHostValueWords::expect (int32_t index, double normalized, Expected by, bool held, uint64_t latestAtSet) noexcept
{
    if (index < 0 || index >= mCount || ! std::isfinite (normalized))
        return;
    Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t n = parameter.next.fetch_add (1, std::memory_order_relaxed);
    parameter.bornAt[n % kKept].store (millisecondsNow(), std::memory_order_relaxed);
    parameter.latestAtSet[n % kKept].store (latestAtSet, std::memory_order_relaxed);
    parameter.slots[n % kKept].store (pack (normalized, mNow.load (std::memory_order_relaxed), static_cast<uint8_t> (by), held),
                                      std::memory_order_release);
}

bool KXHostValueWords::isExpected (uint64_t word, uint32_t bornAt, Road road, uint32_t now, uint32_t nowMs) noexcept
{
    const uint8_t expected = expectedOf (word);
    if ((word & kUsedBit) == 0 || (word & passedBit (road)) != 0
        || ! (expected == static_cast<uint8_t> (Expected::kEcho)
              || (road == Road::kQueue && expected == static_cast<uint8_t> (Expected::kQueue))
              || (road == Road::kController && expected == static_cast<uint8_t> (Expected::kController))))
        return false;
    // The controller mirrors the host's picture whenever its UI gets round to it, however many
    // blocks and milliseconds later: what it may bring lives until it brought something newer.
    if (road == Road::kController)
        return true;
    // The queues bring a controller word in the block under way or the next one; the rest
    // come back within the echo's life.
    const uint32_t age = (now - birthOf (word)) & kBirthMask;
    return age <= (expected == static_cast<uint8_t> (Expected::kQueue) ? 1u : kEchoLifeBlocks) && nowMs - bornAt <= kEchoLifeMs;
}

bool KXHostValueWords::awaitsQueue (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;
    const Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t now = mNow.load (std::memory_order_relaxed);
    const uint32_t nowMs = millisecondsNow();
    for (uint32_t k = 0; k < kKept; ++k)
    {
        const uint64_t word = parameter.slots[k].load (std::memory_order_acquire);
        if (expectedOf (word) == static_cast<uint8_t> (Expected::kQueue)
            && isExpected (word, parameter.bornAt[k].load (std::memory_order_relaxed), Road::kQueue, now, nowMs))
            return true;
    }
    return false;
}

KXHostValueWords::Word KXHostValueWords::hostSet (int32_t index, double normalized, Road road, ChangeNumbers numbers) noexcept
{
    if (index < 0 || index >= mCount)
        return Word::kHostsWord;
    if (road == Road::kQueue)
        noteQueuePoint();
    Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t now = mNow.load (std::memory_order_relaxed);
    const uint32_t nowMs = millisecondsNow();
    // Oldest first: the ring's slot after the newest write holds the oldest.
    const uint32_t next = parameter.next.load (std::memory_order_acquire);
    uint64_t words[kKept];
    uint32_t bornAt[kKept];
    for (uint32_t k = 0; k < kKept; ++k)
    {
        words[k] = parameter.slots[(next + k) % kKept].load (std::memory_order_acquire);
        bornAt[k] = parameter.bornAt[(next + k) % kKept].load (std::memory_order_relaxed);
    }
    const auto matches = [&] (uint32_t k) {
        return isExpected (words[k], bornAt[k], road, now, nowMs) && std::abs (valueOf (words[k]) - normalized) <= kSameValue;
    };
    for (uint32_t k = 0; k < kKept; ++k)
    {
        if (! matches (k))
            continue;
        // Of the controller's words the queues may bring, the latest equal one: the controller
        // set that value last (A, B, A: the queues' A is the last A's point, what came before it
        // is behind it).
        if (road == Road::kQueue && expectedOf (words[k]) == static_cast<uint8_t> (Expected::kQueue))
            for (uint32_t j = kKept - 1; j > k; --j)
                if (expectedOf (words[j]) == static_cast<uint8_t> (Expected::kQueue) && matches (j))
                {
                    k = j;
                    break;
                }
        // The echo: this road brings the values in the order the host heard them, so what it
        // would have brought before this one will not come any more. The value itself may come
        // again by it (Ardour hands an edit to the controller at once and again after its next
        // block), and by the other road.
        for (uint32_t j = 0; j < k; ++j)
        {
            auto& older = parameter.slots[(next + j) % kKept];
            pass (older, older.load (std::memory_order_acquire), road);
        }
        // The queues bringing a word the controller brought: a controller call has no sample,
        // the queue's point is the host's timing of it, an older word's too (the host queued
        // both, each for its own point). Not once the instance changed the parameter by itself
        // after the word: then the point is old news, and taking it would undo that change.
        if (road == Road::kQueue && expectedOf (words[k]) == static_cast<uint8_t> (Expected::kQueue))
        {
            // Brought: no longer the queues' to bring, nor to be taken when its life ends.
            auto& slot = parameter.slots[(next + k) % kKept];
            pass (slot, words[k], Road::kQueue);
            if (numbers.ownChange > parameter.latestAtSet[(next + k) % kKept].load (std::memory_order_relaxed))
                return Word::kEchoOrRepeat;
            // A later word of the controller's the queues may still bring is the instance's.
            for (uint32_t j = k + 1; j < kKept; ++j)
                if (expectedOf (words[j]) == static_cast<uint8_t> (Expected::kQueue) && (words[j] & kUsedBit) != 0
                    && (words[j] & passedBit (Road::kQueue)) == 0)
                    return Word::kOlderControllerWordsPoint;
            return Word::kControllerWordsPoint;
        }
        return Word::kEchoOrRepeat;
    }

    // The host's word: what this road would have brought of ours, or of its own, is behind it.
    passRoad (index, road);
    mPicture.note (index, normalized);
    if (road == Road::kQueue)
    {
        expect (index, normalized, Expected::kController);
        return Word::kHostsWord;
    }
    if (road == Road::kController)
    {
        // While the queues bring points, they bring this word too, on its sample, or something
        // after it: the caller stores nothing until then.
        const bool held = queuesAreLive();
        expect (index, normalized, Expected::kQueue, held, numbers.latestAtSet);
        mControllerWords.fetch_add (1, std::memory_order_acq_rel);
        if (held)
            return Word::kHeldForQueues;
    }
    return Word::kHostsWord;
}

void KXHostValueWords::laneHeldStill (int32_t index, double normalized) noexcept
{
    if (index < 0 || index >= mCount)
        return;
    noteQueuePoint();
    passRoad (index, Road::kQueue);
    mPicture.note (index, normalized);
}

void KXHostValueWords::passRoad (int32_t index, Road road) noexcept
{
    for (auto& slot : mParameters[static_cast<size_t> (index)].slots)
        pass (slot, slot.load (std::memory_order_acquire), road);
}

void KXHostValueWords::noteQueuePoint() noexcept
{
    mQueuePointBlock.store (mNow.load (std::memory_order_relaxed), std::memory_order_relaxed);
    mQueuePointMs.store (millisecondsNow(), std::memory_order_relaxed);
    mQueuesBrought.store (true, std::memory_order_release);
}

bool KXHostValueWords::queuesAreLive() const noexcept
{
    if (! mQueuesBrought.load (std::memory_order_acquire))
        return false;
    const uint32_t blocks = mNow.load (std::memory_order_relaxed) - mQueuePointBlock.load (std::memory_order_relaxed);
    return blocks <= kEchoLifeBlocks && millisecondsNow() - mQueuePointMs.load (std::memory_order_relaxed) <= kEchoLifeMs;
}

std::optional<double> KXHostValueWords::heldWord (int32_t index, uint64_t* latestAtSet) const noexcept
{
    if (index < 0 || index >= mCount || mControllerWords.load (std::memory_order_acquire) == 0)
        return std::nullopt;
    const Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t next = parameter.next.load (std::memory_order_acquire);
    for (uint32_t k = kKept; k-- > 0;)
    {
        const uint64_t word = parameter.slots[(next + k) % kKept].load (std::memory_order_acquire);
        if ((word & kUsedBit) != 0 && expectedOf (word) == static_cast<uint8_t> (Expected::kQueue))
        {
            if ((word & kHeldBit) == 0 || (word & passedBit (Road::kQueue)) != 0)
                return std::nullopt;
            if (latestAtSet != nullptr)
                *latestAtSet = parameter.latestAtSet[(next + k) % kKept].load (std::memory_order_relaxed);
            return valueOf (word);
        }
    }
    return std::nullopt;
}

KXHostValueWords::ExpiredWordTake KXHostValueWords::takeExpiredControllerWord (int32_t index, double& normalized,
                                                                                uint64_t& latestAtSet) noexcept
{
    Parameter& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t now = mNow.load (std::memory_order_relaxed);
    const uint32_t nowMs = millisecondsNow();
    const uint32_t next = parameter.next.load (std::memory_order_acquire);
    // The controller's latest word decides: still within its life, it waits; past it and not
    // brought, it is taken (and with it every older one, which it is after).
    for (uint32_t k = kKept; k-- > 0;)
    {
        auto& slot = parameter.slots[(next + k) % kKept];
        uint64_t word = slot.load (std::memory_order_acquire);
        if ((word & kUsedBit) == 0 || expectedOf (word) != static_cast<uint8_t> (Expected::kQueue))
            continue;
        if ((word & passedBit (Road::kQueue)) != 0)
            return ExpiredWordTake::kNone;
        const uint32_t bornAt = parameter.bornAt[(next + k) % kKept].load (std::memory_order_relaxed);
        if (isExpected (word, bornAt, Road::kQueue, now, nowMs))
            return ExpiredWordTake::kWaiting;
        normalized = valueOf (word);
        latestAtSet = parameter.latestAtSet[(next + k) % kKept].load (std::memory_order_relaxed);
        // Claimed by the one caller that marks it brought: the audio thread and a tick may look
        // at once.
        if (! slot.compare_exchange_strong (word, word | passedBit (Road::kQueue), std::memory_order_acq_rel))
            return ExpiredWordTake::kNone;
        passRoad (index, Road::kQueue);
        return ExpiredWordTake::kTaken;
    }
    return ExpiredWordTake::kNone;
}

} // namespace KX
