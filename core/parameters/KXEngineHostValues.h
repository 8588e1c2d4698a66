#pragma once

#include "core/parameters/KXEngineCheckpoint.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "core/parameters/KXHostValueResolver.h"

#include <cstdint>
#include <optional>

namespace KX
{
class IKXParameterValues;

/**
    The values of the parameters an engine takes from its host without waiting for the parameter
    side (the DI's Master Bypass, Drive and Comp), as the engine runs them.

    The host's points decide first: every value handed over is applied in the order it was
    handed over (its number), as the parameter values store it later. A point of a parameter sets
    it, and goes into the active register while one is; a point of "AB Blend" moves what the
    registers move (see KXSnapshotBlendView), but a parameter the values changed by themselves, or
    the host set, after that point. The records the engine runs bring only what the values
    changed by themselves (the editor, undo, a preset, A/B, the registers: their own numbers, see
    KXHostParameterHandoff::getOwnSequence): whether and when they stored the host's points
    changes nothing here. So what the engine runs at each sample follows from the host's points
    in their order and from the values' own changes, however late the parameter side's thread
    comes round; and a word the host set without a hand-over (a VST3 controller call, stored as
    the host's word) reaches the engine only once it is handed over, where the host's queues put
    it.

    After each read it publishes what it runs (KXEngineCheckpoint, the handoff's): the parameter
    values take that where their own read lost points, or where the engine's did (it then applied
    each parameter's latest value instead, in the order handed over), so that the instance ends
    where the engine is.

    Threads: the engine's thread only: no lock, no allocation.
*/
class KXEngineHostValues
{
public:
    /** Parameters it can follow. */
    static constexpr int kMaxParameters = KXEngineCheckpoint::kMaxParameters;

    /** Follows the count parameters of indices (at most kMaxParameters) of values, whose host
        values handoff holds (and takes the engine's checkpoints). Nothing is known until a record
        or the host brings it. */
    KXEngineHostValues (IKXParameterValues& values, KXHostParameterHandoff& handoff, int count, const int32_t* indices) noexcept;

    /** The record the engine runs now: number says which (0: the default record, made before the
        values built any), parameters[k] what the values held of parameter k when they built it,
        blend what they held of "AB Blend". A record's values are taken where nothing is known
        yet, and where the values changed a parameter (or the registers) by themselves after what
        the engine runs; the same number again changes nothing. */
    void followRecord (uint64_t number, const KXHostValueResolver::Parameter* parameters, const KXHostValueResolver::Blend& blend) noexcept;

    /** Applies every value handed over since, in the log's order (each parameter's latest alone,
        in the order handed over, should more than the handoff's log keeps have come), and
        publishes what it runs then. Nothing before the first followRecord: the values handed
        over wait for the block that follows its record. */
    void takeHandedOver() noexcept;

    /** The value parameter k runs with; nothing while neither a record nor the host gave one. */
    std::optional<double> value (int k) const noexcept;

    /** The value parameter index (one followed, or "AB Blend") runs with; nothing for another
        parameter or while nothing is known of it. movedByBlend, when given, tells whether the
        host's blend set it last (not a value of the host's own, nor one the values gave). */
    std::optional<double> valueOf (int32_t index, bool* movedByBlend = nullptr) const noexcept;

    /** Whether index is one followed, or "AB Blend". */
    bool follows (int32_t index) const noexcept;

    /** Whether parameter k runs with something the record it follows does not hold: a host's
        point, or what its blend moved, that the values have not stored yet. */
    bool runsHostValueNotInRecord (int k) const noexcept;

private:
    struct Followed
    {
        int32_t index = -1;
        bool known = false;
        double value = 0.0;
        uint64_t sequence = 0;       // the number of what set it
        uint64_t recordSequence = 0; // the number of the newest change the followed record holds
        bool movedByBlend = false;   // the host's blend set it last
        KXSnapshotBlendEnds ends;    // its registers' values, when the blend moves it
    };

    void apply (const KXHostParameterHandoff::Point& point) noexcept;
    void applyPoint (int slot, double value, uint64_t sequence) noexcept;
    void applyBlend (double value, uint64_t sequence) noexcept;
    void publishCheckpoint() noexcept;

    IKXParameterValues& mValues;
    const KXHostParameterHandoff& mHandoff;
    KXEngineCheckpoint& mCheckpoint;
    Followed mFollowed[kMaxParameters] {};
    int mCount = 0;
    int32_t mBlendIndex = -1;
    KXSnapshotBlendView mView;       // what a store into "AB Blend" does, as the engine runs
    uint64_t mBlendSequence = 0;     // the number of the latest blend point applied (or held)
    uint64_t mOwnPictureChangeTaken = 0; // the number of the values' own change of the registers taken
    uint64_t mRecordNumber = 0;
    uint64_t mLogPosition = 0;       // where the handoff's log of hand-overs is read
    bool mPictureKnown = false;
    uint64_t mLaps = 0;              // how often the log lost points before this read them
    bool mFollowedAny = false;       // a block followed its record
    bool mChanged = false;           // what it runs changed since the last checkpoint
};
} // namespace KX
