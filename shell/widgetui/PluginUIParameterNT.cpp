/*
 * Forwards a widget's value changes to setParameterFromUI, either on one fixed parameter index or
 * on the index looked up for the changed slot. A null UI makes a change do nothing.
 */
#include "shell/widgetui/PluginUIParameterNT.h"

#include "core/model/IKXPlugInUI.h"

#include <utility>

PluginUIParameterNT::PluginUIParameterNT (IKXPlugInUI* ui, int parameterIndex)
    : mUI (ui), mParameterIndex (parameterIndex)
{
}

void PluginUIParameterNT::setNotificationCenter (KXNotificationCenter* centre)
{
    // Worked out before the base call changes the centre. A target that never had a centre
    // survives a null, and no member may be touched after the delete.
    const bool leaving = centre == nullptr && getNotificationCenter() != nullptr;
    KXWidgetNotificationTarget::setNotificationCenter (centre);
    // Nobody else holds the target: once its widget's centre lets go, it has no use.
    if (leaving)
        delete this;
}

void PluginUIParameterNT::valueChanged (KXWidget*, int, double value)
{
    if (mUI != nullptr)
        mUI->setParameterFromUI (mParameterIndex, value);
}

PluginUIParameterMultipleNT::PluginUIParameterMultipleNT (IKXPlugInUI* ui, std::map<uint32_t, int> slots)
    : PluginUIParameterNT (ui, 0), mSlots (std::move (slots))
{
}

int PluginUIParameterMultipleNT::getIndexForSlot (uint32_t slot) const
{
    const auto found = mSlots.find (slot);
    return found != mSlots.end() ? found->second : 0;
}

void PluginUIParameterMultipleNT::valueChanged (KXWidget*, int slot, double value)
{
    if (mUI != nullptr)
        mUI->setParameterFromUI (getIndexForSlot ((uint32_t) slot), value);
}
