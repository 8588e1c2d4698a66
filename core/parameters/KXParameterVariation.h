#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    One variation of a plug-in instance's parameter values: an offset per parameter position,
    identified in the saved state by its nickname.

    The name is kept for the owner's use only; the saved state carries the offsets, the
    nickname and the enable flag.
*/
struct KXParameterVariation
{
    std::string mName;

    /** One offset per parameter position, each in [-1, 1] when randomised. */
    std::vector<double> mVariation;

    /** The number that identifies the variation in the saved state. */
    uint32_t mVariationNickName = 0;

    bool mEnable = false;
};
