/*
 * Exposes one plug-in parameter as a target by passing each query and value change to the instance
 * with the stored index. The parameter id and address are worked out once at construction, so the
 * registry key stays the same for the target's whole life. Names, ranges and values are not cached
 * but asked of the instance on each call.
 */
#include "core/control/targets/KXPluginParameterTarget.h"

#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"

#include <cstdint>

namespace
{
// Building a std::string from a null pointer is undefined, so null becomes an empty string.
std::string text (const char* s)
{
    return s != nullptr ? std::string (s) : std::string();
}
} // namespace

// plugIn is dereferenced at once and must not be null. The address holds the pointer in decimal:
// an instance at 0x1000 gives "/plugin/4096/" followed by the id's text.
KXPluginParameterTarget::KXPluginParameterTarget (IQRAPlugIn* plugIn, uint32_t parameterIndex)
    : mPlugIn (plugIn),
      mParameterIndex (parameterIndex),
      mParameterId (plugIn->getParameterId ((int32_t) parameterIndex)),
      mAddress ("/plugin/" + std::to_string ((uintptr_t) plugIn) + "/" + fourCharCodeToString (mParameterId))
{
    // Has to follow the initialisers, because registerTarget calls getAddress, which reads
    // mAddress.
    registerTarget (this);
}

KXPluginParameterTarget::~KXPluginParameterTarget()
{
    // Delivery stops first, so no event runs while the target leaves the registry;
    // unregisterTarget still needs this class's getAddress.
    stopEventDelivery();
    unregisterTarget (this);
}

std::string KXPluginParameterTarget::getParameterName()
{
    return text (mPlugIn->getParameterName ((int32_t) mParameterIndex));
}

std::string KXPluginParameterTarget::getDisplayName()
{
    return mPlugIn->getInfoPath() + " > " + mPlugIn->getName (0) + " > " + getParameterName();
}

std::string KXPluginParameterTarget::getNameComponent (int level)
{
    switch (level)
    {
        case 0: return mPlugIn->getInfoPath();
        case 1: return mPlugIn->getName (0);
        case 2: return getParameterName();
        default: return {};
    }
}

std::string KXPluginParameterTarget::getGroupName()
{
    return mPlugIn->getName (0);
}

std::string KXPluginParameterTarget::getValueText()
{
    char buffer[256] {};
    mPlugIn->copyParameterName ((int32_t) mParameterIndex, buffer, (int32_t) sizeof (buffer));
    buffer[sizeof (buffer) - 1] = 0;
    return buffer;
}

double KXPluginParameterTarget::getMaximum() { return mPlugIn->getParameterMax ((int32_t) mParameterIndex); }
double KXPluginParameterTarget::getMinimum() { return mPlugIn->getParameterMin ((int32_t) mParameterIndex); }
double KXPluginParameterTarget::getDefault() { return mPlugIn->getParameterDefault ((int32_t) mParameterIndex); }
uint32_t KXPluginParameterTarget::getMode() { return mPlugIn->getParameterTaper ((int32_t) mParameterIndex); }
double KXPluginParameterTarget::getStep() { return mPlugIn->getParameterStep ((int32_t) mParameterIndex); }
double KXPluginParameterTarget::getScaler() { return mPlugIn->getParameterScale ((int32_t) mParameterIndex); }
int KXPluginParameterTarget::getUnitType() { return (int) mPlugIn->getParameterUnitType ((int32_t) mParameterIndex); }
std::string KXPluginParameterTarget::getUnitText() { return text (mPlugIn->getParameterUnit ((int32_t) mParameterIndex)); }
double KXPluginParameterTarget::getValue() { return mPlugIn->getParameterValue ((int32_t) mParameterIndex); }

// Passes value on unclamped: stepRelative has already limited its result, but a set event is
// checked only for being finite.
void KXPluginParameterTarget::setValue (double value)
{
    mPlugIn->setParameterValue ((int32_t) mParameterIndex, value, false);
}
