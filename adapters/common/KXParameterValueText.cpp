#include "adapters/common/KXParameterValueText.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/parameters/KXParameterFormatters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace KX
{
namespace
{
// Room for the unit a number may carry behind it.
constexpr int32_t kUnitBytes = 256;

std::string cut (std::string text, size_t size)
{
    if (size == 0)
        return {};
    if (text.size() > size - 1)
        text.resize (size - 1);
    return text;
}

/** The name of the truncated value, counted from the minimum; null outside the range or the
    list. Worked in doubles, so that a NaN or a huge value never reaches an integer. */
const char* nameOf (IQRAPlugIn& plugIn, int32_t index, const char* const* names, double plain)
{
    const double minimum = plugIn.getParameterMin (index);
    const double position = std::trunc (std::trunc (plain) - minimum);
    const double count = std::trunc (plugIn.getParameterMax (index) - minimum) + 1.0;
    if (! (position >= 0.0 && position < count))
        return nullptr;

    // The list ends with a null entry, which may come before the range does.
    const auto wanted = static_cast<size_t> (position);
    for (size_t i = 0; i <= wanted; ++i)
        if (names[i] == nullptr)
            return nullptr;
    return names[wanted];
}

// Whether text starts (after blanks) with a number that strtod reads: the engineering parser
// reads any text as some number, so text that is no number at all is caught here.
bool startsWithNumber (const char* text)
{
    char* end = nullptr;
    const double value = std::strtod (text, &end);
    return end != text && std::isfinite (value);
}
} // namespace

std::string formatParameterValueText (IQRAPlugIn& plugIn, int32_t index, double plain, const KXValueTextRules& rules)
{
    if (rules.size == 0)
        return {};

    const char* const* names = plugIn.getParameterValueNames (index);
    if (names != nullptr && plugIn.getParameterFormatter (index) == nullptr)
    {
        const char* name = nameOf (plugIn, index, names, plain);
        return cut (name != nullptr ? name : rules.outOfRange, rules.size);
    }

    if (names == nullptr && rules.numberFormat != nullptr)
    {
        std::vector<char> number (std::max<size_t> (rules.numberSize, 1), '\0');
        std::snprintf (number.data(), number.size(), rules.numberFormat, plain);
        return cut (number.data(), rules.size);
    }

    std::vector<char> buffer (rules.size, '\0');
    plugIn.formatParameterValue (index, plain, buffer.data(), static_cast<int32_t> (rules.size));
    buffer.back() = '\0';
    return cut (buffer[0] != '\0' ? std::string (buffer.data()) : std::string (rules.outOfRange), rules.size);
}

std::optional<double> parseParameterValueText (IQRAPlugIn& plugIn, int32_t index, const char* text, const KXValueTextRules& rules)
{
    if (text == nullptr)
        return std::nullopt;

    double plain = 0.0;

    if (const KXParameterParser parser = plugIn.getParameterParser (index))
    {
        if (parser (plugIn.getPlugInType(), index, text, &plain) != 0)
            return std::nullopt;
    }
    else if (const char* const* names = plugIn.getParameterValueNames (index))
    {
        // The texts handed out may end in blanks (a VST3 text's empty unit); they still name
        // their value.
        std::string name = text;
        while (! name.empty() && std::isspace (static_cast<unsigned char> (name.back())))
            name.pop_back();

        const double minimum = plugIn.getParameterMin (index);
        const double span = plugIn.getParameterMax (index) - minimum;
        bool found = false;
        for (int32_t i = 0; span >= 0.0 && static_cast<double> (i) <= span && names[i] != nullptr; ++i)
        {
            if (std::strncmp (names[i], name.c_str(), rules.size) == 0)
            {
                plain = static_cast<double> (i) + minimum;
                found = true;
                break;
            }
        }
        if (! found)
            return std::nullopt;
    }
    else
    {
        std::string number = text;
        char unit[kUnitBytes] = {};
        plugIn.copyParameterUnit (index, unit, kUnitBytes);
        unit[kUnitBytes - 1] = 0;
        if (unit[0] != 0)
            if (const auto at = number.find (unit); at != std::string::npos)
                number.resize (at);

        if (! startsWithNumber (number.c_str())
            || kxParseEngineering (plugIn.getPlugInType(), index, number.c_str(), &plain) != 0)
            return std::nullopt;
    }

    if (! std::isfinite (plain))
        return std::nullopt;
    return plain;
}
} // namespace KX
