// The hand-over of host values: latest value wins, pending values are applied earliest first,
// and a value set while the parameter side works is never lost.
#include "adapters/vst2/KXVST2HostValues.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Applied = std::vector<std::pair<int32_t, float>>;

/** Takes what is pending, recording it and publishing value * 10 for it. */
Applied take (KXVST2HostValues& values)
{
    Applied applied;
    values.takePending ([&] (int32_t index, float value) { applied.emplace_back (index, value); },
                        [] (int32_t index) { return float (index) * 10.0f; });
    return applied;
}
} // namespace

TEST (KXVST2HostValues, PendingValuesAreTakenEarliestSetFirst)
{
    KXVST2HostValues values;
    values.resize (4);
    EXPECT_FALSE (values.hasPending());
    EXPECT_EQ (values.get (2), 0.0f);

    EXPECT_TRUE (values.set (2, 0.5f));
    EXPECT_TRUE (values.set (0, 0.25f));
    EXPECT_TRUE (values.set (3, 0.75f));
    EXPECT_TRUE (values.set (2, 0.125f)); // set again: now the latest, and its latest value
    EXPECT_TRUE (values.hasPending());
    EXPECT_EQ (values.get (2), 0.125f);

    EXPECT_EQ (take (values), (Applied { { 0, 0.25f }, { 3, 0.75f }, { 2, 0.125f } }));
    EXPECT_FALSE (values.hasPending());
    EXPECT_EQ (values.get (2), 20.0f) << "what the parameter side made of it";
    EXPECT_TRUE (take (values).empty());
}

TEST (KXVST2HostValues, PublishingNeverHidesAPendingValue)
{
    KXVST2HostValues values;
    values.resize (2);
    values.publish (0, 0.5f);
    EXPECT_EQ (values.get (0), 0.5f);

    values.set (1, 0.25f);
    values.publish (1, 0.75f);
    EXPECT_EQ (values.get (1), 0.25f);
    EXPECT_EQ (take (values), (Applied { { 1, 0.25f } }));
}

TEST (KXVST2HostValues, AValueSetWhileItsPredecessorIsAppliedStaysPending)
{
    KXVST2HostValues values;
    values.resize (1);
    values.set (0, 0.25f);
    Applied applied;
    values.takePending (
        [&] (int32_t index, float value) {
            applied.emplace_back (index, value);
            if (applied.size() == 1)
                values.set (0, 0.5f); // the host, between read and clear
        },
        [] (int32_t) { return 1.0f; });
    EXPECT_EQ (applied, (Applied { { 0, 0.25f } }));
    EXPECT_TRUE (values.hasPending());
    EXPECT_EQ (values.get (0), 0.5f);
    EXPECT_EQ (take (values), (Applied { { 0, 0.5f } }));
}

TEST (KXVST2HostValues, IndicesOutsideAreRefused)
{
    KXVST2HostValues values;
    values.resize (3);
    for (const int32_t index : { -1, 3, 1000 })
    {
        EXPECT_FALSE (values.set (index, 0.5f)) << index;
        EXPECT_EQ (values.get (index), 0.0f) << index;
    }
    EXPECT_FALSE (values.hasPending());

    KXVST2HostValues none;
    EXPECT_FALSE (none.set (0, 1.0f));
    EXPECT_EQ (none.size(), 0);
}
