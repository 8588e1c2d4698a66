#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One placed control as the layout dump prints it (design pixels). */
struct KXLayoutTableRow
{
    uint32_t id;
    int top, left, width, height;
};

/** The layout as a VNQControlAreaDescriptor table in C++, ready to paste into a panel's
    source: what the layout edit mode's dump prints to standard output. */
std::string formatLayoutTable (const std::vector<KXLayoutTableRow>& rows);
