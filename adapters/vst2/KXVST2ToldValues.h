#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

/**
    The values a VST2 effect told its host (audioMasterAutomate) in the last moments, so that the
    host's echo of one is known for what it is. Some hosts (MusE) set each value they hear of back
    with setParameter a block or two later; taken as the host's own newer value, the echo would
    undo what the blend moved since it was told (the plug-in ran AB Blend 1 with a Drive from
    halfway through the ramp).

    Per parameter the last kSlots values told within kEchoWindowMs. A value the host sets that
    equals one of them, bit for bit, is its echo: the entry goes (a host echoes each value once).
    Any other value is the host's own, and the values told before it are forgotten: a later value
    equal to one of them is the host's own choice again, so that of two values the host placed the
    later still wins.

    Threads: told and takeEcho from any thread, the audio thread included (atomics only, no lock,
    no allocation); resize before them, while no other thread uses the object.
*/
class KXVST2ToldValues
{
public:
    /** How long after it was told a value the host sets back is its echo. */
    static constexpr uint32_t kEchoWindowMs = 500;

    /** Room for count parameters, nothing told. */
    void resize (int32_t count);

    /** The host was told that index holds value, at nowMs (a millisecond clock). */
    void told (int32_t index, float value, uint32_t nowMs) noexcept;

    /** The host set index to value at nowMs: true when that is the echo of a value told within
        the window (taken); false, with what was told of index forgotten, when it is the host's
        own. */
    bool takeEcho (int32_t index, float value, uint32_t nowMs) noexcept;

private:
    static constexpr size_t kSlots = 4;

    struct Parameter
    {
        // The told time (never 0) in the high half, the value's bits in the low; 0: empty.
        std::atomic<uint64_t> slots[kSlots];
        std::atomic<uint32_t> next;
    };

    std::unique_ptr<Parameter[]> mParameters;
    int32_t mCount = 0;
};
