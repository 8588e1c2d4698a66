#pragma once

#include <cstddef>
#include <cstdint>

/**
    Files compiled into the plug-in itself, found by name: the frames of the small bitmap knob
    (KXKnobWidget), "_01_png" .. "_53_png" at 64 x 64 and "_01_png2" .. "_53_png2" at 32 x 32.

    The table is drawn by the artwork tool at build time and compiled into the library
    kx_embedded_resources, which every program that uses these files links.
*/

/** One embedded file. */
struct KXNamedResource
{
    const char* name;
    uint32_t hash; // hashResourceName (name)
    const unsigned char* data;
    int size;
};

/** The embedded table, sorted by hash (defined by the generated source). */
extern const KXNamedResource kKXNamedResources[];
extern const size_t kKXNumNamedResources;

/** The 32-bit hash of a name: h = h x 31 + c over its bytes, each taken as a signed char.
    Inline, so that the artwork tool hashes without linking the table it writes. */
constexpr uint32_t hashResourceName (const char* name)
{
    uint32_t hash = 0;
    for (const char* c = name; *c != 0; ++c)
        hash = hash * 31u + (uint32_t) (int) (signed char) *c;
    return hash;
}

/** The bytes of the named file and their count in size; null and size 0 when the name is
    unknown, null or empty. Both the hash and the name itself must match, so two names with one
    hash can never hand out each other's data. */
const void* getNamedResource (const char* name, int& size);
