// The tail of a type is a time: the VST3 and the VST2 effect both report it to their hosts in
// samples at the host's rate, whatever rate the instance was made at.
#include "adapters/vst2/KXVST2Globals.h"
#include "adapters/vst3/KXVST3Globals.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInType.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
/** Gives every type of a group this tail for the fixture's lifetime. */
class ScopedTypeTail
{
    // The types keep their tail to themselves; a derived class may name the member.
    struct Access : QRAPlugInType
    {
        static uint32_t QRAPlugInType::*tail() { return &Access::mTailSamples; }
    };

public:
    ScopedTypeTail (IQRAPlugInTypeGroup* group, uint32_t tail)
    {
        for (int32_t i = 0; group != nullptr && i < group->getPlugInTypeCount(); ++i)
            if (auto* type = dynamic_cast<QRAPlugInType*> (group->getPlugInType (i)))
            {
                mTypes.push_back ({ type, type->*Access::tail() });
                type->*Access::tail() = tail;
            }
    }

    ~ScopedTypeTail()
    {
        for (const auto& [type, tail] : mTypes)
            type->*Access::tail() = tail;
    }

    size_t size() const { return mTypes.size(); }

private:
    std::vector<std::pair<QRAPlugInType*, uint32_t>> mTypes;
};
} // namespace

TEST (KXTail, VST3ReportsTheTypesSecondsInSamplesAtTheHostsRate)
{
    const struct { uint32_t seconds; double rate; Steinberg::uint32 expected; } rows[] = {
        { 2, 48000.0, 96000u },
        { 3, 44100.0, 132300u },
        { 0, 96000.0, 0u },
        { 100000, 96000.0, Steinberg::Vst::kInfiniteTail }, // past 32 bits
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.seconds << " s at " << row.rate << " Hz");
        ScopedTypeTail tail (gVST3TypeGroup, row.seconds);
        ASSERT_GT (tail.size(), 0u);
        KXVst3Test::EffectHolder effect;
        effect.setup (row.rate, 512);
        effect->setActive (true);
        EXPECT_EQ (effect->getTailSamples(), row.expected);
    }
}

TEST (KXTail, VST2ReportsTheTypesSecondsInSamplesAtTheHostsRate)
{
    ScopedTypeTail tail (gVST2TypeGroup, 2);
    ASSERT_GT (tail.size(), 0u);
    KXTest::FakeHost host;
    auto effect = KXTest::makeEffect (host); // made at the SDK's default rate

    // The rate the instance was made at has no say: the host asks at its own rate.
    for (const float rate : { 48000.0f, 96000.0f, 44100.0f })
    {
        KXTest::dispatch (*effect, effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ (KXTest::dispatch (*effect, KXVST2::effGetTailSize), VstIntPtr (2.0f * rate)) << rate;
    }

    // A re-made instance (mono) reports the same.
    KXTest::Arrangement in (1), out (1);
    KXTest::dispatch (*effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (in.get()), out.get());
    KXTest::dispatch (*effect, effMainsChanged, 0, 1);
    EXPECT_EQ (KXTest::dispatch (*effect, KXVST2::effGetTailSize), VstIntPtr (88200));
}

TEST (KXTail, VST2ClampsATailPastTheIntegerRange)
{
    ScopedTypeTail tail (gVST2TypeGroup, 100000);
    KXTest::FakeHost host;
    auto effect = KXTest::makeEffect (host);
    KXTest::dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ (KXTest::dispatch (*effect, KXVST2::effGetTailSize), VstIntPtr (std::numeric_limits<VstInt32>::max()));
}
