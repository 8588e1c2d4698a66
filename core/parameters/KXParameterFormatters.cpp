/*
 * Turns parameter values into short text with engineering suffixes and reads such text back. Both
 * format callbacks end in one shared writer and differ only in whether a unit and its blank are
 * passed. The parser is separate and keeps no state.
 */
#include "core/parameters/KXParameterFormatters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t kUnitBufferSize = 20;

void writeEngineering (double value, const char* unit, bool blankBeforeUnit, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return;

    const double magnitude = std::fabs (value);
    const size_t bufferSize = static_cast<size_t> (size);

    // Without a unit the formats carry no blank either: "2.5k", not "2.5 k".
    const char* blank = blankBeforeUnit ? " " : "";

    if (magnitude >= 1000.0)
        std::snprintf (buffer, bufferSize, "%g%sk%s", value / 1000.0, blank, unit);
    else if (magnitude <= 0.000001)
    {
        // Compares equal for negative zero too, and the literal 0.0 is printed, so the text is "0"
        // and not "-0".
        if (value == 0.0)
            std::snprintf (buffer, bufferSize, "%g%s%s", 0.0, blank, unit);
        else
            std::snprintf (buffer, bufferSize, "%g\xC2\xB5%s", value * 1000000.0, unit);
    }
    else if (magnitude <= 0.001)
        std::snprintf (buffer, bufferSize, "%g%sm%s", value * 1000.0, blank, unit);
    else
        std::snprintf (buffer, bufferSize, "%g%s%s", value, blank, unit);
}
} // namespace

void kxFormatEngineeringWithUnit (KX::IKXParameterFormatContext* context,
                                  int32_t index,
                                  double value,
                                  char* buffer,
                                  int32_t size)
{
    // Zero-filled so that the unit is an empty string when there is no context to ask.
    char unit[kUnitBufferSize] = {};
    if (context != nullptr)
        context->copyParameterUnit (index, unit, kUnitBufferSize);

    writeEngineering (value, unit, true, buffer, size);
}

void kxFormatEngineering (KX::IKXParameterFormatContext*, int32_t, double value, char* buffer, int32_t size)
{
    writeEngineering (value, "", false, buffer, size);
}

int32_t kxParseEngineering (KX::IKXParameterFormatContext*, int32_t, const char* text, double* value)
{
    // A null argument leaves the target untouched, although the answer is still 0.
    if (text == nullptr || value == nullptr)
        return 0;

    // Text that starts with no number gives 0.0, which no suffix changes.
    double result = std::atof (text);

    // Counting down from the length to 1 keeps the unsigned index from wrapping on empty text. In
    // "5 kHz", 'z' and 'H' are skipped and 'k' makes 5000.
    for (size_t i = std::strlen (text); i > 0; --i)
    {
        switch (text[i - 1])
        {
            case 'K':
            case 'k': result *= 1000.0; break;
            case 'M': result *= 1000000.0; break;
            case 'm': result /= 1000.0; break;
            case 'u': result /= 1000000.0; break;
            default: break;
        }
    }

    *value = result;
    return 0;
}
