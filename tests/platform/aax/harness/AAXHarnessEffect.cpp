/*
 * Acts as the host of one effect from insertion to removal. The constructor copies a component,
 * takes its callbacks, declares its packet ports and initialises the parameters object, on which
 * algorithm instances, direct data and editor all depend. Each render hands the newest posted
 * packets to the instances' context records and makes one callback for all of them. The
 * controller, automation and transport are shared by these objects, so the destructor takes the
 * dependants down before the parameters.
 */
#include "tests/platform/aax/harness/AAXHarnessEffect.h"

#include "platform/aax/AAX_IEffectDirectData.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/platform/aax/harness/AAXPrivateDataAccess.h"

namespace KXTest
{
namespace
{
    // An index past the end gives an empty component rather than an error: it has no process
    // procs, so mProcess stays null and render does nothing.
    AAX_CComponentDescriptor pickComponent (const AAX_CEffectDescriptor& effect, size_t index)
    {
        const auto& components = effect.GetComponents();
        return index < components.size() ? AAX_CComponentDescriptor (*components[index]) : AAX_CComponentDescriptor();
    }

    AAX_EStemFormat stemProperty (const AAX_CComponentDescriptor& component, AAX_EProperty property)
    {
        AAX_CPropertyValue value = AAX_eStemFormat_Mono;
        if (! component.GetProcessProcs().empty())
            component.GetProcessProcs().front().properties.GetProperty (property, &value);
        return value;
    }
}

// mController is built from mComponent, so mComponent must stay declared before it in the class:
// members are initialised in declaration order. The effect descriptor is kept by reference and
// must outlive this object, since directData and gui still create from it later.
AAXHarnessEffect::AAXHarnessEffect (const AAX_CEffectDescriptor& effect, size_t componentIndex, float sampleRate)
    : mEffect (effect),
      mComponent (pickComponent (effect, componentIndex)),
      mController (stemProperty (mComponent, 51), stemProperty (mComponent, 52), sampleRate)
{
    if (! mComponent.GetProcessProcs().empty())
    {
        mProcess = mComponent.GetProcessProcs().front().process;
        mInstanceInit = mComponent.GetProcessProcs().front().instanceInit;
    }
    // Ports are declared before Initialize, so packets the effect posts while initialising already
    // find them.
    for (const auto& f : mComponent.GetFields())
        if (f.kind == AAX_CComponentDescriptor::FieldKind::dataInPort)
            mController.declarePort (f.index, f.size);

    mParameters = static_cast<AAX_IEffectParameters*> (effect.GetProcedures().Create (AAX_ProcPtrID_Create_EffectParameters));
    if (mParameters != nullptr)
    {
        mAutomation.setEffect (mParameters);
        // A failed Initialize does not drop the object; the caller has to look at initResult.
        // Without an object that result stays AAX_ERROR_NULL_OBJECT.
        mInitResult = mParameters->Initialize (&mController, &mAutomation, &mTransport);
    }
}

// With components of mono and stereo input, in that order, stereo gives 1 and a format neither has
// gives 2.
size_t AAXHarnessEffect::findComponent (const AAX_CEffectDescriptor& effect, AAX_EStemFormat stem)
{
    const auto& components = effect.GetComponents();
    for (size_t i = 0; i < components.size(); ++i)
    {
        AAX_CPropertyValue input = 0;
        for (const auto& proc : components[i]->GetProcessProcs())
            if (proc.properties.GetProperty (51, &input) && input == stem)
                return i;
    }
    return components.size();
}

// The editor and direct-data objects were given the parameters pointer, so they go before the
// parameters object. The automation is unhooked just before the delete so that it keeps no
// dangling pointer.
AAXHarnessEffect::~AAXHarnessEffect()
{
    if (mGui != nullptr)
    {
        mGui->SetViewContainer (nullptr);
        mGui->Uninitialize();
        delete mGui;
    }
    if (mDirectData != nullptr)
    {
        mDirectData->Uninitialize();
        delete mDirectData;
    }
    // The removing callback needs the record's memory, so it runs for every instance before clear
    // frees the records.
    for (auto& instance : mInstances)
        if (mInstanceInit != nullptr)
            mInstanceInit (instance->record(), AAX_InitAction_Removing);
    mInstances.clear();

    if (mParameters != nullptr)
    {
        mParameters->Uninitialize();
        mAutomation.setEffect (nullptr);
        delete mParameters;
    }
}

AAXContextRecord* AAXHarnessEffect::addAlgorithmInstance (int32_t maxFrames)
{
    if (mParameters == nullptr)
        return nullptr;

    const int32_t inputs = AAX_StemFormatChannelCount (stemProperty (mComponent, 51));
    const int32_t outputs = AAX_StemFormatChannelCount (stemProperty (mComponent, 52));
    auto record = std::make_unique<AAXContextRecord> (mComponent, inputs, outputs, maxFrames);
    // On failure the local unique_ptr frees the record. The adding callback has not run yet, so no
    // removing callback is owed.
    if (resetAlgorithmInstanceFields (*record) != AAX_SUCCESS)
        return nullptr;

    if (mInstanceInit != nullptr)
        mInstanceInit (record->record(), AAX_InitAction_Adding);
    // The vector holds pointers to the records, so the address returned stays valid when later
    // instances make the vector grow.
    mInstances.push_back (std::move (record));
    return mInstances.back().get();
}

// Stops at the first field that fails, leaving the later ones as they were. It uses mParameters
// unchecked, so callers must rule out null first.
AAX_Result AAXHarnessEffect::resetAlgorithmInstanceFields (AAXContextRecord& record)
{
    for (const auto& f : record.fields())
    {
        if (f.kind != AAX_CComponentDescriptor::FieldKind::privateData)
            continue;
        const AAX_Result result = mParameters->ResetFieldData (f.index, record.fieldData (f.index), f.size);
        if (result != AAX_SUCCESS)
            return result;
    }
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessEffect::resetAlgorithmInstance (AAXContextRecord& record)
{
    if (mParameters == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = resetAlgorithmInstanceFields (record);
    // The callback runs only once all private fields have been refilled; its own result is not
    // looked at.
    if (result == AAX_SUCCESS && mInstanceInit != nullptr)
        mInstanceInit (record.record(), AAX_InitAction_Resetting);
    return result;
}

void AAXHarnessEffect::render (int32_t frames)
{
    // Returning here also leaves the clock where it was.
    if (mProcess == nullptr || mInstances.empty())
        return;

    std::vector<void*> records;
    for (auto& instance : mInstances)
    {
        // Before a port's first packet the copy returns false and the field keeps its content.
        for (const auto& f : instance->fields())
            if (f.kind == AAX_CComponentDescriptor::FieldKind::dataInPort)
                mController.copyLatestPacket (f.index, instance->fieldData (f.index), f.size);
        instance->setFrames (frames);
        // All instances of a block get the same clock, which moves on only after the callback: two
        // blocks of 512 frames see 0 and 512, and leave mClock at 1024.
        instance->setClock (mClock);
        records.push_back (instance->record());
    }
    // The callback takes the records as a begin pointer and a pointer one past the last.
    mProcess (records.data(), records.data() + records.size());
    mClock += frames;
}

AAX_IEffectDirectData* AAXHarnessEffect::directData()
{
    // Created on the first call and reused afterwards. If creation gives null, the next call tries
    // again.
    if (mDirectData == nullptr && mParameters != nullptr)
    {
        mDirectData = static_cast<AAX_IEffectDirectData*> (mEffect.GetProcedures().Create (AAX_ProcPtrID_Create_EffectDirectData));
        if (mDirectData != nullptr)
            mDirectData->Initialize (&mController, mParameters);
    }
    return mDirectData;
}

AAX_Result AAXHarnessEffect::directDataTimerWakeup()
{
    auto* data = directData();
    if (data == nullptr || mInstances.empty())
        return AAX_ERROR_NULL_OBJECT;
    // The access object lives only for this call, so the direct-data object must not keep its
    // address.
    AAXPrivateDataAccess access (*mInstances.front());
    return data->TimerWakeup (&access);
}

AAX_IEffectGUI* AAXHarnessEffect::gui()
{
    // Made on demand like the direct-data object, but also given the transport.
    if (mGui == nullptr && mParameters != nullptr)
    {
        mGui = static_cast<AAX_IEffectGUI*> (mEffect.GetProcedures().Create (AAX_ProcPtrID_Create_EffectGUI));
        if (mGui != nullptr)
            mGui->Initialize (&mController, mParameters, &mTransport);
    }
    return mGui;
}
} // namespace KXTest
