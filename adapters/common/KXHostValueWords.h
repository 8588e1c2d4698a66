#pragma once

#include "adapters/common/KXHostParameterMirror.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace KX
{
/**
    Whose word each value from the host is: the host's own, or the echo of something the plug-in
    told it. Both formats decide it here, by one rule, and keep here what the host believes each
    value is (its picture).

    What the plug-in tells the host (an edit it performs, a value in a block's output changes, an
    automate) is an expected echo: hosts set such values back (MusE a block later with
    setParameter, Ardour in the next block's parameter queue and later from its GUI thread). An
    expected echo lives kEchoLifeBlocks blocks of the host's processing, and is matched at most
    once. A host value equal to a live one is its echo and is dropped: when the plug-in has moved
    on since, taking it would undo that; when it has not, dropping it changes nothing either.
    Echoes come back in the order they were told, so a match also ends the ones told before it.
    Any other host value is the host's word: it wins, and ends the parameter's expected echoes
    (a later host value equal to one of them is the host's again). So of two equal values the
    later writer wins, whoever it is, and a host that never echoes loses at most a few blocks.

    A format whose host sends one word by two roads (VST3: the edit controller and the
    processor's parameter queues, in either order) hands each word over once. A word that came
    by one road is expected once by the other: by the queues within the block that is under way
    or the next to start (hosts fill a block's queues before it starts, with what their
    controller calls set), and by the controller within kEchoLifeBlocks (Ardour 7.3 repeats its
    queued values to the controller from its GUI thread). A word that comes by a road ends that
    road's expected repeats of older words: one road never brings them out of order.

    The host's time is counted in its blocks (blockStarted): an export renders hundreds of blocks
    a second. A host at rest runs none (Qtractor while stopped), and what it sets long after it
    heard a value (its undo putting back one the plug-in told) is its word; so an expectation also
    ends kEchoLifeMs after it began, by our clock, whichever comes first.

    Threads: told, hostSet and blockStarted from any thread, the audio thread included: atomics
    only, no lock, no allocation. follow and stopFollowing as the picture's (no other thread uses
    the object meanwhile).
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

    /** How many of the host's blocks an expected echo (or a controller's repeat) lives: hosts
        echo within a block or two of hearing a value; a few more cover a host's UI thread that
        runs a little behind its audio. */
    static constexpr uint32_t kEchoLifeBlocks = 8;

    /** How long, at most, an expectation lives by our clock: a host that runs no blocks echoes
        within a call or two too, and a user's next action takes longer than this. */
    static constexpr uint32_t kEchoLifeMs = 500;

    /** Milliseconds of a steady clock (any origin; differences wrap). */
    using Clock = uint32_t (*)() noexcept;

    /** The clock every instance reads (null: the steady clock); for tests that step time. */
    static void setClock (Clock clock) noexcept;

    /** Expected values kept per parameter; an older one is forgotten when a newer needs room. */
    static constexpr uint32_t kKept = 8;

    /** Room for plugIn's parameters, nothing expected; the picture follows plugIn
        (KXHostParameterMirror::follow). */
    void follow (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange);

    /** The picture stops following (KXHostParameterMirror::stopFollowing). */
    void stopFollowing();

    /** The host hears that index holds normalized from the plug-in: its picture takes it, and its
        echo is expected. */
    void told (int32_t index, double normalized) noexcept;

    /** The host set index to normalized by road: true when it is the host's word (the picture
        takes it; the caller applies it), false when it is an echo or the second road's repeat
        of a word already handed over (the caller drops it). */
    bool hostSet (int32_t index, double normalized, Road road) noexcept;

    /** The host started a block: its time moves on. */
    void blockStarted() noexcept { mNow.fetch_add (1, std::memory_order_relaxed); }

    /** What the host believes each value is. */
    KXHostParameterMirror& picture() noexcept { return mPicture; }
    const KXHostParameterMirror& picture() const noexcept { return mPicture; }

private:
    // Each expected value is one word: its value as the float a host keeps, the block it was
    // born in (28 bits: wraps after 2^28 blocks, days of audio), the road it is expected by and
    // a bit that marks the slot used. Slots are written in turn, so their order is the ring's.
    struct Parameter
    {
        std::atomic<uint64_t> slots[kKept];
        std::atomic<uint32_t> bornAt[kKept]; // our clock when each slot was written, before it
        std::atomic<uint32_t> next { 0 };
    };

    enum class Expected : uint8_t
    {
        kEcho = 0,       // told: expected by any road
        kQueue = 1,      // a controller word, expected in the queues
        kController = 2  // a queue word, expected by the controller
    };

    void expect (int32_t index, double normalized, Expected by) noexcept;

    std::unique_ptr<Parameter[]> mParameters;
    int32_t mCount = 0;
    std::atomic<uint32_t> mNow { 0 };
    KXHostParameterMirror mPicture;
};

} // namespace KX
