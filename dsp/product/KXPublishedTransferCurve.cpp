/*
 * Passes a whole curve between threads through a sequence counter and eight atomic words. A writer
 * makes the counter odd, stores the words and makes it even again; a reader copies the words
 * between two loads of the counter and keeps the copy only if both gave the same even number. Both
 * sides wait in pause before they retry.
 */
#include "dsp/product/KXPublishedTransferCurve.h"

#include <bit>
#include <thread>

namespace
{
constexpr int kSpinsBeforeYield = 64;

void pause (int& spins) noexcept
{
    // Yields on every 64th call, so that a writer preempted in mid-update gets time to finish.
    if (++spins >= kSpinsBeforeYield)
    {
        spins = 0;
        std::this_thread::yield();
    }
}
} // namespace

KXPublishedTransferCurve::KXPublishedTransferCurve() noexcept
{
    // All-zero words decode to 0.0 and a cleared enable flag, so read works before the first
    // publish.
    for (auto& word : mWords)
        word.store (0);
}

void KXPublishedTransferCurve::publish (const KXTransferCurve& curve) noexcept
{
    int spins = 0;
    uint32_t sequence = mSequence.load();

    // An odd count marks an update in progress; taking it odd also shuts out a second writer.
    for (;;)
    {
        if ((sequence & 1u) == 0 && mSequence.compare_exchange_weak (sequence, sequence + 1))
            break;

        pause (spins);
        sequence = mSequence.load();
    }

    // The word order must match the one in read; doubles travel as their bit patterns.
    mWords[0].store (curve.mType);
    mWords[1].store (std::bit_cast<uint64_t> (curve.mThreshold));
    mWords[2].store (std::bit_cast<uint64_t> (curve.mKneeStart));
    mWords[3].store (std::bit_cast<uint64_t> (curve.mGain));
    mWords[4].store (std::bit_cast<uint64_t> (curve.mRatio));
    mWords[5].store (std::bit_cast<uint64_t> (curve.mKneeShape));
    mWords[6].store (curve.mEnabled);
    mWords[7].store (std::bit_cast<uint64_t> (curve.mFloor));

    // The successful exchange left sequence at the even count it found: 6 went to 7 and now
    // becomes 8.
    mSequence.store (sequence + 2);
}

KXTransferCurve KXPublishedTransferCurve::read() const noexcept
{
    int spins = 0;

    for (;;)
    {
        const uint32_t before = mSequence.load();

        if ((before & 1u) == 0)
        {
            uint64_t words[kNumWords];
            for (int i = 0; i < kNumWords; ++i)
                words[i] = mWords[i].load();

            // Sequentially consistent loads: a field written by an update that began
            // after `before` was read shows up as a changed count here.
            if (mSequence.load() == before)
            {
                KXTransferCurve curve;
                curve.mType = static_cast<uint32_t> (words[0]);
                curve.mThreshold = std::bit_cast<double> (words[1]);
                curve.mKneeStart = std::bit_cast<double> (words[2]);
                curve.mGain = std::bit_cast<double> (words[3]);
                curve.mRatio = std::bit_cast<double> (words[4]);
                curve.mKneeShape = std::bit_cast<double> (words[5]);
                curve.mEnabled = static_cast<uint32_t> (words[6]);
                curve.mFloor = std::bit_cast<double> (words[7]);
                return curve;
            }
        }

        pause (spins);
    }
}
