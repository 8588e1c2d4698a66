#pragma once

#include "core/parameters/KXSnapshotBlendView.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace KX
{
/**
    What an engine ran after reading the log of hand-overs through a position (see
    KXHostParameterHandoff and KXEngineHostValues): the values of the parameters it takes from its
    host itself, the registers' ends and the blend's picture as the host's points left them.

    The engine reads the log every block, on its own thread, and so has every host value in the
    log's order. The parameter side reads it whenever it comes round: where it lost points (more
    than the log keeps waited for it), or where the engine lost points itself and fell back to the
    latest values, the parameter values take the engine's checkpoint and read the log on from its
    position, so that the instance, the host's read-back and a saved state end where the engine
    is, whatever piled up between two reads.

    One writer (the engine's thread), any number of readers, no lock, no allocation: two copies
    under sequence locks, written in turn, so that a writer stopped in the middle of one leaves the
    other whole for the readers.
*/
class KXEngineCheckpoint
{
public:
    /** Parameters a checkpoint holds. */
    static constexpr int kMaxParameters = 4;

    struct Parameter
    {
        int32_t index = -1;
        bool known = false;          ///< the engine runs a value of it
        bool movedByBlend = false;   ///< the host's blend set it last
        double value = 0.0;
        uint64_t sequence = 0;       ///< the handoff's number of what set it
        KXSnapshotBlendEnds ends;    ///< its registers' values, when the blend moves it
    };

    struct State
    {
        uint64_t position = 0;         ///< the log position the engine read through
        uint64_t laps = 0;             ///< how often the engine lost points of the log so far
        int32_t blendIndex = -1;       ///< "AB Blend", -1 without it
        bool pictureKnown = false;     ///< view and the ends hold what the values last told it
        KXSnapshotBlendView view;      ///< "AB Blend", the blend's position and the active register
        uint64_t blendSequence = 0;    ///< the number of the latest blend point applied
        uint64_t ownPictureChange = 0; ///< the values' own change of the registers the picture starts from
        int32_t count = 0;
        Parameter parameters[kMaxParameters] {};
    };
    static_assert (std::is_trivially_copyable_v<State>);

    /** The engine's thread: state is what it runs now. */
    void publish (const State& state) noexcept;

    /** Any thread, lock-free: State::laps of the state published last (0: none). */
    uint64_t laps() const noexcept { return mLaps.load (std::memory_order_acquire); }

    /** Any thread: the state last published whole into state; false when none was (or, should
        the writer publish twice during each of several looks, for now). */
    bool read (State& state) const noexcept;

private:
    static constexpr size_t kWords = (sizeof (State) + sizeof (uint64_t) - 1) / sizeof (uint64_t);

    struct Copy
    {
        std::atomic<uint64_t> stamp { 0 }; // odd while a state is written into it
        std::atomic<uint64_t> words[kWords] {};
    };

    Copy mCopies[2];
    std::atomic<uint64_t> mPublished { 0 }; // how many states were published; the latest is in copy (mPublished % 2)
    std::atomic<uint64_t> mLaps { 0 };
};
} // namespace KX
