#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg
{
namespace Vst
{
/** One object that is both the audio processor and the edit controller of a VST 3 effect.

    The bundled SDK subset has the edit controller, buses and parameters but not this combination,
    so we supply it. What it offers a derived effect:
    - the audio and event bus lists with the IComponent bus queries and activation;
    - the processing set-up that the host last accepted (getProcessSetup);
    - the parameter container and the component handler of EditController, with beginEdit,
      performEdit and endEdit forwarding to the host and getComponentHandler() for
      restartComponent;
    - the process-context requirement flags that IProcessContextRequirements reports.

    Defaults: no controller class (the object is its own controller), 32-bit samples only,
    no latency, no tail, process and setProcessing not implemented, state not implemented.
    initialize and terminate each serve the component and the controller role; terminate removes
    every bus and parameter.

    Reference counting follows FObject: the object starts with a count of one and deletes itself
    when the count drops to zero.
*/
class SingleComponentEffect : public EditControllerEx1,
                              public IComponent,
                              public IAudioProcessor,
                              public IProcessContextRequirements
{
public:
    SingleComponentEffect();
    ~SingleComponentEffect() override;

    //==============================================================================
    // IPluginBase, for both roles
    tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
    tresult PLUGIN_API terminate() SMTG_OVERRIDE;

    //==============================================================================
    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID classId) SMTG_OVERRIDE;
    tresult PLUGIN_API setIoMode (IoMode mode) SMTG_OVERRIDE;
    int32 PLUGIN_API getBusCount (MediaType type, BusDirection dir) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& bus) SMTG_OVERRIDE;
    tresult PLUGIN_API getRoutingInfo (RoutingInfo& inInfo, RoutingInfo& outInfo) SMTG_OVERRIDE;
    tresult PLUGIN_API activateBus (MediaType type, BusDirection dir, int32 index, TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API setActive (TBool state) SMTG_OVERRIDE;

    /** Component and controller state at once (the two share one signature). Not implemented
        here; an effect that keeps state overrides it. */
    tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;

    //==============================================================================
    // IAudioProcessor
    /** Sets the arrangements of the first numIns input and numOuts output audio buses. More
        arrangements than buses answer kResultFalse and change nothing. */
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    /** Keeps the set-up when its sample size can be processed; otherwise answers kResultFalse
        and keeps the previous one. */
    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;

    //==============================================================================
    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() SMTG_OVERRIDE;

    //==============================================================================
    /** Adds an audio bus; the returned bus belongs to the effect. */
    AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arrangement, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arrangement, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);

    /** The audio bus at index, or nullptr. */
    AudioBus* getAudioInput (int32 index);
    AudioBus* getAudioOutput (int32 index);

    /** Adds an event bus; the returned bus belongs to the effect. */
    EventBus* addEventInput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventOutput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);

    /** The event bus at index, or nullptr. */
    EventBus* getEventInput (int32 index);
    EventBus* getEventOutput (int32 index);

    tresult removeAudioBusses();
    tresult removeEventBusses();
    tresult removeAllBusses();

    /** The processing set-up that the host last accepted (32-bit realtime, 1024 samples at
        44100 Hz before the first one). */
    const ProcessSetup& getProcessSetup() const { return mProcessSetup; }

    /** Adds flags of IProcessContextRequirements::Flags to what getProcessContextRequirements
        reports. */
    void addProcessContextRequirements (uint32 flags) { mProcessContextRequirements |= flags; }

    //==============================================================================
    OBJ_METHODS (SingleComponentEffect, EditControllerEx1)
    DEFINE_INTERFACES
        DEF_INTERFACE (IComponent)
        DEF_INTERFACE (IAudioProcessor)
        DEF_INTERFACE (IProcessContextRequirements)
    END_DEFINE_INTERFACES (EditControllerEx1)
    REFCOUNT_METHODS (EditControllerEx1)

protected:
    /** The bus list of a media type and direction, or nullptr for an unknown type. */
    BusList* getBusList (MediaType type, BusDirection dir);

    ProcessSetup mProcessSetup;
    uint32 mProcessContextRequirements = 0;
    BusList mAudioInputs { kAudio, kInput };
    BusList mAudioOutputs { kAudio, kOutput };
    BusList mEventInputs { kEvent, kInput };
    BusList mEventOutputs { kEvent, kOutput };
};
} // namespace Vst
} // namespace Steinberg
