/*
 * Tests the VST3 layer at three depths: SDK constants and the module's entry count, an effect
 * object built inside the test program, and a bundle opened with dlopen and used only through its
 * exported functions and factory. SingleComponentEffectTest gives each test its own initialized
 * effect, with small fake host objects beside it. Vst3Bundle loads the library once for the suite,
 * takes one factory reference per test and afterwards expects no live instances. The order matters
 * there: ModuleEntry comes before the first factory call, and ModuleExit before dlclose.
 */
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/IPluginCompatibility.h"
#include "platform/vst3/KXVST3Module.h"
#include "platform/vst3/KXVST3SdkVersion.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "tests/platform/vst3_test_effect/KXTestCompatibility.h"
#include "tests/platform/vst3_test_effect/KXTestGainEffect.h"

#include "core/messaging/KXMessageThread.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Narrows SDK text through UString::toAscii, so it suits the plain ASCII names compared in these
// tests. UString takes a mutable buffer, hence the const_cast, but toAscii only reads from it.
std::string toUtf8 (const char16* text)
{
    char buffer[256] {};
    UString (const_cast<char16*> (text), 256).toAscii (buffer, sizeof (buffer));
    return buffer;
}

std::string toText (const FUID& id)
{
    // A FUID prints as 32 hex digits, two for each of its 16 bytes, plus the terminator.
    char text[33] {};
    id.toString (text);
    return text;
}

/** Records what an effect tells its host. */
class RecordingHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID id) override { log.push_back ("begin " + std::to_string (id)); return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        // std::to_string prints a double with six decimals, so a value of 0.25 is logged as
        // "0.250000".
        log.push_back ("perform " + std::to_string (id) + " " + std::to_string (value));
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID id) override { log.push_back ("end " + std::to_string (id)); return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        log.push_back ("restart " + std::to_string (flags));
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // The macro takes a reference and returns when the id matches, so the lines after both
        // macros run only for an interface this handler lacks.
        QUERY_INTERFACE (iid, obj, FUnknown::iid, IComponentHandler)
        QUERY_INTERFACE (iid, obj, IComponentHandler::iid, IComponentHandler)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount; }
    // Only counts and never deletes, which lets a test keep the handler as a local variable and
    // read refCount after the effect has let go.
    uint32 PLUGIN_API release() override { return --refCount; }

    std::vector<std::string> log;
    // The test's own reference; one held by an effect brings the count to 2.
    uint32 refCount = 1;
};

/** A host context that is only there to be kept. */
class DummyContext : public FUnknown
{
public:
    // Refuses every interface, even FUnknown, so an effect must be able to initialize with a host
    // that offers nothing more.
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return ++refCount; }
    uint32 PLUGIN_API release() override { return --refCount; }
    uint32 refCount = 1;
};
} // namespace

//==============================================================================
TEST (Vst3Layer, InterfaceConstantsAndVersionText)
{
    // The version text is compared literally here and again in the bundle's class infos, so a move
    // to another SDK version must change both places.
    EXPECT_STREQ (kVstVersionString, "VST 3.7.6");
    EXPECT_STREQ (KX::kVST3SdkVersionString, "VST 3.7.6");
    EXPECT_STREQ (kPluginCompatibilityClass, "Plugin Compatibility Class");
    EXPECT_EQ (toText (IPluginCompatibility::iid), "4AFD4B6A35D7C240A5C31414FB7D15E6");
}

//==============================================================================
TEST (Vst3Module, EntriesNestAndHoldOneMessageThreadUse)
{
    // All later counts are compared with this one, because other code in the process may already
    // hold uses of the message thread.
    const int usesBefore = KX::KXMessageThread::getUseCount();
    // Only the address of this variable matters; it serves as a recognizable library handle.
    int handle = 0;

    EXPECT_FALSE (KX::KXVST3Module::exit()) << "an exit without an entry changes nothing";
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore);

    EXPECT_TRUE (KX::KXVST3Module::enter (&handle));
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore + 1);
    EXPECT_EQ (KX::KXVST3Module::getLibraryHandle(), &handle);

    // A null handle on the nested entry would show at once if it replaced the first one.
    EXPECT_TRUE (KX::KXVST3Module::enter (nullptr));
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore + 1) << "nested entries share one use";
    EXPECT_EQ (KX::KXVST3Module::getLibraryHandle(), &handle) << "the first entry's handle stays";
    EXPECT_EQ (KX::KXVST3Module::getEntryCount(), 2);

    // Two entries need two exits: the first brings the count from 2 to 1 and keeps the message
    // thread use, the second gives the use back and clears the handle.
    EXPECT_TRUE (KX::KXVST3Module::exit());
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore + 1);
    EXPECT_TRUE (KX::KXVST3Module::exit());
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore);
    EXPECT_EQ (KX::KXVST3Module::getLibraryHandle(), nullptr);
    EXPECT_EQ (KX::KXVST3Module::getEntryCount(), 0);
    // Repeats the surplus exit after a full cycle, when a count that slipped below zero would
    // upset the next entry.
    EXPECT_FALSE (KX::KXVST3Module::exit());
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), usesBefore);
    // The last exit gives back the module's own use and is not expected to stop the thread.
    EXPECT_TRUE (KX::KXMessageThread::isRunning());
}

//==============================================================================
class SingleComponentEffectTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running on an effect that was not initialized.
    void SetUp() override { ASSERT_EQ (mEffect->initialize (&mContext), kResultOk); }
    void TearDown() override
    {
        // Terminate comes first, while the object is still alive; the release then drops the
        // reference held since construction.
        mEffect->terminate();
        mEffect->release();
    }

    // Reference counted, so it is freed by release() and never by delete. GoogleTest builds a new
    // fixture for each test, so no state passes from one test to the next.
    KXTest::KXTestGainEffect* mEffect = new KXTest::KXTestGainEffect();
    // A member, so that it outlives the terminate call in TearDown.
    DummyContext mContext;
};

TEST_F (SingleComponentEffectTest, OneObjectAnswersEveryRoleAndCountsReferences)
{
    struct Row
    {
        const char* name;
        const TUID& iid;
        // The address of that base inside the effect. With multiple inheritance the bases can lie
        // at different addresses, so the right object behind the wrong pointer would still break
        // calls.
        void* expected;
    };
    // FUnknown is reached through several bases, which makes a direct cast ambiguous; the last row
    // goes by way of FObject and so fixes which one is expected.
    const Row rows[] = {
        { "IComponent", IComponent::iid, static_cast<IComponent*> (mEffect) },
        { "IAudioProcessor", IAudioProcessor::iid, static_cast<IAudioProcessor*> (mEffect) },
        { "IProcessContextRequirements", IProcessContextRequirements::iid,
          static_cast<IProcessContextRequirements*> (mEffect) },
        { "IEditController", IEditController::iid, static_cast<IEditController*> (mEffect) },
        { "IEditController2", IEditController2::iid, static_cast<IEditController2*> (mEffect) },
        { "IUnitInfo", IUnitInfo::iid, static_cast<IUnitInfo*> (mEffect) },
        { "IConnectionPoint", IConnectionPoint::iid, static_cast<IConnectionPoint*> (mEffect) },
        { "FUnknown", FUnknown::iid, static_cast<FUnknown*> (static_cast<FObject*> (mEffect)) },
    };
    for (const Row& row : rows)
    {
        void* obj = nullptr;
        ASSERT_EQ (mEffect->queryInterface (row.iid, &obj), kResultOk) << row.name;
        EXPECT_EQ (obj, row.expected) << row.name;
        // A successful query adds a reference for the caller, 1 to 2, and the release below brings
        // it back for the next row.
        EXPECT_EQ (mEffect->getRefCount(), 2) << row.name;
        mEffect->release();
    }
    // Starts non-null so that the null check proves the failed query cleared it.
    void* obj = reinterpret_cast<void*> (1);
    EXPECT_EQ (mEffect->queryInterface (IPluginFactory::iid, &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (mEffect->getRefCount(), 1);

    EXPECT_STREQ (mEffect->isA(), "KXTestGainEffect");
    // isTypeOf also accepts the names of base classes, so this walks the inheritance chain up to
    // its root.
    for (const char* parent : { "SingleComponentEffect", "EditControllerEx1", "EditController", "ComponentBase", "FObject" })
        EXPECT_TRUE (mEffect->isTypeOf (parent)) << parent;
    EXPECT_EQ (mEffect->getProcessContextRequirements(), uint32 (IProcessContextRequirements::kNeedContinousTimeSamples));
}

TEST_F (SingleComponentEffectTest, BusesAnswerInfoActivationAndArrangements)
{
    EXPECT_EQ (mEffect->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (mEffect->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (mEffect->getBusCount (kEvent, kInput), 0);
    // An unknown media type answers with no buses, not with an error code.
    EXPECT_EQ (mEffect->getBusCount (MediaType (7), kInput), 0);

    BusInfo info {};
    ASSERT_EQ (mEffect->getBusInfo (kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ (info.mediaType, kAudio);
    EXPECT_EQ (info.direction, kOutput);
    EXPECT_EQ (info.channelCount, 2);
    EXPECT_EQ (toUtf8 (info.name), "Stereo Out");
    EXPECT_EQ (info.busType, kMain);
    EXPECT_EQ (info.flags, uint32 (BusInfo::kDefaultActive));
    // The indexes just below and just above the only valid one, 0.
    for (int32 index : { -1, 1 })
    {
        EXPECT_EQ (mEffect->getBusInfo (kAudio, kInput, index, info), kInvalidArgument) << index;
        EXPECT_EQ (mEffect->activateBus (kAudio, kInput, index, true), kInvalidArgument) << index;
    }
    // There are no event buses, so even index 0 is out of range.
    EXPECT_EQ (mEffect->getBusInfo (kEvent, kInput, 0, info), kInvalidArgument);

    ASSERT_EQ (mEffect->activateBus (kAudio, kInput, 0, false), kResultTrue);
    EXPECT_FALSE (mEffect->getAudioInput (0)->isActive());

    SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
    // Both buses go from stereo to mono, which gives the refused calls below a state that differs
    // from the default and from what they ask for.
    ASSERT_EQ (mEffect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ (mEffect->getBusArrangement (kInput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, SpeakerArr::kMono);
    ASSERT_EQ (mEffect->getBusInfo (kAudio, kInput, 0, info), kResultTrue);
    EXPECT_EQ (info.channelCount, 1);

    SpeakerArrangement two[] = { stereo, stereo };
    EXPECT_EQ (mEffect->setBusArrangements (two, 2, &stereo, 1), kResultFalse) << "more arrangements than buses";
    // A negative count, or a null array with a count of 1, is a malformed call and gets
    // kInvalidArgument; the well-formed request above that did not fit the buses got kResultFalse.
    EXPECT_EQ (mEffect->setBusArrangements (&stereo, -1, &stereo, 1), kInvalidArgument);
    EXPECT_EQ (mEffect->setBusArrangements (nullptr, 1, &stereo, 1), kInvalidArgument);
    ASSERT_EQ (mEffect->getBusArrangement (kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, SpeakerArr::kMono) << "a refused call changes nothing";
    EXPECT_EQ (mEffect->getBusArrangement (kOutput, 1, arrangement), kInvalidArgument);
}

TEST_F (SingleComponentEffectTest, ProcessSetUpKeepsOnlySampleSizesItCanProcess)
{
    EXPECT_EQ (mEffect->canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_EQ (mEffect->canProcessSampleSize (kSample64), kResultFalse);

    ProcessSetup setup { kOffline, kSample32, 512, 48000.0 };
    ASSERT_EQ (mEffect->setupProcessing (setup), kResultOk);
    // Differs from the accepted setup in every field, so even a partly stored refusal would show
    // in the checks below.
    ProcessSetup wide { kRealtime, kSample64, 256, 96000.0 };
    EXPECT_EQ (mEffect->setupProcessing (wide), kResultFalse);

    // Still the first setup: offline, 32-bit, 512 samples, 48000 Hz.
    const ProcessSetup& kept = mEffect->getProcessSetup();
    EXPECT_EQ (kept.processMode, kOffline);
    EXPECT_EQ (kept.symbolicSampleSize, kSample32);
    EXPECT_EQ (kept.maxSamplesPerBlock, 512);
    EXPECT_EQ (kept.sampleRate, 48000.0);
}

TEST_F (SingleComponentEffectTest, EditsAndRestartsReachTheComponentHandlerInOrder)
{
    // A local that is gone before TearDown runs, so the effect has to drop its reference within
    // this body; the terminate call below does that.
    RecordingHandler handler;
    ASSERT_EQ (mEffect->setComponentHandler (&handler), kResultTrue);
    EXPECT_EQ (handler.refCount, 2u) << "the effect holds the handler";

    const ParamID gain = KXTest::KXTestGainEffect::kGainId;
    EXPECT_EQ (mEffect->beginEdit (gain), kResultOk);
    EXPECT_EQ (mEffect->performEdit (gain, 0.25), kResultOk);
    EXPECT_EQ (mEffect->endEdit (gain), kResultOk);
    ASSERT_NE (mEffect->getComponentHandler(), nullptr);
    // Restart requests go straight to the handler the effect hands out; kLatencyChanged is logged
    // as its numeric value, 8.
    mEffect->getComponentHandler()->restartComponent (kLatencyChanged);

    // Comparing the whole log checks order and completeness together: a missing, doubled or
    // swapped call fails.
    EXPECT_EQ (handler.log, (std::vector<std::string> { "begin 7", "perform 7 0.250000", "end 7", "restart 8" }));

    EXPECT_EQ (mEffect->getParameterCount(), 1);
    // The edit calls above report to the host; this one sets the value the effect itself holds,
    // which is then read back.
    EXPECT_EQ (mEffect->setParamNormalized (gain, 0.75), kResultTrue);
    EXPECT_DOUBLE_EQ (mEffect->getParamNormalized (gain), 0.75);

    // Terminate also drops the parameters and buses, so a later initialize has to add them again.
    // The one at the end of this test leaves the effect in the state TearDown expects.
    mEffect->terminate();
    EXPECT_EQ (handler.refCount, 1u) << "terminate lets the handler go";
    EXPECT_EQ (mEffect->getParameterCount(), 0);
    EXPECT_EQ (mEffect->getBusCount (kAudio, kInput), 0);
    EXPECT_EQ (mEffect->initialize (&mContext), kResultOk) << "a terminated effect can start again";
}

//==============================================================================
/** The test bundle, loaded as a host loads it. */
class Vst3Bundle : public ::testing::Test
{
protected:
    // Runs once before the suite's first test; the handle and function pointers live in static
    // members because each test gets a new fixture object.
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves all symbols at load, so a missing one fails here and not in the middle
        // of a test. RTLD_LOCAL keeps the bundle's symbols from serving libraries loaded later.
        sLibrary = dlopen (KX_TEST_GAIN_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (sLibrary, nullptr) << dlerror();
        // dlsym returns an untyped pointer, so these casts must match the exported signatures
        // exactly; the compiler cannot check them.
        sModuleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (sLibrary, "ModuleEntry"));
        sModuleExit = reinterpret_cast<bool (*)()> (dlsym (sLibrary, "ModuleExit"));
        sGetFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (sLibrary, "GetPluginFactory"));
        // An extra export for the tests: it lets them count the effect objects that live inside
        // the library.
        sLiveInstances = reinterpret_cast<int (*)()> (dlsym (sLibrary, "KXTestGainLiveInstances"));
        ASSERT_TRUE (sModuleEntry && sModuleExit && sGetFactory && sLiveInstances);
        // The suite's single entry, matched by the first sModuleExit call in TearDownTestSuite.
        ASSERT_TRUE (sModuleEntry (sLibrary));
    }

    static void TearDownTestSuite()
    {
        // Nothing was entered if the library did not load, so there is nothing to leave.
        if (sLibrary == nullptr)
            return;
        EXPECT_TRUE (sModuleExit());
        EXPECT_FALSE (sModuleExit()) << "one exit too many is refused";
        // Comes last, since unloading leaves the exported function pointers dangling.
        EXPECT_EQ (dlclose (sLibrary), 0);
        sLibrary = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE (sLibrary, nullptr);
        // Each call hands out a reference the caller owns; TearDown gives this one back.
        mFactory = sGetFactory();
        ASSERT_NE (mFactory, nullptr);
    }

    void TearDown() override
    {
        if (mFactory != nullptr)
            mFactory->release();
        EXPECT_EQ (sLiveInstances(), 0) << "every instance died with its last reference";
    }

    // A TUID is a plain array and cannot be returned by value, so the bytes sit in a static that
    // stays valid after the call. Each call writes the same id into it.
    static TUID& effectId()
    {
        static TUID id;
        KXTest::KXTestGainEffect::kClassId.toTUID (id);
        return id;
    }

    // These pointers are usable only between SetUpTestSuite and TearDownTestSuite.
    static inline void* sLibrary = nullptr;
    static inline bool (*sModuleEntry) (void*) = nullptr;
    static inline bool (*sModuleExit)() = nullptr;
    static inline IPluginFactory* (*sGetFactory)() = nullptr;
    static inline int (*sLiveInstances)() = nullptr;
    IPluginFactory* mFactory = nullptr;
};

TEST_F (Vst3Bundle, FactoryDescribesBothClasses)
{
    IPluginFactory* again = sGetFactory();
    EXPECT_EQ (again, mFactory) << "later calls share the one factory";
    // Gives back only the extra reference; the fixture still holds its own.
    again->release();

    PFactoryInfo factoryInfo;
    ASSERT_EQ (mFactory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "KX Test");
    EXPECT_EQ (factoryInfo.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ (mFactory->countClasses(), 2);

    IPluginFactory3* factory3 = nullptr;
    // IPluginFactory3 inherits the older class info calls, so one pointer serves all three forms
    // below. The query adds a reference, released at the end of the test.
    ASSERT_EQ (mFactory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3)), kResultOk);

    struct Row
    {
        const char* category;
        uint32 classFlags;
        const char* subCategories;
    };
    // In index order: the effect is class 0 and its compatibility class is class 1.
    const Row rows[] = { { "Audio Module Class", 0, "Fx" }, { "Plugin Compatibility Class", 1, "" } };
    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info2;
        ASSERT_EQ (factory3->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_STREQ (info2.category, rows[i].category);
        if (i == 0)
            EXPECT_EQ (std::memcmp (info2.cid, effectId(), sizeof (TUID)), 0);
        EXPECT_STREQ (info2.name, "KX Test Gain");
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (info2.classFlags, rows[i].classFlags);
        EXPECT_STREQ (info2.subCategories, rows[i].subCategories);
        EXPECT_STREQ (info2.version, "1.2.3");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.6");

        PClassInfo info;
        ASSERT_EQ (factory3->getClassInfo (i, &info), kResultOk);
        // The short and the extended info must name the same class id for an index, since a host
        // may use either.
        EXPECT_EQ (std::memcmp (info.cid, info2.cid, sizeof (TUID)), 0);
        EXPECT_STREQ (info.category, rows[i].category);

        PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (toUtf8 (infoW.name), "KX Test Gain");
        EXPECT_EQ (toUtf8 (infoW.sdkVersion), "VST 3.7.6");
        EXPECT_EQ (infoW.classFlags, rows[i].classFlags);
    }

    PClassInfo2 info2;
    // One step outside the valid indexes 0 and 1 on each side.
    for (int32 index : { -1, 2 })
    {
        EXPECT_EQ (factory3->getClassInfo2 (index, &info2), kInvalidArgument) << index;
        EXPECT_EQ (factory3->getClassInfoUnicode (index, nullptr), kInvalidArgument) << index;
    }
    EXPECT_EQ (factory3->getClassInfo2 (0, nullptr), kInvalidArgument);
    factory3->release();
}

TEST_F (Vst3Bundle, CreateInstanceAnswersTheInterfaceAskedFor)
{
    struct Row
    {
        const char* name;
        const TUID& iid;
        std::function<void (void*)> check; // calls the interface, so a wrong pointer shows
    };
    // The factory creates objects without initializing them, so bus and parameter counts are 0
    // here, where the initialized effect in SingleComponentEffectTest reports 1. Latency and
    // context requirements are answered even before initialize.
    const Row rows[] = {
        { "IComponent", IComponent::iid,
          [] (void* obj) { EXPECT_EQ (static_cast<IComponent*> (obj)->getBusCount (kAudio, kInput), 0); } },
        { "IAudioProcessor", IAudioProcessor::iid,
          [] (void* obj) {
              EXPECT_EQ (static_cast<IAudioProcessor*> (obj)->getLatencySamples(), KXTest::KXTestGainEffect::kLatency);
          } },
        { "IEditController", IEditController::iid,
          [] (void* obj) { EXPECT_EQ (static_cast<IEditController*> (obj)->getParameterCount(), 0); } },
        { "IProcessContextRequirements", IProcessContextRequirements::iid,
          [] (void* obj) {
              // The numeric value of kNeedContinousTimeSamples, the flag the direct effect test
              // checks by name.
              EXPECT_EQ (static_cast<IProcessContextRequirements*> (obj)->getProcessContextRequirements(), 2u);
          } },
    };
    for (const Row& row : rows)
    {
        void* obj = nullptr;
        // The id parameters are typed as strings but carry the 16 raw bytes of a TUID, which may
        // contain zeros, so they must not be treated as text.
        ASSERT_EQ (mFactory->createInstance (reinterpret_cast<FIDString> (effectId()),
                                             row.iid, &obj),
                   kResultOk)
            << row.name;
        ASSERT_NE (obj, nullptr) << row.name;
        EXPECT_EQ (sLiveInstances(), 1) << row.name;
        // Must run before the release below, which destroys the object.
        row.check (obj);
        // Each of these interfaces derives from FUnknown, so the pointer can be released as one
        // whichever interface was asked for.
        EXPECT_EQ (static_cast<FUnknown*> (obj)->release(), 0u) << row.name << ": the caller holds the only reference";
        EXPECT_EQ (sLiveInstances(), 0) << row.name;
    }
}

TEST_F (Vst3Bundle, CreateInstanceRefusesWrongInterfacesAndUnknownClasses)
{
    void* obj = reinterpret_cast<void*> (1);
    // A known class asked for an interface that belongs to factories, not to effects.
    EXPECT_EQ (mFactory->createInstance (reinterpret_cast<FIDString> (effectId()),
                                         reinterpret_cast<FIDString> (IPluginFactory::iid.toTUID()), &obj),
               kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (sLiveInstances(), 0) << "the object that lacks the interface is not leaked";

    TUID unknown {};
    // Set again because the refusal above cleared it; without this the next null check would prove
    // nothing.
    obj = reinterpret_cast<void*> (1);
    EXPECT_EQ (mFactory->createInstance (reinterpret_cast<FIDString> (unknown),
                                         reinterpret_cast<FIDString> (IComponent::iid.toTUID()), &obj),
               kNoInterface);
    EXPECT_EQ (obj, nullptr);
    // With nowhere to store the result the call is an argument error, even though both the class
    // and the interface exist.
    EXPECT_EQ (mFactory->createInstance (reinterpret_cast<FIDString> (effectId()),
                                         reinterpret_cast<FIDString> (IComponent::iid.toTUID()), nullptr),
               kInvalidArgument);
}

TEST_F (Vst3Bundle, CompatibilityClassWritesItsJson)
{
    TUID id;
    KXTest::KXTestCompatibility::kClassId.toTUID (id);
    IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ (mFactory->createInstance (reinterpret_cast<FIDString> (id),
                                         reinterpret_cast<FIDString> (IPluginCompatibility::iid.toTUID()),
                                         reinterpret_cast<void**> (&compatibility)),
               kResultOk);
    ASSERT_NE (compatibility, nullptr);

    // Reference counted and created with one reference, so the release below frees it.
    auto* stream = new MemoryStream();
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream), kResultOk);
    // Built from pointer and size, because the stream holds just the bytes written to it and no
    // promised terminator.
    EXPECT_EQ (std::string (stream->getData(), static_cast<size_t> (stream->getSize())),
               KXTest::KXTestCompatibility::kJson);
    stream->release();
    EXPECT_EQ (compatibility->release(), 0u);
}

TEST_F (Vst3Bundle, ReleasedFactoryIsMadeAfresh)
{
    // Drops the last reference, as long as the earlier tests gave back all of theirs.
    mFactory->release();
    // Stored in the member so that TearDown releases the new factory and not the old pointer.
    mFactory = sGetFactory();
    ASSERT_NE (mFactory, nullptr);
    // The new address is not compared with the old one, since an allocator may hand out the same
    // memory again; working calls are the proof.
    EXPECT_EQ (mFactory->countClasses(), 2) << "a new factory, not the dead one";
    PFactoryInfo factoryInfo;
    EXPECT_EQ (mFactory->getFactoryInfo (&factoryInfo), kResultOk);
}
