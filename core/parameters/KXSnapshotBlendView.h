#pragma once

#include <cstdint>
#include <optional>

namespace KX
{
/** The two registers' values of one parameter, for a blend that moves it (moves false: the blend
    leaves it as it is). */
struct KXSnapshotBlendEnds
{
    bool moves = false;
    double a = 0.0;
    double b = 0.0;

    bool operator== (const KXSnapshotBlendEnds&) const = default;
};

/**
    What the A/B blend makes of a value of "AB Blend", as the parameter values stood when the view
    was taken: enough for a thread that may not take the parameter lock (the engine's) to know
    what a host's value of the blend moves, with the very values the parameter side stores for it
    later (see IKXParameterValues::blendParameterValue).

    The values apply a stored "AB Blend" value only when it differs from the one they hold, when
    it moves the blend somewhere it is not applied at already, and only while both registers hold
    values; positionFor follows those rules.
*/
struct KXSnapshotBlendView
{
    bool populated = false;   ///< both registers hold values: a blend moves something
    double value = 0.0;       ///< "AB Blend" as the values hold it
    float x = 0.5f;           ///< the blend's position
    float y = 0.5f;
    int32_t active = -1;      ///< the active register: -2 the blend at (x, y), -1 none, else A or B

    /** The two registers' ends of a parameter after a store of value into it while this view
        stood: a store goes into the active register as well. */
    void storedInActiveRegister (KXSnapshotBlendEnds& ends, double value) const noexcept;

    /** The position a store of hostValue into "AB Blend" moves the blend to, or nothing when
        the store leaves every other value as it stands. */
    std::optional<float> positionFor (double hostValue) const noexcept;

    bool operator== (const KXSnapshotBlendView&) const = default;
};
} // namespace KX
