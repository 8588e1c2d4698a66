#pragma once

#include <vector>

class KXGenericParameterTarget;

/** Holds the MIDI-learn targets of a control (not owned). */
class KXGenericParameterTargetHolder
{
public:
    virtual ~KXGenericParameterTargetHolder() = default;

    /** A copy of the learn-target list. */
    virtual std::vector<KXGenericParameterTarget*> getGenericParameterTargets() const { return mLearnTargets; }

protected:
    std::vector<KXGenericParameterTarget*> mLearnTargets;
};
