#pragma once

#include "adapters/common/KXHostParameterMirror.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace KX
{
/**
    Whose word each value from the host is: the host's own, or the echo of something the plug-in
    told it. Both formats decide it here, by one rule, and keep here what the host believes each
    value is (its picture).

    What the plug-in tells the host (an edit it performs, a value in a block's output changes, an
    automate) is an expected echo: hosts set such values back (MusE a block later with
    setParameter, Ardour in the next block's parameter queue and, from its GUI thread, through
    the controller: at once inside performEdit and again after its next block). A host value
    equal to an expected one is its echo and is dropped: when the plug-in has moved on since,
    taking it would undo that; when it has not, dropping it changes nothing either.

    Each road brings values in the order the host heard them: an echo ends, for its road, the
    values told before it, and a word of the host's ends everything that road might still have
    brought. The echoed value itself stays expected, by its road too (the same edit may come back
    by it more than once) and by the other road, until that road brings something newer: the echo
    of a value told later, or a word of the host's. While a value is expected on a road, its echo
    by that road is dropped, however far the plug-in moved on since. Any other host value is the
    host's word and wins, even one equal to a value told earlier once its road went past it or
    its expectation there ended (below): of two equal values the later writer wins, whoever it is.

    How long a value stays expected depends on the road. The queues and setParameter run with
    the host's blocks (blockStarted; an export renders hundreds a second): an expected echo lives
    kEchoLifeBlocks of them there, and kEchoLifeMs by our clock, whichever ends first (a host at
    rest runs none: what Qtractor's undo puts back while stopped, long after it heard the value,
    is its word). The controller (VST3's setParamNormalized) mirrors the host's picture whenever
    its UI gets round to it, however many blocks and milliseconds later (Ardour's GUI timer during
    an export): there an expected value lives until the road brings something newer, or a word
    of the host's. A host's word reaches the processor by its queues (every VST3 host we meet
    sends both; JUCE's calls the controller first): a controller call alone equal to a value it
    has not mirrored past is taken as the mirror's.

    Each parameter keeps only its last kKept expected values (what was told, and each road's
    word expected by the other), on every road: once kKept newer ones were written, an older
    value is forgotten, and a host value equal to it is the host's word, whatever its road and
    however early it comes. So a controller call alone equal to a told value is the mirror's
    only while that value is among the last kKept kept.

    A format whose host sends one word by two roads (VST3: the edit controller and the
    processor's parameter queues, in either order) stores each word once: a word that came by
    one road is expected by the other, by the queues within the block that is under way or the
    next to start (hosts fill a block's queues before it starts, with what their controller calls
    set; past that an equal queue value is the host's word), by the controller as its mirror.
    A controller call has no sample, though: the queues bringing a word the controller brought,
    within that block, are its timing (Word::kControllerWordsPoint), the older of two words too
    (the host queued both; each runs from its own point on: Word::kOlderControllerWordsPoint, for
    the engine alone, the instance keeping the later word), as long as the plug-in did not change
    the parameter by itself since that word (ChangeNumbers::ownChange: the editor, undo, a preset,
    A/B): then the queues' point is old news, and taking it would undo that change. Of equal
    words the queues bring the latest's point. A point of theirs with another value for the
    parameter (a repeat of the lane's value included) ends the controller's words unheard (a
    host's GUI mirroring its automation late sends what the lane held many blocks ago), and one
    they do not bring within its life is handed over then (takeExpiredControllerWords): the
    engine takes a controller word at one of these, never when the call came. While the queues
    are live (they brought a point within the last kEchoLifeBlocks blocks and kEchoLifeMs) the
    instance waits for them too (Word::kHeldForQueues: the caller stores nothing); at rest it
    stores the word at once (Word::kHostsWord).

    Threads: told, hostSet, laneHeldStill, takeExpiredControllerWords, heldWord and blockStarted
    from any thread, the audio thread included: atomics only, no lock, no allocation. watch and
    stopWatching as the picture's (no other thread uses the object meanwhile).
*/
class KXHostValueWords
{
public:
    /** The road a host value came by. kSetParameter is a format's only road (VST2's
        setParameter); kController and kQueue are VST3's two. */
    enum class Road : uint8_t
    {
        kSetParameter = 0,
        kQueue = 1,
        kController = 2
    };

    /** How many of the host's blocks an expected echo lives on the roads that run with them
        (queues, setParameter), or kEchoLifeMs, whichever ends first: hosts echo there within a
        block or two of hearing a value. A controller word expected in the queues lives the block
        under way or the next only (and kEchoLifeMs at most). */
    static constexpr uint32_t kEchoLifeBlocks = 8;

    /** How long, at most, an expectation lives on those roads by our clock, however few blocks
        came (kEchoLifeBlocks, whichever ends first): a host that runs no blocks echoes within a
        call or two too, and a user's next action takes longer than this. */
    static constexpr uint32_t kEchoLifeMs = 500;

    /** Milliseconds of a steady clock (any origin; differences wrap). */
    using Clock = uint32_t (*)() noexcept;

    /** The clock every instance reads (null: the steady clock); for tests that step time. */
    static void setClock (Clock clock) noexcept;

    /** Expected values kept per parameter, on all roads together (told values and each road's
        words expected by the other); the oldest is forgotten when a newer needs room, and a
        host value equal to it is then the host's word. */
    static constexpr uint32_t kKept = 8;

    /** Room for plugIn's parameters, nothing expected; the picture watches plugIn's changes
        (KXHostParameterMirror::watch). */
    void watch (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange);

    /** The picture stops watching (KXHostParameterMirror::stopWatching). */
    void stopWatching();

    /** The host hears that index holds normalized from the plug-in: its picture takes it, and its
        echo is expected. */
    void told (int32_t index, double normalized) noexcept;

    /** What a value the host set is to the caller. */
    enum class Word : uint8_t
    {
        kHostsWord = 0,                // the host's word: the picture takes it, the caller applies it
        kEchoOrRepeat = 1,             // an echo of ours, the second road's repeat of a word stored
                                       // already, or the queues' point of a controller word the
                                       // instance changed by itself since: dropped
        kControllerWordsPoint = 2,     // (kQueue only) the queues' point of a word the controller
                                       // brought: the picture has it; the caller hands it over at
                                       // the point's sample
        kHeldForQueues = 3,            // (kController only) the host's word, held for the queues while
                                       // they are live: the picture has it; the caller stores nothing
        kOlderControllerWordsPoint = 4 // (kQueue only) the queues' point of a word the controller
                                       // brought while a later word of its waits for them: the
                                       // caller hands it to the engine alone at the point's sample,
                                       // the instance keeps or waits for the later
    };

    /** The numbers of the instance's changes a host value is judged against (see
        KXHostParameterHandoff). */
    struct ChangeNumbers
    {
        uint64_t latestAtSet = 0; // the instance's latest change number, of any value, as the host set it
        uint64_t ownChange = 0;   // that of its latest change of the parameter by itself
    };

    /** The host set index to normalized by road: whose word it is (see Word). numbers are the
        instance's as the host set it. */
    Word hostSet (int32_t index, double normalized, Road road, ChangeNumbers numbers) noexcept;
    Word hostSet (int32_t index, double normalized, Road road) noexcept { return hostSet (index, normalized, road, ChangeNumbers {}); }

    /** The queues brought index's latest value again (a lane that holds still): nothing to hand
        over, but the host's word all the same, which ends what the queues might still bring of
        index, a controller word held for them included. */
    void laneHeldStill (int32_t index, double normalized) noexcept;

    /** Whether the queues brought a point within the last kEchoLifeBlocks of the host's blocks
        and kEchoLifeMs: a controller word is held for them then. */
    bool queuesAreLive() const noexcept;

    /** The controller words expected in the queues whose life ended before the queues brought
        them, one per parameter (the controller's latest; the older ones are behind it): calls
        handOver (index, normalized, latestAtSet) for each, latestAtSet being
        ChangeNumbers::latestAtSet as the controller brought it, once. Answers whether a word is
        still within its life. Any thread (the audio thread at a block's start, a tick at rest):
        lock-free, no allocation. */
    template <typename HandOver>
    bool takeExpiredControllerWords (HandOver&& handOver) noexcept
    {
        // A word set while this looks is counted in: the count goes back to 0 only if none came.
        uint32_t words = mControllerWords.load (std::memory_order_acquire);
        if (words == 0)
            return false;
        bool awaited = false;
        for (int32_t index = 0; index < mCount; ++index)
        {
            double normalized = 0.0;
            uint64_t latestAtSet = 0;
            const ExpiredWordTake found = takeExpiredControllerWord (index, normalized, latestAtSet);
            awaited = awaited || found == ExpiredWordTake::kWaiting;
            if (found == ExpiredWordTake::kTaken)
                handOver (index, normalized, latestAtSet);
        }
        if (! awaited && ! mControllerWords.compare_exchange_strong (words, 0, std::memory_order_acq_rel))
            awaited = true;
        return awaited;
    }

    /** The controller's latest word for index that is held for the queues, if one is: what the
        host set last; latestAtSet, when given, takes ChangeNumbers::latestAtSet as the controller
        brought it. */
    std::optional<double> heldWord (int32_t index, uint64_t* latestAtSet = nullptr) const noexcept;

    /** Whether a word the controller brought for index is still expected in the queues: the
        host is still to hand it over there, at its sample. */
    bool awaitsQueue (int32_t index) const noexcept;

    /** The host started a block: its time moves on. */
    void blockStarted() noexcept { mNow.fetch_add (1, std::memory_order_relaxed); }

    /** What the host believes each value is. */
    KXHostParameterMirror& picture() noexcept { return mPicture; }
    const KXHostParameterMirror& picture() const noexcept { return mPicture; }

private:
    // Each expected value is one word: its value as the float a host keeps, the block it was
    // born in (24 bits: wraps after 2^24 blocks, hours of audio; only lives in blocks read it), the
    // roads that went past it, what it is expected as, whether a controller word is held for the
    // queues and a bit that marks the slot used. Slots are written in turn, so their order is the
    // ring's.
    struct Parameter
    {
        std::atomic<uint64_t> slots[kKept];
        std::atomic<uint32_t> bornAt[kKept]; // our clock when each slot was written, before it
        std::atomic<uint64_t> latestAtSet[kKept]; // a controller word's ChangeNumbers::latestAtSet, before it
        std::atomic<uint32_t> next { 0 };
    };

    enum class Expected : uint8_t
    {
        kEcho = 0,       // told: expected by any road
        kQueue = 1,      // a controller word, expected in the queues
        kController = 2  // a queue word, expected by the controller
    };

    void expect (int32_t index, double normalized, Expected by, bool held = false, uint64_t latestAtSet = 0) noexcept;

    /** The host's word came by road: what road would have brought before it is behind it. */
    void passRoad (int32_t index, Road road) noexcept;

    void noteQueuePoint() noexcept;

    /** What takeExpiredControllerWord found of index's latest controller word in the queues. */
    enum class ExpiredWordTake : uint8_t
    {
        kNone = 0,    // none awaited (brought, passed, or claimed by another caller)
        kWaiting = 1, // a word still within its life
        kTaken = 2    // its life ended, not brought: normalized and latestAtSet hold it
    };
    ExpiredWordTake takeExpiredControllerWord (int32_t index, double& normalized, uint64_t& latestAtSet) noexcept;

    /** Whether road may still bring the expected value word (written at bornAt by our clock):
        in use, not passed by road, expected by it, and alive there at block now, nowMs. */
    static bool isExpected (uint64_t word, uint32_t bornAt, Road road, uint32_t now, uint32_t nowMs) noexcept;

    std::unique_ptr<Parameter[]> mParameters;
    int32_t mCount = 0;
    std::atomic<uint32_t> mNow { 0 };
    // The block and our clock when the queues last brought a point, while any did.
    std::atomic<uint32_t> mQueuePointBlock { 0 };
    std::atomic<uint32_t> mQueuePointMs { 0 };
    std::atomic<bool> mQueuesBrought { false };
    std::atomic<uint32_t> mControllerWords { 0 }; // controller words expected in the queues since none was
    KXHostParameterMirror mPicture;
};

} // namespace KX
