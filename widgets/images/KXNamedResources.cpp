/*
 * Finds an embedded file by name: a binary search over the hash-sorted table narrows it to the
 * entries that share the name's hash, and a string comparison picks the right one among them.
 */
#include "widgets/images/KXNamedResources.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

const void* getNamedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    const uint32_t hash = hashResourceName (name);
    const auto* first = kKXNamedResources;
    const auto* last = kKXNamedResources + kKXNumNamedResources;
    const auto range = std::equal_range (first, last, hash, [] (const auto& a, const auto& b) {
        // equal_range passes the hash on either side, so the first argument's type tells which
        // operand is the table entry.
        if constexpr (std::is_same_v<std::decay_t<decltype (a)>, uint32_t>)
            return a < b.hash;
        else
            return a.hash < b;
    });

    for (auto* entry = range.first; entry != range.second; ++entry)
        if (std::strcmp (entry->name, name) == 0)
        {
            size = entry->size;
            return entry->data;
        }
    return nullptr;
}
