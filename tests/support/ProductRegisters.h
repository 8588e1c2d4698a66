#pragma once

#include "core/model/IQRAPlugIn.h"
#include "support/ProductParameters.h"

/** The A/B registers as a user fills them by clicks: A holds Drive -24 dB and Comp 0, B holds
    Drive +24 dB and Comp 20 dB; then A is recalled, so that the values are A's and a blend
    moves Drive over its whole range and Comp over half of its. The records these clicks queued
    for the engine are dropped: its next block runs A's. */
namespace KXTest::Product
{
inline void setUserRegisters (IQRAPlugIn& plugIn)
{
    constexpr uint32_t kCapture = 2;
    constexpr uint32_t kRecall = 1;
    plugIn.setParameterValue (kDriveIndex, -24.0, false);
    plugIn.setParameterValue (kCompIndex, 0.0, false);
    plugIn.selectSnapshot (0, kCapture);
    // No register active, so that B's values do not go into A as well.
    plugIn.selectSnapshot (-1, 0);
    plugIn.setParameterValue (kDriveIndex, 24.0, false);
    plugIn.setParameterValue (kCompIndex, 20.0, false);
    plugIn.selectSnapshot (1, kCapture);
    plugIn.selectSnapshot (0, kRecall);
    plugIn.resetProcessing();
}
} // namespace KXTest::Product
