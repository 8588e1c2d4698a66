/*
 * Puts one parameter back by casting the untyped direct object to the parameter values and passing
 * them the remembered index and value. The casts are unchecked, so an object swapped in through
 * replaceDirectObject must be a KXParameterValues too.
 */
#include "core/parameters/undo/KXSetPluginParameterCommand.h"

#include "core/parameters/KXParameterValues.h"

#include <cstdio>

namespace KX
{
namespace
{
constexpr int32_t kNameBufferSize = 128;
}

KXSetPluginParameterCommand::KXSetPluginParameterCommand (KXParameterValues& values, uint32_t index, double value)
    : VNQCommand (&values), mIndex (index), mValue (value)
{
}

void KXSetPluginParameterCommand::perform (VNQUndoManager&)
{
    static_cast<KXParameterValues*> (getDirectObject())->applyUndoParameterValue (static_cast<int32_t> (mIndex), mValue);
}

void KXSetPluginParameterCommand::getName (std::string& name) const
{
    // Zeroed, so the name is just "Set " if nothing gets copied.
    char buffer[kNameBufferSize] = {};
    static_cast<KXParameterValues*> (getDirectObject())
        ->copyParameterName (static_cast<int32_t> (mIndex), buffer, kNameBufferSize);
    // Ends the text even if the copy fills all 128 bytes.
    buffer[kNameBufferSize - 1] = '\0';
    name = std::string ("Set ") + buffer;
}

void KXSetPluginParameterCommand::dump() const
{
    std::string name;
    getName (name);
    std::fprintf (stderr, "%32s [%5d] Value: %f\n", name.c_str(), static_cast<int> (mIndex), mValue);
}
} // namespace KX
