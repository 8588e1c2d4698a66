#pragma once

#include "widgets/base/KXWidgetNotificationTarget.h"

#include <utility>

/** A widget value observer that runs a function of its owner's: f (widget, slot, value). The
    widget it is added to owns it (KXWidget::deleteNotificationTargets). */
template <typename Function>
class GenericControl_nt : public KXWidgetNotificationTarget
{
public:
    explicit GenericControl_nt (Function f) : mFunction (std::move (f)) {}

    void widgetValueChanged (KXWidget* widget, int slot, double value) override { mFunction (widget, slot, value); }

private:
    Function mFunction;
};

template <typename Function>
GenericControl_nt<Function>* makeGenericControl_nt (Function f)
{
    return new GenericControl_nt<Function> (std::move (f));
}
