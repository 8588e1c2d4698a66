/*
 * Keeps four lists of buses, one for each pairing of audio or event with input or output, and
 * answers the host's bus queries from them. A derived effect fills the lists through the add
 * methods; the query and activation calls then pick a list with getBusList and an entry with
 * busAt, which turns a bad index into nullptr and so into kInvalidArgument. The set-up taken by
 * setupProcessing is stored for the derived effect to read. The remaining processor and component
 * calls give fixed answers that a derived effect overrides where it needs more. No lock guards the
 * lists or the set-up.
 */
#include "platform/vst3/SingleComponentEffect.h"

#include "base/source/fobject.h"

namespace
{
// The SDK makes the lock of its singleton registry on first use and assumes that use is not
// concurrent; effects made on several threads at once could each make a lock, and then register
// one singleton twice, which its exit handler releases twice. Made while the library loads, the
// lock is there before any thread can ask.
const bool gSingletonLockMade = [] {
    Steinberg::Singleton::lockRegister();
    Steinberg::Singleton::unlockRegister();
    return true;
}();
} // namespace

namespace Steinberg
{
namespace Vst
{
namespace
{
// Returns a borrowed pointer: the list keeps its reference, and the caller must not release the
// bus.
template <typename BusType>
BusType* busAt (BusList& list, int32 index)
{
    // Tested while still signed, because -1 cast to size_t would become a huge index. With two
    // buses, 0 and 1 pass, while -1 and 2 give nullptr.
    if (index < 0 || index >= static_cast<int32> (list.size()))
        return nullptr;
    // FCast checks the object's class at run time, so a bus of another kind also comes back as
    // nullptr rather than as a wrongly typed pointer.
    return FCast<BusType> (list[static_cast<size_t> (index)].get());
}
} // namespace

SingleComponentEffect::SingleComponentEffect()
{
    mProcessSetup.processMode = kRealtime;
    mProcessSetup.symbolicSampleSize = kSample32;
    mProcessSetup.maxSamplesPerBlock = 1024;
    mProcessSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize (FUnknown* context)
{
    return EditControllerEx1::initialize (context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
    // Drops the lists' references before the controller's own clean-up. Bus pointers kept from the
    // add or get methods must not be used after this, and an effect that is initialized again has
    // to add its buses again.
    removeAllBusses();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId (TUID)
{
    // The caller's id buffer is left unwritten.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode (IoMode)
{
    return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount (MediaType type, BusDirection dir)
{
    const BusList* list = getBusList (type, dir);
    return list != nullptr ? static_cast<int32> (list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = getBusList (type, dir);
    Bus* bus = list != nullptr ? busAt<Bus> (*list, index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    // A bus stores neither its media type nor its direction; they follow from the list it sits in.
    // They are filled in here, and getInfo adds the name, type, flags and channel count.
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo (info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo (RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus (MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList (type, dir);
    Bus* bus = list != nullptr ? busAt<Bus> (*list, index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    bus->setActive (state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive (TBool)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState (IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState (IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                              SpeakerArrangement* outputs, int32 numOuts)
{
    // A null array is accepted when its count is 0, so an effect without inputs can be called with
    // (nullptr, 0, outputs, 1).
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    // Both counts are checked before either loop writes. With one input and one output bus, a
    // request for 1 input and 2 outputs is refused before the input changes.
    if (numIns > static_cast<int32> (mAudioInputs.size()) || numOuts > static_cast<int32> (mAudioOutputs.size()))
        return kResultFalse;

    // Buses past numIns keep the arrangement they had.
    for (int32 i = 0; i < numIns; ++i)
        if (AudioBus* bus = busAt<AudioBus> (mAudioInputs, i))
            bus->setArrangement (inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        if (AudioBus* bus = busAt<AudioBus> (mAudioOutputs, i))
            bus->setArrangement (outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    AudioBus* bus = busAt<AudioBus> (dir == kInput ? mAudioInputs : mAudioOutputs, index);
    if (bus == nullptr)
        return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing (ProcessSetup& setup)
{
    // A virtual call: an effect that overrides canProcessSampleSize to accept 64-bit samples gets
    // those set-ups accepted here too.
    if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // Copied by value, so the host's structure need not outlive the call.
    mProcessSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing (TBool)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process (ProcessData&)
{
    return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
    return kNoTail;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
    return mProcessContextRequirements;
}

AudioBus* SingleComponentEffect::addAudioInput (const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                                int32 flags)
{
    auto* bus = new AudioBus (name, busType, flags, arrangement);
    // A new bus starts with a count of one, and false makes the IPtr take over that reference
    // without adding another. With true the count would never reach zero and the bus would leak.
    // The bus's index is its place in the order of adding.
    mAudioInputs.push_back (IPtr<Bus> (bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput (const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                                 int32 flags)
{
    auto* bus = new AudioBus (name, busType, flags, arrangement);
    mAudioOutputs.push_back (IPtr<Bus> (bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::getAudioInput (int32 index)
{
    return busAt<AudioBus> (mAudioInputs, index);
}

AudioBus* SingleComponentEffect::getAudioOutput (int32 index)
{
    return busAt<AudioBus> (mAudioOutputs, index);
}

EventBus* SingleComponentEffect::addEventInput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus (name, busType, flags, channels);
    mEventInputs.push_back (IPtr<Bus> (bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventOutput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus (name, busType, flags, channels);
    mEventOutputs.push_back (IPtr<Bus> (bus, false));
    return bus;
}

EventBus* SingleComponentEffect::getEventInput (int32 index)
{
    return busAt<EventBus> (mEventInputs, index);
}

EventBus* SingleComponentEffect::getEventOutput (int32 index)
{
    return busAt<EventBus> (mEventOutputs, index);
}

tresult SingleComponentEffect::removeAudioBusses()
{
    // Clearing releases the list's reference to each bus, and indices start from 0 again for buses
    // added later.
    mAudioInputs.clear();
    mAudioOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses()
{
    mEventInputs.clear();
    mEventOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses()
{
    removeAudioBusses();
    removeEventBusses();
    return kResultOk;
}

BusList* SingleComponentEffect::getBusList (MediaType type, BusDirection dir)
{
    // Any direction other than kInput selects the output list.
    if (type == kAudio)
        return dir == kInput ? &mAudioInputs : &mAudioOutputs;
    if (type == kEvent)
        return dir == kInput ? &mEventInputs : &mEventOutputs;
    return nullptr;
}
} // namespace Vst
} // namespace Steinberg
