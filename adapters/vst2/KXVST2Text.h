#pragma once

#include <cstddef>
#include <string>

namespace KX
{
/** Parameter names of a VST2 host have room for 7 characters and the terminator. */
inline constexpr size_t kVST2ParameterNameLimit = 7;

/**
    Shortens a parameter name to at most limit characters the way the VST2 adapter shows it: a
    name that is too long first has its first "Compressor" turned into "Cmp" (only names of at
    least 10 characters), then loses blanks, then lower-case vowels (a, e, i, o, u), each time
    scanning from the end towards the start and stopping as soon as it fits, and is finally cut
    to the limit. A name that fits is returned unchanged.
*/
std::string shortenParameterName (std::string text, size_t limit = kVST2ParameterNameLimit);

/**
    Copies source into a host's buffer of size bytes (terminator included): at most size - 1
    bytes of source, always terminated. Nothing happens for a null destination or size 0; a null
    source gives an empty text.
*/
void copyVST2Text (char* destination, const char* source, size_t size);
} // namespace KX
