#pragma once

#include "widgets/base/KXWidgetNotificationTarget.h"

#include <utility>
#include <vector>

namespace KXTest
{
/** Collects the (slot, value) pairs a widget notifies into the given list. */
struct SentValues : KXWidgetNotificationTarget
{
    std::vector<std::pair<int, double>>* sent;
    explicit SentValues (std::vector<std::pair<int, double>>* s) : sent (s) {}
    void widgetValueChanged (KXWidget*, int slot, double value) override { sent->emplace_back (slot, value); }
};
} // namespace KXTest
