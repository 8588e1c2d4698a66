#pragma once

#include "widgets/base/KXWidgetNotificationTarget.h"

#include <cstdint>
#include <map>

class IKXPlugInUI;

/**
    Carries a widget's value changes to its plug-in UI when the widget has no parameter
    controller to send them to: each change becomes IKXPlugInUI::setParameterFromUI on the
    bound parameter's index.

    The target belongs to the widget's notification centre: it deletes itself when that centre
    lets it go (the widget dies or removes it).
*/
class PluginUIParameterNT : public KXWidgetNotificationTarget
{
public:
    PluginUIParameterNT (IKXPlugInUI* ui, int parameterIndex);

    /** Leaving its centre (null after one) deletes the target. */
    void setNotificationCenter (KXNotificationCenter* centre) override;

    void widgetValueChanged (KXWidget* widget, int slot, double value) override { valueChanged (widget, slot, value); }

    /** IKXPlugInUI::setParameterFromUI (the bound index, value). */
    virtual void valueChanged (KXWidget* widget, int slot, double value);

    int getParameterIndex() const { return mParameterIndex; }

protected:
    IKXPlugInUI* mUI;

private:
    int mParameterIndex;
};

/** The target of a widget bound to several parameters: the changed slot picks the index. */
class PluginUIParameterMultipleNT : public PluginUIParameterNT
{
public:
    /** slots maps each bound widget slot to its parameter index. */
    PluginUIParameterMultipleNT (IKXPlugInUI* ui, std::map<uint32_t, int> slots);

    /** IKXPlugInUI::setParameterFromUI (the slot's index, value); an unknown slot maps to 0. */
    void valueChanged (KXWidget* widget, int slot, double value) override;

    int getIndexForSlot (uint32_t slot) const;

private:
    std::map<uint32_t, int> mSlots;
};
