#include "widgets/base/KXWidgetNotificationTarget.h"

void KXWidgetNotificationTarget::handleNotificationWithArguments (uint64_t id, va_list args)
{
    if (id != kWidgetValueChanged)
        return;
    // The argument list belongs to the caller, who may hand it to further targets: read a copy.
    va_list copy;
    va_copy (copy, args);
    auto* widget = va_arg (copy, KXWidget*);
    const int slot = va_arg (copy, int);
    const double value = va_arg (copy, double);
    va_end (copy);
    widgetValueChanged (widget, slot, value);
}
