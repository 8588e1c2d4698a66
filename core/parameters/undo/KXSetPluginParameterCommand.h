#pragma once

#include "core/parameters/undo/VNQCommand.h"

#include <cstdint>

namespace KX
{
class KXParameterValues;

/**
    Undo step of a parameter gesture: remembers one parameter's value from before the gesture
    and hands it back to the values' undo handler when performed. Named "Set " followed by the
    parameter's name.
*/
class KXSetPluginParameterCommand : public VNQCommand
{
public:
    KXSetPluginParameterCommand (KXParameterValues& values, uint32_t index, double value);

    void perform (VNQUndoManager& manager) override;
    void getName (std::string& name) const override;
    void dump() const override;

    uint32_t getIndex() const { return mIndex; }
    double getValue() const { return mValue; }

private:
    uint32_t mIndex;
    double mValue;
};
} // namespace KX
