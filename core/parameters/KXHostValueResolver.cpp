#include "core/parameters/KXHostValueResolver.h"

#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"

#include <cmath>

namespace KX
{
KXHostValueResolver::Parameter KXHostValueResolver::parameterNow (IKXParameterValues& values, const KXHostParameterHandoff& handoff,
                                                                  int32_t index)
{
    Parameter parameter;
    parameter.index = index;
    parameter.storedSequence = handoff.getStoredSequence (index);
    parameter.ownSequence = handoff.getOwnSequence (index);
    parameter.value = values.getParameterValue (index);
    parameter.ends = values.getSnapshotBlendEnds (index);
    return parameter;
}

KXHostValueResolver::Blend KXHostValueResolver::blendNow (IKXParameterValues& values, const KXHostParameterHandoff& handoff)
{
    Blend blend;
    blend.index = values.getBlendParameterIndex();
    blend.ownPictureChange = handoff.getOwnPictureChange();
    if (blend.index >= 0)
    {
        blend.storedSequence = handoff.getStoredSequence (blend.index);
        blend.view = values.getSnapshotBlendView();
    }
    return blend;
}

std::optional<double> KXHostValueResolver::resolve (const Parameter& parameter, const Blend& blend) const noexcept
{
    std::optional<double> result;
    uint64_t newest = parameter.storedSequence;

    const auto host = mHandoff.read (parameter.index);
    if (host.sequence > newest)
    {
        result = host.value;
        newest = host.sequence;
    }

    // The host's blend moves the parameter when the values have not stored it yet and it came
    // after everything else that set the parameter. A value the host placed after it stays.
    if (! parameter.ends.moves || blend.index < 0 || blend.index == parameter.index)
        return result;

    const auto hostBlend = mHandoff.read (blend.index);
    if (hostBlend.sequence <= newest || hostBlend.sequence <= blend.storedSequence)
        return result;

    const auto position = blend.view.positionFor (hostBlend.value);
    if (! position)
        return result;

    // The host's value of the parameter before the blend went into the active register when the
    // values stored it, and the blend starts from there.
    KXSnapshotBlendEnds ends = parameter.ends;
    if (result)
        blend.view.storedInActiveRegister (ends, *result);

    const double blended = mValues.blendParameterValue (parameter.index, ends, *position);
    // The values never store what is not a number.
    if (std::isfinite (blended))
        result = blended;
    return result;
}
} // namespace KX
