#pragma once

#include "core/messaging/KXNotificationCenter.h"

class KXWidget;

/** An observer of a widget's value changes (notification id 0 with the widget, the slot and
    the value), for editors and panes that have no parameter controller. */
class KXWidgetNotificationTarget : public KXNotificationTarget
{
public:
    using KXNotificationTarget::KXNotificationTarget;

    /** The id of a widget value change. */
    static constexpr uint64_t kWidgetValueChanged = 0;

    /** Id 0 becomes widgetValueChanged; other ids are ignored. */
    void handleNotificationWithArguments (uint64_t id, va_list args) override;

    virtual void widgetValueChanged (KXWidget* widget, int slot, double value) = 0;
};
