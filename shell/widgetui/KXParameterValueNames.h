#pragma once

#include <string>
#include <vector>

class IQRAPlugIn;

/** The menu texts of a stepped parameter: the instance's text of each whole value v = 0, 1, 2,
    ... while v < maximum + 1 (none for a maximum that is not finite). */
std::vector<std::string> getFormattedParameterValues (IQRAPlugIn& plugIn, int index);
