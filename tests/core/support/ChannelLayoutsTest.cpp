/*
 * Checks the channel layout table for consistency, then pins single counts, speaker names and the
 * framework version. A layout index leads to a row of 17 speaker roles and to a channel count, and
 * the two must agree.
 */
#include "core/support/KXChannelLayouts.h"
#include "core/support/KXVersion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST (ChannelLayouts, EveryCountAgreesWithItsRoles)
{
    for (int32_t layout = 0; layout < kNumChannelLayouts; ++layout)
    {
        const auto* order = getLayoutChannelOrder (static_cast<uint32_t> (layout));
        // Has to stop the test on null, because the row is dereferenced below.
        ASSERT_NE (order, nullptr) << layout;
        const int32_t count = getLayoutChannelCount (layout);
        std::set<int32_t> seen;
        // Walks the whole row: slots below the count hold distinct valid roles, the rest hold -1.
        // A stereo row is thus two roles followed by fifteen times -1.
        for (int32_t i = 0; i < 17; ++i)
        {
            const int32_t role = (*order)[static_cast<size_t> (i)];
            if (i < count)
            {
                EXPECT_GE (role, 0) << "layout " << layout << " channel " << i;
                EXPECT_LT (role, kNumSpeakerRoles);
                EXPECT_TRUE (seen.insert (role).second) << "layout " << layout << " repeats role " << role;
            }
            else
            {
                EXPECT_EQ (role, -1) << "layout " << layout << " channel " << i;
            }
        }
        EXPECT_EQ ((*order)[0], 0) << "every layout starts with Mono/Left";
    }
}

TEST (ChannelLayouts, EdgesAndNames)
{
    // A negative index counts as one channel, whereas the order lookup below answers an index past
    // the table with null, so its callers must check.
    EXPECT_EQ (getLayoutChannelCount (-1), 1);
    EXPECT_EQ (getLayoutChannelCount (0), 1);
    EXPECT_EQ (getLayoutChannelCount (1), 2);
    EXPECT_EQ (getLayoutChannelCount (26), 17);
    EXPECT_EQ (getLayoutChannelCount (25), 15); // its fifteen roles, not the sixteen once listed
    for (int32_t layout = 0; layout < kNumChannelLayouts; ++layout)
        if (layout != 26)
            EXPECT_LT (getLayoutChannelCount (layout), 17) << layout;

    EXPECT_EQ (getLayoutChannelOrder (31), nullptr);
    // Roles are not channel numbers: the second stereo channel has role 2, which is Right.
    EXPECT_EQ ((*getLayoutChannelOrder (1))[1], 2);
    EXPECT_STREQ (getSpeakerName ((*getLayoutChannelOrder (1))[1]), "Right");

    const std::pair<int32_t, const char*> names[] = {
        { 0, "Mono/Left" }, { 7, "LFE" }, { 8, "Rear Center" }, { 19, "Right Middle Overhead" },
        { 22, "SC" }, { 25, "Cntl" }, { 27, "Physical Output" },
    };
    for (const auto& [role, name] : names)
        EXPECT_STREQ (getSpeakerName (role), name) << role;
}

TEST (FrameworkVersion, TextAndBuild)
{
    EXPECT_EQ (getFrameworkVersionString(), "4.0.69.233");
    EXPECT_EQ (getFrameworkBuildNumber(), 233u);
    const std::string v = getFrameworkVersionString();
    EXPECT_EQ (std::to_string (getFrameworkBuildNumber()), v.substr (v.rfind ('.') + 1));
}
