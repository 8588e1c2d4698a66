#pragma once

#include <cstdint>
#include <string>

/**
    An auxiliary entry of a parameter set: a named, id-tagged record that is not a parameter
    (for example a meter source the instance polls).
*/
struct KXParameterSetAuxEntry
{
    std::string name;
    uint32_t id = 0;
    uint32_t words[4] = {};
};
