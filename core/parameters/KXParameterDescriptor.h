#pragma once

#include "core/parameters/IKXParameterFormatContext.h"

#include <cstdint>

/** Writes the text of `value` for parameter `index` into `buffer` of `size` bytes (snprintf
    semantics). `context` is the formatting object; it may be asked for the unit. */
using KXParameterFormatter = void (*) (KX::IKXParameterFormatContext* context,
                                       int32_t index,
                                       double value,
                                       char* buffer,
                                       int32_t size);

/** Parses `text` into `*value` for parameter `index`; answers 0 on success. */
using KXParameterParser = int32_t (*) (KX::IKXParameterFormatContext* context,
                                       int32_t index,
                                       const char* text,
                                       double* value);

/** Taper codes of a parameter: how its range maps onto the normalized 0..1 range. */
enum : uint32_t
{
    kKXTaperLinear = 0,
    kKXTaperLogarithmic = 1,
    kKXTaperStepped = 2,
    kKXTaperLogarithmic1000 = 3,
    kKXTaperPower = 4,
};

/**
    One parameter's description: a row of a product's static table and of the parameter set's
    runtime table alike.

    A row is plain data; the strings and lists it points to are static and never owned.
*/
struct KXParameterDescriptor
{
    /** Display name. */
    const char* name;

    /** Text for each whole value from min to max (index = value - min), or null. The list ends
        with a null entry; a value past the list's end has no name, whatever max says. A list
        makes hosts show the parameter as a list. */
    const char* const* valueNames;

    /** Unit text ("" when none). */
    const char* unit;

    /** Value to text, or null. */
    KXParameterFormatter formatter;

    /** Value to text with its unit, or null. */
    KXParameterFormatter unitFormatter;

    double minValue;
    double maxValue;
    double defaultValue;

    /** One of kKXTaperLinear .. kKXTaperPower. */
    uint32_t taper;

    /** Quantisation of linear and stepped values (0.01 continuous, 1.0 switches and lists). */
    double step;

    /** Display scale (1.0 in every row of this system). */
    double scale;

    /** Four-character parameter id, e.g. 'driv'. */
    uint32_t id;

    /** Index into the name-group table, and into that group's member names. */
    uint32_t nameGroup;
    uint32_t nameGroupMember;

    /** Auxiliary word (0 in every row). */
    uint32_t auxWord;

    /** Hosts may automate the parameter. */
    bool automatable;

    /** Unit type read by the AAX parameter list. */
    uint32_t unitType;

    /** Text to value, or null. */
    KXParameterParser parser;

    /** Extra value (0.0 in every row). */
    double extraValue;

    /** Hosts hide the parameter. */
    bool hidden;
};
