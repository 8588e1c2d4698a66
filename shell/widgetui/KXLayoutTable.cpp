/*
 * Prints the placed controls as rows of a C++ table, each id as its four characters, between a
 * fixed opening and closing line.
 */
#include "shell/widgetui/KXLayoutTable.h"

#include <cstdio>

std::string formatLayoutTable (const std::vector<KXLayoutTableRow>& rows)
{
    std::string out = "static const\nVNQControlAreaDescriptor = control_areas[] = {\n";
    for (const auto& r : rows)
    {
        // Four 11-character numbers still make only 65 characters, so no row is cut.
        char line[96];
        std::snprintf (line, sizeof (line), "\t{'%c%c%c%c', {%4d, %4d, %4d, %4d}},\n", (char) (r.id >> 24), (char) (r.id >> 16),
                       (char) (r.id >> 8), (char) r.id, r.top, r.left, r.width, r.height);
        out += line;
    }
    return out + "};\n";
}
