#pragma once

#include <cstdint>

/**
    A name group: a prefix shared by several parameters and the names of its members, used to
    build full parameter names ("<prefix> <member> <name>"). Static data, never owned.
*/
struct KXParameterNameGroup
{
    const char* prefix;
    int32_t memberCount;
    const char* const* memberNames;
};
