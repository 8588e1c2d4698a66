#pragma once

#include <cstddef>
#include <cstdint>

/**
    The static tables a widget panel (KXWidgetPluginUI) is built from. A product describes its
    panel with three of them, all constant data: where each control sits (layout), what each
    control is (widgets) and its tooltip (help). The four-character control code is the key
    shared by the three tables.
*/

/** One control: its widget type code (0..59, see KXWidgetFactory), construction data, and the
    parameters and meter sources it is bound to. */
struct KXWidgetDescriptor
{
    /** Four-character control code, for example 'driv'. */
    uint32_t id;

    /** Widget type code 0..59. */
    uint32_t type;

    /** The widget's component name; null or empty takes the first parameter's name. Not applied
        to flat popup menus (type 23). */
    const char* label;

    /** Construction data whose meaning depends on the type (a knob-strip style, an image
        description, ...); null when unused. */
    const void* data;

    int32_t parameterCount;

    /** Four-character parameter ids; kUnusedId marks a position that is not bound. */
    const uint32_t* parameterIds;

    int32_t sourceCount;

    /** Four-character ids of the instance's aux entries (meter sources); kUnusedId marks an
        unused position. */
    const uint32_t* sourceIds;

    /** Non-zero: refreshed on every idle tick even without meter sources. */
    uint8_t live;

    /** '????': a parameter or source position that is not bound. */
    static constexpr uint32_t kUnusedId = 0x3F3F3F3F;
};

/** One placed control, in design pixels at 100 % magnification. Note the order: top before
    left. */
struct VNQControlAreaDescriptor
{
    uint32_t id;
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
};

/** The tooltip of one control. A help table may end with an all-zero record, counted in its
    length. */
struct KXWidgetHelpEntry
{
    uint32_t id;
    const char* text;
};

/** A table: the first record and the number of records. */
template <typename Record>
struct KXTableRef
{
    const Record* records = nullptr;
    size_t count = 0;

    KXTableRef() = default;
    KXTableRef (const Record* first, size_t n) : records (first), count (first != nullptr ? n : 0) {}

    template <size_t N>
    KXTableRef (const Record (&table)[N]) : records (table), count (N) {}

    const Record* begin() const { return records; }
    const Record* end() const { return records + count; }
    size_t size() const { return count; }
};
