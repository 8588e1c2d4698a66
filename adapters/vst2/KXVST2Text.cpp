/*
 * Fits text into the small fixed buffers of a VST2 host. Names are shortened in steps, each of
 * which runs only while the text is still too long, and the copy bounds whatever it is given.
 */
#include "adapters/vst2/KXVST2Text.h"

#include <cstring>

namespace KX
{
namespace
{
/** Removes characters for which drop() holds, from the end towards the start, while the text is
    longer than limit. */
template <typename Predicate>
void dropFromEnd (std::string& text, size_t limit, Predicate drop)
{
    // Erasing at i - 1 moves only characters already visited, so the walk down stays valid.
    for (size_t i = text.size(); i > 0 && text.size() > limit; --i)
        if (drop (text[i - 1]))
            text.erase (i - 1, 1);
}
} // namespace

// "Output Gain" loses its blank, then i, a and the second u, and ends as "OutptGn"; "Compressor
// Mix" fits at once as "Cmp Mix".
std::string shortenParameterName (std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;

    if (text.size() >= 10)
        if (const auto at = text.find ("Compressor"); at != std::string::npos)
            text.replace (at, 10, "Cmp");

    dropFromEnd (text, limit, [] (char c) { return c == ' '; });
    // strchr also finds the terminator of its list, so a zero character must be ruled out
    // separately.
    dropFromEnd (text, limit, [] (char c) { return std::strchr ("aeiou", c) != nullptr && c != 0; });

    if (text.size() > limit)
        text.resize (limit);

    return text;
}

void copyVST2Text (char* destination, const char* source, size_t size)
{
    if (destination == nullptr || size == 0)
        return;

    size_t length = 0;
    if (source != nullptr)
        while (length + 1 < size && source[length] != 0)
            ++length;

    if (length > 0)
        std::memcpy (destination, source, length);
    destination[length] = 0;
}
} // namespace KX
