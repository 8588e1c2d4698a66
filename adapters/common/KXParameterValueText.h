#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class IQRAPlugIn;

namespace KX
{
/** What a format keeps of its own in parameter value texts: the room its host gives a text and
    what it shows for a value that none of a parameter's value names stands for. */
struct KXValueTextRules
{
    size_t size;            ///< bytes of a text, terminator included (0: no room at all)
    const char* outOfRange; ///< shown, cut to the room, for a value outside the names
    /** A host whose texts have always shown parameters without value names as a fixed
        printf number keeps that: the format and its room, terminator included (null: the
        instance's own text). */
    const char* numberFormat = nullptr;
    size_t numberSize = 0;
};

/**
    The text of a plain value of a parameter, the same road for every format: a parameter with
    value names but no formatter of its own shows the name of the truncated value (counted
    from the minimum; a value outside the minimum and maximum, or past the end of the list,
    shows rules.outOfRange); any other shows rules.numberFormat of the value when the rules
    give one, else the instance's own text of the value (its formatter, else its numbers). A
    formatter that writes nothing shows rules.outOfRange too.
    The text has at most rules.size - 1 bytes.
*/
std::string formatParameterValueText (IQRAPlugIn& plugIn, int32_t index, double plain, const KXValueTextRules& rules);

/**
    The plain value a text stands for, the same road for every format: the parameter's parser
    when it has one; else, with value names, the name that equals the text over at most
    rules.size - 1 bytes once trailing blanks are dropped (every name from the minimum to the
    maximum, both included); else a number, read with engineering suffixes, from the text cut at
    the first occurrence of the parameter's unit. What none of these reads (a text the parser
    refuses, that is no number, names no value or gives a value that is not finite) a stepped
    parameter still reads when, trailing blanks dropped, it is the parameter's own text of one of
    its steps as formatParameterValueText shows it with rules but without a number format (so
    that every text a format shows for a value reads back: Master Bypass's "On" and "Off");
    otherwise it stands for nothing. Parameters of more than 256 steps are not looked through.
*/
std::optional<double> parseParameterValueText (IQRAPlugIn& plugIn, int32_t index, const char* text, const KXValueTextRules& rules);
} // namespace KX
