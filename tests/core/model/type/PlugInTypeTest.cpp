/*
 * Checks what a plug-in type tells about itself: names, identity strings, channel layouts, small
 * tables and parameter descriptions, and how it keeps the list of its instances. Many tests use a
 * TypeRig, which holds a group with a mono and a stereo type, and change fields of a type before
 * asking it; others build a bare QRAPlugInType to see the defaults of the base. Questions outside
 * a table or layout are expected to give a neutral answer, such as zero, null, an empty name or a
 * "not found" value. Registering and starting instances is judged by status numbers and by the
 * captured log.
 */
#include "tests/core/model/LogCapture.h"
#include "tests/core/model/type/TestProductType.h"

#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/parameters/IKXParameterValues.h"

#include "core/support/KXChannelLayouts.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KXTest;

namespace
{

// Builds the expected text for a padded name. std::string compares zero bytes like any others, so
// a missing or extra padding byte fails the check. A text longer than the length would be cut.
std::string withNuls (std::string text, size_t length)
{
    text.resize (length, '\0');
    return text;
}
} // namespace

TEST (PlugInType, NamesAreCutOrPaddedToTheAskedLength)
{
    TypeRig rig;
    auto& type = rig.mono;

    // Zero or a negative length asks for the whole name without padding.
    EXPECT_EQ (type.getName (0), "AB Test Box");
    EXPECT_EQ (type.getName (-3), "AB Test Box");
    EXPECT_EQ (type.getName (9), withNuls ("TestBox", 9)); // nine bytes asks for the short form
    // Other lengths cut or pad the full name: 4 keeps "AB T", while 20 keeps all 11 characters and
    // adds 9 zero bytes.
    EXPECT_EQ (type.getName (4), "AB T");
    EXPECT_EQ (type.getName (20), withNuls ("AB Test Box", 20));
    EXPECT_EQ (type.getName (20).size(), 20u);
    EXPECT_EQ (type.getShortName (3), "Tes");
    EXPECT_EQ (type.getFullName (0), "AB Test Box (m/m)");
    EXPECT_EQ (type.getDescription (0), "Undefined Plugin Description");

    // Empty alternates fall back along the chain short <- name, alt2 <- alt1 <- name (length).
    EXPECT_EQ (type.getAlternateName1 (0), "AB Test Box");
    // The asked length goes along with the fallback, so nine bytes reach the short form here too:
    // "TestBox" and two zeros.
    EXPECT_EQ (type.getAlternateName1 (9), withNuls ("TestBox", 9));
    EXPECT_EQ (type.getAlternateName2 (4), "AB T");
    // Filled one after the other to see each link of the chain: alternate 2 first answers
    // alternate 1's text, then its own once it has one.
    type.mAlternateName1 = "Box Presets";
    EXPECT_EQ (type.getAlternateName2 (0), "Box Presets");
    type.mAlternateName2 = "TestBoxPkg";
    EXPECT_EQ (type.getAlternateName2 (12), withNuls ("TestBoxPkg", 12));

    // With the short name gone the chain ends at the name. The full name does the same below, cut
    // to two characters.
    type.mShortName.clear();
    EXPECT_EQ (type.getShortName (0), "AB Test Box");
    type.mFullName.clear();
    EXPECT_EQ (type.getFullName (2), "AB");
}

TEST (PlugInType, BaseDefaultsAndIdentityStrings)
{
    TypeRig rig;
    // A base type without a product of its own. It has a group but no environment, and its names
    // come from the built-in "Undefined" texts.
    QRAPlugInType base (&rig.group, nullptr, KXFourCC ("ZKD1"));

    EXPECT_EQ (base.getName (0), "Undefined Plugin");
    EXPECT_EQ (base.getFullName (0), "Undefined Plugin");
    EXPECT_EQ (base.getDescription (0), "Undefined Plugin Description");
    EXPECT_EQ (base.getProductGroup(), "+DSP");
    EXPECT_EQ (base.getProductSubgroup(), "+DSP");
    EXPECT_EQ (base.getProductName(), "Undefined Plugin");
    EXPECT_EQ (base.getProductCode(), "ZKD1");
    EXPECT_EQ (base.getTypeCodeText(), "ZKD1");
    // Without a list of its own a type answers its product name as the only alias. The list set on
    // mono further down replaces that answer.
    EXPECT_EQ (base.getAliases(), (std::vector<std::string> { "Undefined Plugin" }));
    EXPECT_EQ (base.getVersionString(), "4.0.69.233");
    EXPECT_EQ (base.getBuildNumber(), 233);
    EXPECT_STREQ (base.getUIName(), "n/a");
    EXPECT_EQ (base.getCustomUICount(), 0);
    EXPECT_EQ (base.getOptionByteE(), 1);
    EXPECT_EQ (base.getOptionByteB(), 0);
    EXPECT_EQ (base.getTypeIndex(), -1);
    EXPECT_EQ (base.getInputLayout(), -1);
    EXPECT_EQ (base.getManufacturerName(), "Vorlund");
    EXPECT_EQ (base.getEffectiveManufacturerCode(), base.getManufacturerCode());
    EXPECT_EQ (base.getEffectiveTypeCode(), KXFourCC ("ZKD1"));
    // The base creates neither instances nor parameter values. Callers get null, not an exception.
    EXPECT_EQ (base.createPlugIn(), nullptr);
    EXPECT_EQ (base.createParameterValues(), nullptr);
    EXPECT_EQ (base.getParameterCount(), 0);
    EXPECT_EQ (base.createPlugInUI (0, nullptr), nullptr); // no environment

    // The rig's types keep indexes 0 and 1 even though base was built later on the same group.
    EXPECT_EQ (rig.mono.getGroupTypeIndex(), 0);
    EXPECT_EQ (rig.stereo.getGroupTypeIndex(), 1);
    EXPECT_EQ (rig.stereo.getProductName(), "Test Box");
    EXPECT_EQ (rig.stereo.getProductCode(), "TBOX");

    rig.mono.mAliases = { "Old Box", "Older Box" };
    EXPECT_EQ (rig.mono.getAliases(), (std::vector<std::string> { "Old Box", "Older Box" }));

    // A zero byte ends the code's text.
    QRAPlugInType shortCode (nullptr, nullptr, 0x41420043u);
    // The code's bytes are A, B, zero and C, so the C after the zero is lost from the text.
    EXPECT_EQ (shortCode.getTypeCodeText(), "AB");
}

TEST (PlugInType, IOConfigurationsFollowTheLayoutTables)
{
    // The index is the configuration and the value its layout. Configuration 0 has no layout,
    // hence the -1.
    const int32_t expectedLayouts[QRAPlugInType::kNumIOConfigurations] = { -1, 0, 1, 2, 3, 5, 6, 10, 11, 27, 13, 28, 14, 29, 17, 30, 23 };

    for (int32_t configuration = 0; configuration < QRAPlugInType::kNumIOConfigurations; ++configuration)
    {
        // Adds the configuration number to each failure message, as the same checks run for all of
        // them.
        SCOPED_TRACE (configuration);
        // A new type for each round, so that nothing set by the previous configuration can make a
        // check pass.
        QRAPlugInType type (nullptr, nullptr, KXFourCC ("IOCF"));
        type.setIOConfiguration (configuration, false);

        const int32_t layout = expectedLayouts[configuration];
        EXPECT_EQ (QRAPlugInType::getIOConfigurationLayout (configuration), layout);
        EXPECT_EQ (type.getInputLayout(), layout);
        EXPECT_EQ (type.getOutputLayout(), layout);
        EXPECT_EQ (type.getExtraLayout(), -1);

        const int32_t count = getLayoutChannelCount (layout);
        // Must hold before the channels are walked, because the loop below trusts this count for
        // both inputs and outputs.
        ASSERT_EQ (type.getInputChannelCount(), count);
        ASSERT_EQ (type.getOutputChannelCount(), count);
        EXPECT_FALSE (type.hasSideInput());

        // Layout -1 has no channel order to look up, and the unsigned conversion would turn it
        // into a huge index. Role 0 is expected for its channels.
        const auto* order = layout >= 0 ? getLayoutChannelOrder (uint32_t (layout)) : nullptr;
        for (int32_t channel = 0; channel < count; ++channel)
        {
            const uint32_t role = order != nullptr ? uint32_t ((*order)[size_t (channel)]) : 0u;
            EXPECT_EQ (type.getInputChannelRole (channel), role);
            EXPECT_EQ (type.getOutputChannelRole (channel), role);
            EXPECT_STREQ (type.getOutputChannelName (channel), getSpeakerName (int32_t (role)));
        }
    }
}

// Configuration 2 is layout 1, with two channels of roles 0 and 2. The side input is appended
// behind them as input 2 and does not count as an output, which makes 3 inputs and 2 outputs.
TEST (PlugInType, SideInputAddsTheSideChainChannel)
{
    QRAPlugInType type (nullptr, nullptr, KXFourCC ("SIDE"));
    type.setIOConfiguration (2, true);

    EXPECT_TRUE (type.hasSideInput());
    ASSERT_EQ (type.getInputChannelCount(), 3);
    EXPECT_EQ (type.getOutputChannelCount(), 2);
    EXPECT_EQ (type.getInputChannelRole (0), 0u);
    EXPECT_EQ (type.getInputChannelRole (1), 2u);
    EXPECT_EQ (type.getInputChannelRole (2), 22u);
    EXPECT_STREQ (type.getInputChannelName (2), "SC");

    // Outside the layout: no role and no name; an unknown configuration changes nothing.
    EXPECT_EQ (type.getInputChannelRole (3), QRAPlugInType::kNoChannelRole);
    EXPECT_EQ (type.getOutputChannelRole (-1), QRAPlugInType::kNoChannelRole);
    // Channel 2 exists as an input but not as an output, so the two sides are checked separately.
    EXPECT_STREQ (type.getOutputChannelName (2), "");
    // 17 and -1 lie just past either end of the known configurations. The counts and the layout
    // below are still those of configuration 2.
    type.setIOConfiguration (17, false);
    type.setIOConfiguration (-1, false);
    EXPECT_EQ (type.getInputChannelCount(), 3);
    EXPECT_EQ (type.getInputLayout(), 1);
}

TEST (PlugInType, SupportedChannelCounts)
{
    TypeRig rig;
    auto& stereo = rig.stereo;

    struct Case
    {
        bool subset;
        int32_t inputs, outputs;
        bool supported;
    };
    // The type itself is 2x2. Without the subset option only that exact pair passes. With it
    // smaller pairs pass, down to 0x0, but one channel too many on either side is refused.
    const Case cases[] = {
        { false, 2, 2, true }, { false, 1, 1, false }, { false, 2, 1, false }, { true, 1, 1, true },
        { true, 2, 2, true },  { true, 3, 2, false },  { true, 2, 3, false },  { true, 0, 0, true },
    };

    for (const auto& c : cases)
    {
        // Set in each round because all cases share one type, and the flag of the case before
        // would otherwise remain.
        stereo.mAllowsSubsetChannelCounts = c.subset;
        EXPECT_EQ (stereo.supportsChannelCounts (c.inputs, c.outputs), c.supported)
            << c.subset << " " << c.inputs << "x" << c.outputs;
    }
}

TEST (PlugInType, TablesAnswerZeroOutsideThemselves)
{
    TypeRig rig;
    auto& type = rig.mono;

    // Entries are counted from 1: 1 gives the first pair and 2 the second, while 0 and 3 are
    // outside and give zeros.
    type.mValueTags = { { 0.5, 7u }, { 2.0, 9u } };
    EXPECT_EQ (type.getValueTagEntry (1), std::make_pair (0.5, 7u));
    EXPECT_EQ (type.getValueTagEntry (2), std::make_pair (2.0, 9u));
    EXPECT_EQ (type.getValueTagEntry (0), std::make_pair (0.0, 0u));
    EXPECT_EQ (type.getValueTagEntry (3), std::make_pair (0.0, 0u));

    // The word table is shorter than the architecture count: missing entries read as absent.
    type.mArchitectureWords1 = { 1, 2, 3 };
    type.mArchitectureFlags = std::vector<uint8_t> (15, 1);
    // Unlike the value tags, these tables are counted from 0: index 2 is the last of the three
    // words and index 14 the last of the fifteen flags.
    EXPECT_EQ (type.getArchitectureWord1 (2), 3u);
    EXPECT_EQ (type.getArchitectureWord1 (3), 0u);
    EXPECT_EQ (type.getArchitectureWord1 (-1), 0u);
    EXPECT_EQ (type.getArchitectureWord2 (0), 0u);
    EXPECT_TRUE (type.hasArchitectureFlag (14));
    EXPECT_FALSE (type.hasArchitectureFlag (15));

    std::vector<uint8_t> block { 1, 2, 3 };
    type.setDataBlockA (block);
    // Hands the type its own block. The contents have to survive even when source and target are
    // the same data.
    type.setDataBlockA (type.getDataBlockA());
    EXPECT_EQ (type.getDataBlockA(), block);
    EXPECT_TRUE (type.getDataBlockB().empty());
}

TEST (PlugInType, InstancesAreListedInTheGroupAndLeaveOnce)
{
    TypeRig rig;

    // The test owns the instance and the type only lists it: unregistering takes it off the list
    // without deleting it.
    std::unique_ptr<IQRAPlugIn> instance (rig.mono.createPlugInInstance());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (rig.mono.getPlugIns(), (std::vector<IQRAPlugIn*> { instance.get() }));
    EXPECT_EQ (rig.mono.getPlugIn (0), instance.get());
    EXPECT_TRUE (rig.stereo.getPlugIns().empty());

    // The status is 2 when the instance is not in this type's list and 0 when it was removed. The
    // stereo type therefore answers 2 although mono still lists it, and mono answers 2 the second
    // time.
    EXPECT_EQ (rig.stereo.unregisterPlugIn (instance.get()), 2);
    EXPECT_EQ (rig.mono.unregisterPlugIn (instance.get()), 0);
    EXPECT_EQ (rig.mono.unregisterPlugIn (instance.get()), 2);
    EXPECT_TRUE (rig.mono.getPlugIns().empty());
}

TEST (PlugInType, InstantiateRefusesForeignInstancesAndLogsHostErrors)
{
    LogCapture log;
    TypeRig rig;

    std::unique_ptr<IQRAPlugIn> listed (rig.mono.createPlugInInstance());
    TestInstance foreign;

    // Null, an instance never registered and one that belongs to the other type all get 2. They
    // are turned away without a log line, unlike the host errors below.
    EXPECT_EQ (rig.mono.instantiate (nullptr, nullptr), 2);
    EXPECT_EQ (rig.mono.instantiate (&foreign, nullptr), 2);
    EXPECT_EQ (rig.stereo.instantiate (listed.get(), nullptr), 2);
    EXPECT_EQ (log.take(), "");

    // A listed instance gets past that check, and the missing host then gives 6, which is logged.
    EXPECT_EQ (rig.mono.instantiate (listed.get(), nullptr), 6);
    char expected[128];
    // The log line names the type by its address, so the expected text has to be built at run time
    // with the same %p format.
    std::snprintf (expected, sizeof (expected), "QPIT[%p]: Error: 6 [No host available] while instantiating plug.\n", static_cast<void*> (&rig.mono));
    EXPECT_NE (log.take().find (expected), std::string::npos);

    // The native host has no slots: its status is answered and logged; "no device" is not.
    struct ScriptedHost : KXShellPlugInProcessingHost
    {
        ScriptedHost() : KXShellPlugInProcessingHost (nullptr) {}
        int32_t instantiatePlugIn (IQRAPlugIn* plugIn) override
        {
            // A status other than 0 is answered as it is; 0 hands over to the real host code. One
            // object thus serves both the slot failure and the "no device" case.
            return status != 0 ? status : KXShellPlugInProcessingHost::instantiatePlugIn (plugIn);
        }
        int32_t status = 0;
    } host;

    EXPECT_EQ (rig.mono.instantiate (listed.get(), &host), 7);
    std::snprintf (expected, sizeof (expected), "QPIT[%p]: Error: 7 [%s] while instantiating plug.\n", static_cast<void*> (&rig.mono), getErrorText (7));
    EXPECT_NE (log.take().find (expected), std::string::npos);

    host.status = -2003;
    EXPECT_EQ (rig.mono.instantiate (listed.get(), &host), -2003);
    EXPECT_EQ (log.take(), "");

    // Taken off the list while the instance still exists. listed deletes it at the end of the
    // test, before the rig goes.
    rig.mono.unregisterPlugIn (listed.get());
}

TEST (PlugInType, ParameterDescriptionForwardsToTheSetWithTheTypeAsContext)
{
    TypeRig rig;
    auto& type = rig.mono;

    // The type holds no count of its own here: it has to agree with its parameter set.
    EXPECT_EQ (type.getParameterCount(), type.getParameterSet()->getNumParameters());
    EXPECT_EQ (type.findParameterIndex (kLevelId), 1u);
    EXPECT_EQ (type.getParameterDefault (0), 1000.0);

    char text[32] = "untouched";
    type.formatParameterValue (0, 440.0, text, sizeof (text));
    EXPECT_STREQ (text, "440.0 Hz");

    std::unique_ptr<KX::IKXParameterValues> values (type.createParameterValues());
    EXPECT_EQ (values, nullptr); // the base set makes none
}

TEST (PlugInType, BuiltInDescriptionWithoutSet)
{
    // clang-format off
    static const KXParameterDescriptor rows[] = {
        { "Zeta",  nullptr, "dB", formatWithContextUnit, nullptr, 0.0, 1.0, 0.5, kKXTaperLinear, 0.01, 1.0, KXFourCC ("zeta"), 0, 0, 0, true, 0, nullptr, 0.0, false },
        { "Alpha", nullptr, "%",  nullptr,               nullptr, 0.0, 2.0, 1.0, kKXTaperLinear, 0.01, 1.0, KXFourCC ("alph"), 0, 0, 0, true, 0, nullptr, 0.0, false },
        { "Mid",   nullptr, "",   nullptr,               nullptr, 0.0, 3.0, 2.0, kKXTaperLinear, 0.01, 1.0, KXFourCC ("midd"), 0, 0, 0, true, 0, nullptr, 0.0, false },
    };
    // clang-format on
    static const KXParameterSetAuxEntry aux[] = { { "Meter B", KXFourCC ("mtrB"), {} }, { "Meter A", KXFourCC ("mtrA"), {} } };

    // The descriptor getter is expected to give back the very same rows pointer, so the type
    // refers to the caller's table rather than a copy. The tables therefore have to outlive the
    // type, which static storage ensures.
    BuiltInDescriptionType type (rows, 3, aux, 2);

    EXPECT_EQ (type.getParameterCount(), 3);
    EXPECT_EQ (type.getBuiltInParameterDescriptors(), rows);
    // The rows are not in alphabetical order, so a lookup that answered a position in a sorted
    // list would fail: "zeta" sorts last but must give 0.
    EXPECT_EQ (type.findParameterIndex (KXFourCC ("zeta")), 0u);
    EXPECT_EQ (type.findParameterIndex (KXFourCC ("alph")), 1u);
    EXPECT_EQ (type.findParameterIndex (KXFourCC ("midd")), 2u);
    // All bits set means "not found", both for lookups by id and for the id of an index past the
    // end. A missing aux entry is answered with null.
    EXPECT_EQ (type.findParameterIndex (KXFourCC ("none")), 0xFFFFFFFFu);
    EXPECT_EQ (type.findAuxEntryIndex (KXFourCC ("mtrA")), 1u);
    EXPECT_EQ (type.findAuxEntryIndex (KXFourCC ("mtrC")), 0xFFFFFFFFu);
    EXPECT_EQ (type.getAuxEntryId (0), KXFourCC ("mtrB"));
    EXPECT_EQ (type.getAuxEntry (2), nullptr);
    EXPECT_EQ (type.getParameterId (3), 0xFFFFFFFFu);
    EXPECT_FALSE (type.isFourthOption());

    char text[32] = "untouched";
    type.formatParameterValue (1, 1.5, text, sizeof (text)); // no formatter: buffer unchanged
    EXPECT_STREQ (text, "untouched");
    type.formatParameterValueWithUnit (0, 0.25, text, sizeof (text));
    // Row 0 does have a formatter, but this call still leaves the buffer as it was. Only
    // formatParameterValue below writes to it.
    EXPECT_STREQ (text, "untouched");
    type.formatParameterValue (0, 0.25, text, sizeof (text));
    // 0.25 lies exactly between 0.2 and 0.3, and with one decimal it rounds to the even digit. The
    // unit comes from the row.
    EXPECT_STREQ (text, "0.2 dB");

    // The size counts the terminator, so 4 bytes leave room for three letters.
    type.copyParameterName (1, text, 4);
    EXPECT_STREQ (text, "Alp");
    // The second field of this row is null, and the plain name is given as the full name.
    type.copyParameterFullName (2, text, sizeof (text));
    EXPECT_STREQ (text, "Mid");
}
