#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/**
    The threads a VST2 host runs an effect's blocks on, so that the effect tells the host's audio
    thread from its other threads without a call into the host.

    processReplacing notes its thread. A thread that ran one of the effect's blocks is an audio
    thread from then on, while it is among the last kSlots distinct threads that ran one (a host
    with several process threads, Ardour's, runs an effect's blocks on any of them); a call it
    makes outside a block (MusE's effCanBeAutomated before the block, a host's effGetParamDisplay
    from inside the effect's audioMasterAutomate) is an audio-thread call too. Threads are told
    apart by their kernel id, which a thread started later does not get.

    Threads: noteBlockThread and isAudioThread from any thread, lock-free, no allocation.
*/
class KXVST2BlockThreads
{
public:
    /** The calling thread runs a block. */
    void noteBlockThread() noexcept;

    /** Whether the calling thread ran one of the effect's blocks (see above). */
    bool isAudioThread() const noexcept;

private:
    static constexpr size_t kSlots = 8;

    std::array<std::atomic<int32_t>, kSlots> mThreads {}; // kernel ids; 0: none yet
    std::atomic<uint32_t> mNext { 0 };
};
