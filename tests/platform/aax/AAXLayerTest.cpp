// The pieces of our AAX layer on their own: strings, tapers, display delegates, parameter
// objects, the controls-chunk format, the chunk record and the describe objects.
#include "platform/aax/AAX_ACF.h"
#include "platform/aax/AAX_CBinaryDisplayDelegate.h"
#include "platform/aax/AAX_CBinaryTaperDelegate.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_CCollection.h"
#include "platform/aax/AAX_CDecibelDisplayDelegateDecorator.h"
#include "platform/aax/AAX_CLinearTaperDelegate.h"
#include "platform/aax/AAX_CLogTaperDelegate.h"
#include "platform/aax/AAX_CNumberDisplayDelegate.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_CStateDisplayDelegate.h"
#include "platform/aax/AAX_CStateTaperDelegate.h"
#include "platform/aax/AAX_CUnitDisplayDelegateDecorator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// These tests build the layer's objects directly, with no effect, host or harness, and share no
// state with each other. They go from constants and strings through tapers and display delegates
// to the parameter that combines the two, then on to the stored chunk format and the objects that
// describe an effect. Besides the normal results they pin down the edges: limits, NaN, text that
// does not fit, malformed bytes, duplicates and null pointers.
TEST (AAXLayerTest, ConstantsHoldTheNumbersHostsExpect)
{
    // Each row is the constant, then its expected number. Both are widened to 64 bits so that
    // negative error codes, enums and unsigned four-character ids fit one table without changing
    // value.
    const std::pair<int64_t, int64_t> table[] = {
        { AAX_SUCCESS, 0 }, { AAX_ERROR_INVALID_PARAMETER_ID, -20001 }, { AAX_ERROR_NULL_OBJECT, -20004 },
        { AAX_ERROR_INVALID_CHUNK_INDEX, -20006 }, { AAX_ERROR_INVALID_CHUNK_ID, -20007 },
        { AAX_ERROR_UNKNOWN_CURVE_TYPE, -20009 }, { AAX_ERROR_INVALID_PARAMETER_INDEX, -20010 },
        { AAX_ProcPtrID_Create_EffectParameters, 0 }, { AAX_ProcPtrID_Create_EffectGUI, 1 },
        { AAX_ProcPtrID_Create_EffectDirectData, 5 },
        { AAX_eStemFormat_None, static_cast<int32_t> (0xFF9C0000u) }, { AAX_eStemFormat_Mono, 0x00000001 },
        { AAX_eStemFormat_Stereo, 0x00010002 }, { AAX_StemFormatChannelCount (0x0024000E), 14 },
        { AAX_StemFormatChannelCount (AAX_eStemFormat_None), 0 },
        { AAX_eParameterType_Discrete, 0 }, { AAX_eParameterType_Continuous, 1 },
        { AAX_InitAction_Adding, 0 }, { AAX_InitAction_Removing, 1 }, { AAX_InitAction_Resetting, 2 },
        { AAX_eViewContainer_Type_HWND, 3 }, { AAX_eModifiers_SecondaryButton, 16 },
        { AAX_ControlsChunkID, AAX_FourCC ("elck") }, { AAX_FourCC ("kxps"), 0x6B787073 },
        { AAX_Notification_InsertPosition, AAX_FourCC ("AXip") }, { AAX_Notification_TrackName, AAX_FourCC ("AXtn") },
        { AAX_Notification_SessionOpened, AAX_FourCC ("AXso") }, { AAX_Notification_SessionLoaded, AAX_FourCC ("AXpo") },
        { AAX_Notification_WindowSize, AAX_FourCC ("AXws") },
    };
    // Rows are counted from 0 in the failure message.
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].second, table[i].first) << "row " << i;
}

TEST (AAXLayerTest, StringParsesWholeFiniteNumbersOnly)
{
    // The value is compared only where ok is true. Spaces around a number are accepted, but other
    // text after it is not, and neither are "nan" and "inf", although they name floating-point
    // values.
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        { "1.5", true, 1.5 }, { "  -2 ", true, -2.0 }, { "1e3", true, 1000.0 },
        { "abc", false, 0 }, { "", false, 0 }, { "1.5x", false, 0 }, { "nan", false, 0 }, { "inf", false, 0 },
    };
    for (const auto& c : cases)
    {
        double value = 0.0;
        EXPECT_EQ (c.ok, AAX_CString (c.text).ToDouble (&value)) << c.text;
        if (c.ok)
            EXPECT_EQ (c.value, value) << c.text;
    }

    AAX_CString text ("v=");
    // The number is added after the existing text instead of replacing it.
    text.AppendNumber (2.345, 2);
    EXPECT_EQ ("v=2.35", text.StdString());
    text.Truncate (3);
    EXPECT_EQ ("v=2", text.StdString());
    // A negative length counts as 0 and empties the string.
    text.Truncate (-1);
    EXPECT_EQ (0u, text.Length());
}

TEST (AAXLayerTest, TapersMapBothWaysAndLimit)
{
    // On a range of 0 to 2, 0.25 maps to 0.5 and back. Inputs beyond either end are limited in
    // both directions: 1.5 gives 2, and -3 gives 0.
    const AAX_CLinearTaperDelegate<float, -1> linear (0.0f, 2.0f);
    EXPECT_FLOAT_EQ (0.5f, linear.NormalizedToReal (0.25));
    EXPECT_DOUBLE_EQ (0.25, linear.RealToNormalized (0.5f));
    EXPECT_FLOAT_EQ (2.0f, linear.NormalizedToReal (1.5));
    EXPECT_DOUBLE_EQ (0.0, linear.RealToNormalized (-3.0f));

    // With 1 as the second template argument the result is rounded to a whole number: 0.33 of 10
    // is 3.3 and comes out as 3. With -1 above, the fraction is kept.
    const AAX_CLinearTaperDelegate<float, 1> whole (0.0f, 10.0f);
    EXPECT_FLOAT_EQ (3.0f, whole.NormalizedToReal (0.33));

    const AAX_CLogTaperDelegate<float, -1> log (20.0f, 20000.0f);
    // Halfway on a logarithmic scale is the geometric mean of the ends: 20 times the square root
    // of 1000, about 632.456.
    EXPECT_NEAR (632.456, log.NormalizedToReal (0.5), 0.01);
    EXPECT_NEAR (0.5, log.RealToNormalized (632.456f), 1e-6);

    // States 2 to 6 are five values with four steps of 0.25 between them. 0.9 lies 3.6 steps up
    // and rounds to the fourth, state 6.
    const AAX_CStateTaperDelegate<int32_t> states (2, 6);
    EXPECT_EQ (4, states.NormalizedToReal (0.5));
    EXPECT_EQ (6, states.NormalizedToReal (0.9));
    EXPECT_DOUBLE_EQ (0.25, states.RealToNormalized (3));
    // With a single state the range has no width, so dividing by it must be avoided; the answer is
    // 0.
    EXPECT_DOUBLE_EQ (0.0, AAX_CStateTaperDelegate<int32_t> (1, 1).RealToNormalized (1)); // one state only
    // Neither NaN nor 1e300 can be converted to an integer directly. NaN ends at the lowest state
    // and the huge value at the highest.
    EXPECT_EQ (2, states.NormalizedToReal (std::nan ("")));
    EXPECT_EQ (6, states.NormalizedToReal (1e300));

    const AAX_CBinaryTaperDelegate<bool> binary;
    // The switch point belongs to the upper half: 0.5 itself is already true.
    EXPECT_FALSE (binary.NormalizedToReal (0.49));
    EXPECT_TRUE (binary.NormalizedToReal (0.5));
    EXPECT_DOUBLE_EQ (1.0, binary.RealToNormalized (true));

    // The caller owns the clone, so it is put into a unique_ptr at once.
    std::unique_ptr<AAX_ITaperDelegate<float>> clone (linear.Clone());
    EXPECT_FLOAT_EQ (2.0f, clone->GetMaximumValue());
}

TEST (AAXLayerTest, DisplayDelegatesFitTheirTextAndParseItBack)
{
    const AAX_CNumberDisplayDelegate<float, 2, 0> number;
    struct Case { float value; int32_t maxChars; const char* text; };
    // As the room shrinks, decimals go first, with rounding: seven characters hold "1234.57", six
    // hold "1234.6" and four hold "1235". With three even the whole part does not fit, so its
    // digits are cut and the text no longer gives the value, yet the call still returns true. A
    // minus sign takes up room as well.
    const Case cases[] = { { 1234.567f, 32, "1234.57" }, { 1234.567f, 6, "1234.6" }, { 1234.567f, 4, "1235" },
                           { 1234.567f, 3, "123" }, { -0.5f, 5, "-0.50" } };
    for (const auto& c : cases)
    {
        AAX_CString text;
        EXPECT_TRUE (number.ValueToString (c.value, c.maxChars, &text));
        EXPECT_EQ (c.text, text.StdString()) << c.value << " in " << c.maxChars;
    }

    int32_t whole = 0;
    // A number too large for the type is limited to the type's maximum and still counts as parsed;
    // a fraction is rounded, not cut off, so 2.6 gives 3.
    EXPECT_TRUE ((AAX_CNumberDisplayDelegate<int32_t, 0, 0>().StringToValue (AAX_CString ("1e30"), &whole)));
    EXPECT_EQ (std::numeric_limits<int32_t>::max(), whole);
    EXPECT_TRUE ((AAX_CNumberDisplayDelegate<int32_t, 0, 0>().StringToValue (AAX_CString ("2.6"), &whole)));
    EXPECT_EQ (3, whole);

    const AAX_CUnitDisplayDelegateDecorator<float> hertz (number, AAX_CString (" Hz"));
    AAX_CString text;
    hertz.ValueToString (440.0f, &text);
    EXPECT_EQ ("440.00 Hz", text.StdString());
    // The unit is served first: " Hz" takes three of the six characters, and the three left hold
    // "440" without decimals.
    hertz.ValueToString (440.0f, 6, &text);
    EXPECT_EQ ("440 Hz", text.StdString());
    float value = 0.0f;
    // The unit is removed before the wrapped delegate parses the number.
    EXPECT_TRUE (hertz.StringToValue (AAX_CString ("12.5 Hz"), &value));
    EXPECT_FLOAT_EQ (12.5f, value);
    EXPECT_FALSE (hertz.StringToValue (AAX_CString ("abc"), &value));

    const AAX_CDecibelDisplayDelegateDecorator<float> decibels (number);
    // The level is 20 times the base-10 logarithm of the value, so 1 reads as 0 dB. Zero has no
    // finite logarithm and gets a fixed text.
    decibels.ValueToString (1.0f, &text);
    EXPECT_EQ ("0.00dB", text.StdString());
    decibels.ValueToString (0.0f, &text);
    EXPECT_EQ ("-INF dB", text.StdString());
    // The way back is 10 to the power of -6.0206 / 20, which is about 0.5.
    EXPECT_TRUE (decibels.StringToValue (AAX_CString ("-6.0206dB"), &value));
    EXPECT_NEAR (0.5f, value, 1e-5f);

    static const char* const kNames[] = { "Low", "High" };
    // The last argument is the value of the first name, so "Low" is 1, "High" is 2, and 3 is
    // already past the end.
    const AAX_CStateDisplayDelegate<int32_t> names (2, kNames, 1);
    EXPECT_TRUE (names.ValueToString (2, &text));
    EXPECT_EQ ("High", text.StdString());
    EXPECT_FALSE (names.ValueToString (3, &text));
    // A failed lookup empties the text, so the earlier "High" does not remain.
    EXPECT_EQ ("", text.StdString());
    int32_t state = 0;
    EXPECT_TRUE (names.StringToValue (AAX_CString ("Low"), &state));
    EXPECT_EQ (1, state);

    // The first text stands for false and the second for true. Other text, such as "maybe", is
    // refused and not read as false.
    const AAX_CBinaryDisplayDelegate<bool> binary ("bypass", "on");
    bool on = false;
    EXPECT_TRUE (binary.StringToValue (AAX_CString ("on"), &on));
    EXPECT_TRUE (on);
    EXPECT_FALSE (binary.StringToValue (AAX_CString ("maybe"), &on));
    binary.ValueToString (false, 3, &text);
    EXPECT_EQ ("byp", text.StdString());
}

TEST (AAXLayerTest, ParameterAnswersOnlyItsOwnKindAndRefusesNonFiniteValues)
{
    AAX_CParameter<float> gain ("gain", AAX_CString ("Gain"), 5.0f, AAX_CLinearTaperDelegate<float, -1> (0.0f, 2.0f),
                                AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
    float f = 0.0f;
    int32_t n = 0;
    bool b = false;
    double d = 0.0;
    // A parameter answers only the getter of its own type. Even a double is refused for a float,
    // although the conversion would lose nothing.
    EXPECT_TRUE (gain.GetValueAsFloat (&f));
    EXPECT_EQ (2.0f, f); // the default is limited to the taper's range
    EXPECT_FALSE (gain.GetValueAsInt32 (&n));
    EXPECT_FALSE (gain.GetValueAsBool (&b));
    EXPECT_FALSE (gain.GetValueAsDouble (&d));
    EXPECT_FALSE (gain.SetValueWithInt32 (1));
    EXPECT_FALSE (gain.SetValueWithFloat (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (gain.SetValueWithFloat (std::numeric_limits<float>::infinity()));

    // Without the host's automation a value is taken at once.
    EXPECT_TRUE (gain.SetValueWithFloat (0.5f));
    EXPECT_DOUBLE_EQ (0.25, gain.GetNormalizedValue());
    // NaN is treated differently on this path: SetValueWithFloat refuses it, while a normalised
    // update takes it as 0.
    gain.UpdateNormalizedValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (0.0, gain.GetNormalizedValue());
    // The default of 5 was limited to 2, the top of the range, so its normalised form is 1.
    // Changing the value does not move it.
    EXPECT_DOUBLE_EQ (1.0, gain.GetNormalizedDefaultValue());

    AAX_CParameterManager manager;
    EXPECT_EQ (AAX_SUCCESS, manager.AddParameter (new AAX_CParameter<bool> ("byp", AAX_CString ("Bypass"), false,
                                                  AAX_CBinaryTaperDelegate<bool>(), AAX_CBinaryDisplayDelegate<bool> ("off", "on"))));
    EXPECT_EQ (AAX_ERROR_DUPLICATE, manager.AddParameter (new AAX_CParameter<bool> ("byp", AAX_CString ("Again"), false,
                                                          AAX_CBinaryTaperDelegate<bool>(), AAX_CBinaryDisplayDelegate<bool> ("off", "on"))));
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, manager.AddParameter (nullptr));
    EXPECT_EQ (1, manager.NumParameters());
    EXPECT_EQ (0, manager.GetParameterIndex ("byp"));
    // The start of an id is not a match; -1 means not found.
    EXPECT_EQ (-1, manager.GetParameterIndex ("by"));
    EXPECT_EQ (nullptr, manager.GetParameter (1));
    // The name shows that the first parameter stayed in place when the duplicate id was refused.
    EXPECT_EQ ("Bypass", manager.GetParameterByID ("byp")->GetName().StdString());
}

TEST (AAXLayerTest, ControlsChunkParserRefusesMalformedData)
{
    AAX_CChunkDataParser writer;
    writer.AddDouble ("gain", 0.5);
    writer.AddInt32 ("mode", -2);
    writer.AddFloat ("f32", 0.25f);
    writer.AddInt16 ("s16", -7);
    const auto data = writer.WriteData();
    // The size announced beforehand must equal the number of bytes actually written.
    ASSERT_EQ (writer.GetDataSize(), data.size());

    AAX_CChunkDataParser reader;
    ASSERT_TRUE (reader.LoadData (data.data(), data.size()));
    ASSERT_EQ (4, reader.GetSize());
    double d = 0.0;
    int32_t n = 0;
    EXPECT_TRUE (reader.FindDouble ("gain", &d));
    EXPECT_EQ (0.5, d);
    // Narrow kinds are widened within their family: a float can be read as a double and a 16-bit
    // integer as a 32-bit one, with its sign kept.
    EXPECT_TRUE (reader.FindDouble ("f32", &d));
    EXPECT_EQ (0.25, d);
    EXPECT_TRUE (reader.FindInt32 ("mode", &n));
    EXPECT_EQ (-2, n);
    EXPECT_TRUE (reader.FindInt32 ("s16", &n));
    EXPECT_EQ (-7, n);
    EXPECT_FALSE (reader.FindInt32 ("gain", &n)); // kinds are not mixed
    EXPECT_FALSE (reader.HasIdentifier ("none"));

    // An entry of an unknown type is skipped by its length and reads as 0.
    std::vector<uint8_t> unknown { 1, 0, 0, 0, 1, 'x', 9, 3, 0xAA, 0xBB, 0xCC };
    // The bytes are a count of 1, an id of length 1 ("x"), type 9, length 3 and three bytes of
    // data. The length alone is enough to step over the value.
    ASSERT_TRUE (reader.LoadData (unknown.data(), unknown.size()));
    ASSERT_EQ (1, reader.GetSize());
    EXPECT_EQ (0.0, reader.GetEntries()[0].value);

    struct Bad { const char* what; std::vector<uint8_t> bytes; };
    // Each row breaks one rule of the layout. For example, the huge count announces more than four
    // billion entries with only eight bytes behind it, and the wrong width gives type 2 a length
    // of 2 where it needs 4.
    const Bad bad[] = {
        { "no count", { 1, 0 } },
        { "count past the entries", { 2, 0, 0, 0, 1, 'x', 2, 4, 1, 0, 0, 0 } },
        { "huge count", { 0xFF, 0xFF, 0xFF, 0xFF, 1, 'x', 2, 4, 1, 0, 0, 0 } },
        { "empty id", { 1, 0, 0, 0, 0, 2, 4, 1, 0, 0, 0 } },
        { "id past the end", { 1, 0, 0, 0, 9, 'x' } },
        { "wrong width for i32", { 1, 0, 0, 0, 1, 'x', 2, 2, 1, 0 } },
        { "value past the end", { 1, 0, 0, 0, 1, 'x', 3, 8, 1, 2, 3 } },
        { "trailing bytes", { 1, 0, 0, 0, 1, 'x', 2, 4, 1, 0, 0, 0, 0 } },
    };
    for (const auto& b : bad)
    {
        EXPECT_FALSE (reader.LoadData (b.bytes.data(), b.bytes.size())) << b.what;
        // The reader still held an entry when the loop began, so the first row also shows that a
        // failed load drops the previous content.
        EXPECT_EQ (0, reader.GetSize()) << b.what;
    }
    EXPECT_FALSE (reader.LoadData (nullptr, 4));
    EXPECT_FALSE (reader.LoadChunk (nullptr));
}

TEST (AAXLayerTest, ChunkRecordNeverReportsMoreDataThanItHolds)
{
    AAX_SPlugInChunk chunk;
    const uint8_t bytes[] = { 1, 2, 3 };
    EXPECT_TRUE (chunk.SetData (bytes, 3));
    EXPECT_EQ (3, chunk.fSize);
    EXPECT_EQ (3u, chunk.GetDataSize());
    // fSize is a plain field that can disagree with the data. The reported size is limited to the
    // bytes held, and a negative fSize counts as 0.
    chunk.fSize = 1000;
    EXPECT_EQ (3u, chunk.GetDataSize());
    chunk.fSize = -5;
    EXPECT_EQ (0u, chunk.GetDataSize());
    EXPECT_FALSE (chunk.SetData (nullptr, 2));
    // The refused call leaves the three earlier bytes in place.
    EXPECT_EQ (3u, chunk.fData.size());
}

TEST (AAXLayerTest, ComponentDescriptorRefusesBadFieldsAndCopiesPropertiesWhenAdded)
{
    AAX_CComponentDescriptor component;
    EXPECT_EQ (AAX_SUCCESS, component.AddAudioIn (0));
    // All kinds of field share one set of indices, so an output cannot reuse the index of an
    // input.
    EXPECT_EQ (AAX_ERROR_DUPLICATE, component.AddAudioOut (0));
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, component.AddClock (-1));
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, component.AddClock (AAX_CComponentDescriptor::kMaxFieldIndex + 1));
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, component.AddPrivateData (5, 0, 0));
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, component.AddPrivateData (5, -8, 0));
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, component.AddDataInPort (4, 0, 1));
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, component.AddMeters (8, nullptr, 1));
    EXPECT_EQ (AAX_SUCCESS, component.AddPrivateData (6, 8, 0));
    // Slots run from 0 to the highest index used, here 6, and gaps count too. Only two fields
    // exist, as the check on the added copy shows further down.
    EXPECT_EQ (7, component.GetFieldSlotCount());
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, component.AddProcessProc_Native (nullptr, nullptr, nullptr));

    auto* map = component.NewPropertyMap();
    ASSERT_NE (nullptr, map);
    map->AddProperty (51, 1);
    // The lambda captures nothing, which is what lets it convert to a plain function pointer.
    component.AddProcessProc_Native ([] (void* const*, void* const*) {}, map, nullptr);

    AAX_CEffectDescriptor effect;
    ASSERT_EQ (AAX_SUCCESS, effect.AddComponent (&component));
    map->AddProperty (51, 2); // reusing the map afterwards leaves the added copy alone
    // Clearing the original must not reach the copy in the effect, so the checks below read
    // through the effect.
    component.Clear();
    ASSERT_EQ (1u, effect.GetComponents().size());
    AAX_CPropertyValue value = 0;
    EXPECT_TRUE (effect.GetComponents()[0]->GetProcessProcs()[0].properties.GetProperty (51, &value));
    EXPECT_EQ (1, value);
    EXPECT_EQ (2u, effect.GetComponents()[0]->GetFields().size());
    EXPECT_TRUE (component.GetFields().empty());
}

TEST (AAXLayerTest, ProceduresAndEffectsAreRegisteredOnce)
{
    AAX_CProcedureRegistry procedures;
    // The procedure is registered but not called in this test, so returning null does no harm.
    const AAX_CreateObjectProc make = [] () -> void* { return nullptr; };
    EXPECT_EQ (AAX_SUCCESS, procedures.Add (make, AAX_ProcPtrID_Create_EffectGUI));
    EXPECT_EQ (AAX_ERROR_DUPLICATE, procedures.Add (make, AAX_ProcPtrID_Create_EffectGUI));
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, procedures.Add (nullptr, AAX_ProcPtrID_Create_EffectParameters));
    // The failed registration with a null procedure has left no entry behind, so both finding and
    // creating give null.
    EXPECT_EQ (nullptr, procedures.Find (AAX_ProcPtrID_Create_EffectParameters));
    EXPECT_EQ (nullptr, procedures.Create (AAX_ProcPtrID_Create_EffectParameters));

    AAX_CCollection collection;
    // This descriptor was not made by the collection's NewDescriptor, and AddEffect refuses it for
    // that reason.
    AAX_CEffectDescriptor foreign;
    auto* descriptor = collection.NewDescriptor();
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, collection.AddEffect ("a", &foreign));
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, collection.AddEffect (nullptr, descriptor));
    EXPECT_EQ (AAX_SUCCESS, collection.AddEffect ("a", descriptor));
    EXPECT_EQ (AAX_ERROR_DUPLICATE, collection.AddEffect ("a", descriptor));
    EXPECT_EQ (1u, collection.GetEffects().size());

    // An invalid pointer that must not be followed: it only shows that a failing registration
    // resets the output to null.
    void* out = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, AAX_RegisterPlugin (&collection, &out, nullptr));
    EXPECT_EQ (nullptr, out);
}
} // namespace
