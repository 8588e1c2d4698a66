#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace KXTest
{
/** The largest difference between two renders, sample by sample; renders of different lengths
    are far apart (1e9). */
inline double largestSampleDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 1.0e9;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, double (std::fabs (a[i] - b[i])));
    return worst;
}
} // namespace KXTest
