#pragma once

#include "shell/widgetui/KXWidgetDescriptor.h"

#include <cstdint>
#include <memory>
#include <utility>

class KXWidget;

/**
    The widget factory: turns a KXWidgetDescriptor into the widget of its type code (0..59).

    HOW TO REGISTER A WIDGET TYPE
    The whole code -> widget table is the array kWidgetMakers in KXWidgetFactory.cpp, one line
    per type code in code order. To register a widget, include its header at the top of that
    file and replace the commented placeholder line of its code by a line of the form

        { 14, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXSomeWidget> (d.data) }; } },

    The maker builds the widget from the descriptor's construction data and applies the type's
    extra settings; a widget with a readout of its own returns it as the second member
    (secondary). Keep the blank line between entries: registrations made at the same time in
    neighbouring codes then merge without conflict. The factory sets the component property
    "EditableComponent" itself (every widget but the bevel, type 12), so makers do not.

    A code of 60 or more creates nothing. A code below 60 that the table does not list creates
    nothing and logs one line; the codes that are nothing by design (4, 5, 9, 10, 21, 25, 26)
    are listed with the maker `nothing` and log nothing.
*/
namespace KXWidgetFactory
{
/** Type codes are 0 .. kNumTypeCodes - 1. */
constexpr uint32_t kNumTypeCodes = 60;

/** What a maker builds: the widget and, for the types that come with a readout, the readout
    placed above it (the secondary). Either may be null. */
struct Made
{
    Made() = default;
    Made (std::unique_ptr<KXWidget> p, std::unique_ptr<KXWidget> s = {}) : primary (std::move (p)), secondary (std::move (s)) {}

    std::unique_ptr<KXWidget> primary;
    std::unique_ptr<KXWidget> secondary;
};

using Maker = Made (*) (const KXWidgetDescriptor&);

/** One row of the table. */
struct Entry
{
    uint32_t typeCode;
    Maker make;
};

/** The registered row of a type code; null when the code has none. */
const Entry* findEntry (uint32_t typeCode);

/** Every registered row, in table order (for tests and diagnostics). */
const Entry* begin();
const Entry* end();

/** The widgets of descriptor d; both null for a null descriptor, a code of 60 or more, a code
    nothing is registered for (one log line), and the codes that are nothing by design. */
Made create (const KXWidgetDescriptor* d);

/** The maker of the codes that are nothing by design. */
Made nothing (const KXWidgetDescriptor&);
} // namespace KXWidgetFactory
