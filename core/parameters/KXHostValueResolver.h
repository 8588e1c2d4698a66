#pragma once

#include "core/parameters/KXSnapshotBlendView.h"

#include <cstdint>
#include <optional>

namespace KX
{
class IKXParameterValues;
class KXHostParameterHandoff;

/**
    Which value a parameter runs with while values a host handed over may still be on their way to
    the parameter values: theirs, the host's latest value of it, or what the host's latest
    "AB Blend" makes of it, whichever came last by the handoff's numbers.

    The engine asks with what the record it runs was built from, the parameter side with what the
    values hold now; both then answer what the values will hold once they stored every value
    handed over, so that nothing jumps when they do. Lock-free and without allocation: the views
    are taken beforehand, under the parameter lock.
*/
class KXHostValueResolver
{
public:
    /** What the values held of "AB Blend" when the views were taken. */
    struct Blend
    {
        int32_t index = -1;            ///< "AB Blend", -1 without it
        uint64_t storedSequence = 0;   ///< the handoff's getStoredSequence of it
        uint64_t ownPictureChange = 0; ///< the handoff's getOwnPictureChange
        KXSnapshotBlendView view;
    };

    /** What the values held of one parameter when the views were taken. */
    struct Parameter
    {
        int32_t index = -1;
        uint64_t storedSequence = 0;   ///< the handoff's getStoredSequence of it
        uint64_t ownSequence = 0;      ///< the handoff's getOwnSequence of it
        double value = 0.0;            ///< what the values held
        KXSnapshotBlendEnds ends;      ///< its registers' values, when a blend moves it
    };

    KXHostValueResolver (IKXParameterValues& values, const KXHostParameterHandoff& handoff) noexcept
        : mValues (values), mHandoff (handoff)
    {
    }

    /** What values holds of parameter index and of "AB Blend" now: the views to resolve with.
        Take the parameter lock (the caller may hold it already). */
    static Parameter parameterNow (IKXParameterValues& values, const KXHostParameterHandoff& handoff, int32_t index);
    static Blend blendNow (IKXParameterValues& values, const KXHostParameterHandoff& handoff);

    /** The value parameter runs with instead of the one the values held, or nothing while
        theirs is the newest. */
    std::optional<double> resolve (const Parameter& parameter, const Blend& blend) const noexcept;

private:
    IKXParameterValues& mValues;
    const KXHostParameterHandoff& mHandoff;
};
} // namespace KX
