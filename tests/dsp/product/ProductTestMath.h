#pragma once

#include <cmath>

namespace producttest
{
/** 10^(dB / 20), computed here apart from the code under test. */
inline double gainOfDb (double db)
{
    return std::pow (10.0, db / 20.0);
}
} // namespace producttest
