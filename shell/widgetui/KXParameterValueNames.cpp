/*
 * Collects the menu texts of a stepped parameter by asking the plug-in for each whole value.
 */
#include "shell/widgetui/KXParameterValueNames.h"

#include "core/model/IQRAPlugIn.h"

#include <cmath>

std::vector<std::string> getFormattedParameterValues (IQRAPlugIn& plugIn, int index)
{
    std::vector<std::string> names;
    const double maximum = plugIn.getParameterMax (index);
    if (! std::isfinite (maximum))
        return names;
    // A maximum of 3 gives the four values 0 to 3; so does 2.5.
    for (int v = 0; v < maximum + 1.0; ++v)
    {
        char buffer[128] = {};
        plugIn.formatParameterValue (index, v, buffer, (int32_t) sizeof (buffer));
        buffer[sizeof (buffer) - 1] = 0;
        names.emplace_back (buffer);
    }
    return names;
}
