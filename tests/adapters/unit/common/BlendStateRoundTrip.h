#pragma once

#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace KXTest
{
/** What a test host does with one format's effect: set and read a parameter's normalised value
    by row, save the state as the host keeps it, and hand it back. */
struct HostStateAccess
{
    std::function<void (int32_t index, double normalized)> set;
    std::function<double (int32_t index)> read;
    std::function<std::vector<uint8_t>()> save;
    std::function<bool (const std::vector<uint8_t>&)> restore;
};

/** A host saves a state holding an "AB Blend" value, moves the blend and Comp, and restores: it
    must read back the blend value it saved, and the values it saved, with no blend applied on
    the way. A and B differ in Drive, and before the save a knob turned in the editor moved
    Drive off the blend and left the blended state, so a blend applied on restore shows in
    Drive. A preset load afterwards leaves the blend as the host restored it. */
inline void checkHostReadsBackTheSavedBlend (IQRAPlugIn& plugIn, const HostStateAccess& host)
{
    using Product::kBlendId;
    using Product::kBlendIndex;
    using Product::kCompIndex;
    using Product::kDriveIndex;

    host.set (kDriveIndex, 0.2);
    plugIn.selectSnapshot (0, 1);
    plugIn.selectSnapshot (1, 1);
    host.set (kDriveIndex, 0.8);
    host.set (kBlendIndex, 0.25);
    ASSERT_NEAR (host.read (kDriveIndex), 0.35, 1e-6) << "the blend moves Drive";
    plugIn.beginParameterGesture (kDriveIndex);
    host.set (kDriveIndex, 0.6);
    plugIn.endParameterGesture (kDriveIndex);
    ASSERT_EQ (plugIn.getActiveSnapshot(), -1);
    host.set (kCompIndex, 0.3);

    const double savedBlend = host.read (kBlendIndex);
    const double savedDrive = host.read (kDriveIndex);
    const double savedComp = host.read (kCompIndex);
    const auto state = host.save();

    host.set (kBlendIndex, 0.75);
    host.set (kCompIndex, 0.9);
    ASSERT_NE (host.read (kDriveIndex), savedDrive);

    ASSERT_TRUE (host.restore (state));
    EXPECT_EQ (host.read (kBlendIndex), savedBlend);
    EXPECT_EQ (host.read (kDriveIndex), savedDrive);
    EXPECT_EQ (host.read (kCompIndex), savedComp);

    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, true);
    preset.setValue (kBlendId, 0.9);
    ASSERT_TRUE (plugIn.loadPreset (preset, 0, nullptr));
    EXPECT_EQ (host.read (kBlendIndex), savedBlend) << "a preset load leaves the blend alone";
    EXPECT_EQ (host.read (kDriveIndex), savedDrive);
}
} // namespace KXTest
