#pragma once

#include <cstdint>
#include <string>

/** One help or support link of a plug-in type, as the editor's link panel offers it. */
struct QRAPlugInLink
{
    std::string url;
    std::string label;
    uint32_t kind = 0;
};
