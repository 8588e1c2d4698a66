#include "adapters/common/KXParameterValueText.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/parameters/KXParameterDescriptor.h"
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

// A stepped parameter with more steps than this is a number, not a list of texts to look through.
constexpr double kMaxStepsLookedThrough = 256.0;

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

/** A zeroed text buffer of a given size: on the stack for the sizes the formats use (a host may
    ask for a text on its audio thread: JUCE's VST2 host does from inside audioMasterAutomate),
    on the heap beyond them. */
class TextBuffer
{
public:
    explicit TextBuffer (size_t size) : mSize (std::max<size_t> (size, 1))
    {
        if (mSize > sizeof (mLocal))
            mHeap.assign (mSize, '\0');
        else
            std::fill (mLocal, mLocal + mSize, '\0');
    }

    char* data() noexcept { return mHeap.empty() ? mLocal : mHeap.data(); }
    size_t size() const noexcept { return mSize; }

private:
    size_t mSize;
    char mLocal[128];
    std::vector<char> mHeap;
};

std::string withoutTrailingBlanks (std::string text)
{
    while (! text.empty() && std::isspace (static_cast<unsigned char> (text.back())))
        text.pop_back();
    return text;
}

/** The step value of a stepped parameter that the parameter shows as text: its own text of the
    value (its formatter or its names, as the formats show it but for a format's own numbers),
    cut to the format's room. Nothing when no step shows it, for a text nothing is shown as, or
    for a parameter with too many steps to look through. */
std::optional<double> stepShownAs (IQRAPlugIn& plugIn, int32_t index, const std::string& text, const KXValueTextRules& rules)
{
    if (text.empty() || plugIn.getParameterTaper (index) != kKXTaperStepped)
        return std::nullopt;

    const double minimum = plugIn.getParameterMin (index);
    const double maximum = plugIn.getParameterMax (index);
    const double step = plugIn.getParameterStep (index);
    // A range that is a whole number of steps may come out a hair short of it in doubles.
    const double steps = std::floor ((maximum - minimum) / step + 1.0e-9);
    if (! (step > 0.0 && steps >= 0.0 && steps < kMaxStepsLookedThrough))
        return std::nullopt;

    KXValueTextRules own = rules;
    own.numberFormat = nullptr;
    const std::string outOfRange = cut (rules.outOfRange != nullptr ? rules.outOfRange : "", rules.size);
    for (int32_t i = 0; static_cast<double> (i) <= steps; ++i)
    {
        const double value = minimum + static_cast<double> (i) * step;
        const std::string shown = withoutTrailingBlanks (formatParameterValueText (plugIn, index, value, own));
        if (shown == text && shown != outOfRange)
            return value;
    }
    return std::nullopt;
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
        TextBuffer number (rules.numberSize);
        std::snprintf (number.data(), number.size(), rules.numberFormat, plain);
        return cut (number.data(), rules.size);
    }

    TextBuffer buffer (rules.size);
    plugIn.formatParameterValue (index, plain, buffer.data(), static_cast<int32_t> (rules.size));
    buffer.data()[buffer.size() - 1] = '\0';
    return cut (buffer.data()[0] != '\0' ? std::string (buffer.data()) : std::string (rules.outOfRange), rules.size);
}

namespace
{
/** The plain value a text stands for by the parameter's parser, its value names or as a
    number; nothing otherwise. */
std::optional<double> parseOrdinaryText (IQRAPlugIn& plugIn, int32_t index, const char* text, const KXValueTextRules& rules)
{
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
        const std::string name = withoutTrailingBlanks (text);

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
} // namespace

std::optional<double> parseParameterValueText (IQRAPlugIn& plugIn, int32_t index, const char* text, const KXValueTextRules& rules)
{
    if (text == nullptr)
        return std::nullopt;

    if (const auto plain = parseOrdinaryText (plugIn, index, text, rules))
        return plain;

    // A stepped parameter may show its steps in texts of its formatter's own (Master Bypass's
    // "On" and "Off"), which none of the above reads: a host or a user gives back what it was
    // shown.
    return stepShownAs (plugIn, index, withoutTrailingBlanks (text), rules);
}
} // namespace KX
