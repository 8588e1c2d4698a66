#pragma once

#include "core/parameters/QRAParameterChangeList.h"

#include <cstdint>

class KXGenericPreset;

namespace KX
{
/**
    The receiver of state that an undo or redo puts back.

    The parameter values' undo commands do not write into the values themselves: they hand the
    remembered state to this handler (the plug-in instance registers itself with
    setUndoHandler), which applies it the way a user would, so that hosts and editors hear about
    it and the values record the opposite step while the undo or redo runs.
*/
class IKXParameterValuesUndoHandler
{
public:
    virtual ~IKXParameterValuesUndoHandler() = default;

    /** Puts one parameter's value back. */
    virtual void restoreParameterValue (int32_t index, double value) = 0;

    /** Puts a whole state back. `changes` may be null; the undo commands pass flags 0 and no
        change list. */
    virtual void restorePreset (KXGenericPreset& preset, uint8_t flags, QRAParameterChangeList* changes) = 0;

    /** Puts the A/B blend position back. */
    virtual void restoreSnapshotBlend (float amount) = 0;
};
} // namespace KX
