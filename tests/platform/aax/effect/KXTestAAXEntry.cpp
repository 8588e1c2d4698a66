// A tiny gain effect that exports the ACF entry points, so the host harness can load, describe
// and run it like a real AAX library.
#include "platform/KXExport.h"
#include "platform/aax/AAX_ACF.h"
#include "platform/aax/AAX_ICollection.h"
#include "tests/platform/aax/effect/KXTestAAXDirectData.h"
#include "tests/platform/aax/effect/KXTestAAXEffectGUI.h"
#include "tests/platform/aax/effect/KXTestAAXEffectParameters.h"
#include "tests/platform/aax/effect/KXTestAAXLayout.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
using namespace KXTestAAX;

// Slots are untyped, so the cast is unchecked: T must match what describeComponent declares for
// that field index. The result points at the field's storage, not at a copy.
template <typename T>
T* fieldPointer (void* const* record, AAX_CFieldIndex field)
{
    return static_cast<T*> (record[field]);
}

// Takes a range of context record pointers and processes each record on its own: pick up the field
// pointers, apply the gain to the audio, then update the engine's counters and the meter.
void processBlocks (void* const* begin, void* const* end)
{
    for (auto* it = begin; it != end; ++it)
    {
        auto* const* record = static_cast<void* const*> (*it);
        // The owner field's storage holds a pointer. While that is null the record is skipped
        // before its engine is read, so outputs, counters and meter keep their old contents.
        if (record == nullptr || *fieldPointer<void*> (record, kFieldOwner) == nullptr)
            continue;

        auto* engine = fieldPointer<Engine> (record, kFieldEngine);
        const auto* coefficients = fieldPointer<const Coefficients> (record, kFieldCoefficients);
        const int32_t frames = *fieldPointer<const int32_t> (record, kFieldFrames);
        auto* const* inputs = fieldPointer<float* const> (record, kFieldInput);
        auto* const* outputs = fieldPointer<float* const> (record, kFieldOutput);
        // Bypass replaces the gain with unity instead of skipping the work, so outputs are still
        // written. With gain 0.5 and bypass 1, an input of 0.8 comes out as 0.8, not 0.4.
        const float gain = coefficients->bypass != 0 ? 1.0f : coefficients->gain;

        // One peak covers all channels and is measured after the gain: samples 0.5 and -0.9 at
        // gain 2 give 1.8. A block of zero frames reports 0.
        float peak = 0.0f;
        // The channel count comes from the engine, not the record, so it must not exceed the
        // number of channel pointers behind the input and output fields.
        for (int32_t c = 0; c < engine->channels; ++c)
            for (int32_t i = 0; i < frames; ++i)
            {
                outputs[c][i] = inputs[c][i] * gain;
                peak = std::max (peak, std::fabs (outputs[c][i]));
            }

        // Blocks are counted even when they hold zero frames; skipped records are not counted.
        ++engine->blocks;
        engine->frames += static_cast<uint64_t> (frames);
        engine->lastGain = gain;
        *fieldPointer<float* const> (record, kFieldMeters)[0] = peak;
    }
}

// Leaves its trace in the engine itself, so the engine has to be built first: building it after
// this call would put initCalls back to 0 and lastInitAction to -1. The action is recorded but
// does not change what happens.
int32_t initInstance (const void* contextRecord, int32_t action)
{
    auto* const* record = static_cast<void* const*> (contextRecord);
    auto* engine = fieldPointer<Engine> (record, kFieldEngine);
    ++engine->initCalls;
    engine->lastInitAction = action;
    return AAX_SUCCESS;
}

// The object is cast to its interface before it becomes a void pointer, because a base can sit at
// another address than the whole object; the receiver must cast back to that same interface.
// Failed allocation gives null, not an exception.
void* createParameters() { return static_cast<AAX_IEffectParameters*> (new (std::nothrow) KXTestAAXEffectParameters()); }
void* createGUI() { return static_cast<AAX_IEffectGUI*> (new (std::nothrow) KXTestAAXEffectGUI()); }
void* createDirectData() { return static_cast<AAX_IEffectDirectData*> (new (std::nothrow) KXTestAAXDirectData()); }

void describeComponent (AAX_IComponentDescriptor& component, int32_t channels)
{
    // The caller passes the same descriptor for mono and stereo, so the fields of the previous
    // pass must go before they are declared again.
    AAX_Result err = component.Clear();
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddAudioIn (kFieldInput);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddAudioOut (kFieldOutput);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddAudioBufferLength (kFieldFrames);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddClock (kFieldClock);
    AAX_ASSERT (err == AAX_SUCCESS);
    // processBlocks reads this port as a Coefficients struct, so the packet size has to follow
    // that type, 16 bytes at present.
    err = component.AddDataInPort (kFieldCoefficients, sizeof (Coefficients), 1);
    AAX_ASSERT (err == AAX_SUCCESS);
    // The size includes alignment padding: the members before scratch take 36 bytes, scratch
    // starts at 64, and the whole engine needs 128.
    err = component.AddPrivateData (kFieldEngine, sizeof (Engine), 0);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddPrivateData (kFieldOwner, sizeof (void*), 0);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component.AddPrivateData (kFieldSpare, 56, 0);
    AAX_ASSERT (err == AAX_SUCCESS);
    const AAX_CTypeID meters[] = { kMeterPeak };
    // The count must match the array. One id means one tap, and processBlocks writes only tap 0.
    err = component.AddMeters (kFieldMeters, meters, 1);
    AAX_ASSERT (err == AAX_SUCCESS);

    AAX_IPropertyMap* properties = component.NewPropertyMap();
    // Without a map the properties are left out and the callbacks below are registered with a null
    // map.
    if (properties != nullptr)
    {
        const AAX_EStemFormat stem = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
        properties->AddProperty (51, stem);
        properties->AddProperty (52, stem);
        // Adding the channel count gives each width its own id: the base code plus 1 for mono,
        // plus 2 for stereo.
        properties->AddProperty (13, static_cast<AAX_CPropertyValue> (AAX_FourCC ("Tst0") + static_cast<uint32_t> (channels)));
        const AAX_IdentifierTriad ids[] = { { kManufacturer, kProduct, AAX_FourCC ("Dsp1") },
                                            { kManufacturer, kProduct, AAX_FourCC ("Nat1") } };
        properties->AddPropertyWithIDArray (22, ids, 2);
    }
    err = component.AddProcessProc_Native (processBlocks, properties, initInstance);
    AAX_ASSERT (err == AAX_SUCCESS);
}

// Runs as the callback given to AAX_RegisterPlugin. Each early return comes before AddEffect, so a
// failed description leaves the collection without this effect.
AAX_Result describeTestEffect (AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (effect == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (component == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Each width is added before the next pass clears and refills the same component object.
    for (int32_t channels = 1; channels <= 2; ++channels)
    {
        describeComponent (*component, channels);
        const AAX_Result err = effect->AddComponent (component);
        AAX_ASSERT (err == AAX_SUCCESS);
    }

    effect->AddName ("KX Test Gain");
    effect->AddName ("TestGain");
    effect->AddCategory (0x0002);
    effect->AddProcPtr (createDirectData, AAX_ProcPtrID_Create_EffectDirectData);
    effect->AddProcPtr (createGUI, AAX_ProcPtrID_Create_EffectGUI);
    effect->AddProcPtr (createParameters, AAX_ProcPtrID_Create_EffectParameters);

    // A missing map here only skips the properties, whereas a missing meter map below ends the
    // description with an error.
    if (AAX_IPropertyMap* properties = effect->NewPropertyMap())
    {
        properties->AddProperty (11, static_cast<AAX_CPropertyValue> (kManufacturer));
        properties->AddProperty (12, static_cast<AAX_CPropertyValue> (kProduct));
        effect->SetProperties (properties);
    }
    AAX_IPropertyMap* meterProperties = effect->NewPropertyMap();
    if (meterProperties == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    meterProperties->AddProperty (200, 0);
    meterProperties->AddProperty (201, 0);
    effect->AddMeterDescription (kMeterPeak, "Peak", meterProperties);

    // The effect joins the collection only once its components, names, factories and meter are in
    // place.
    collection->AddEffect (kEffectId, effect);
    collection->SetManufacturerName ("KX Test");
    collection->AddPackageName ("KX Test Gain");
    return AAX_SUCCESS;
}
} // namespace

KX_EXPORT int32_t ACFStartup (void* host) { return AAX_Startup (host); }
KX_EXPORT int32_t ACFShutdown (void* host) { return AAX_Shutdown (host); }
// The one entry point that contributes something of its own, the describe callback; the others
// pass their arguments straight on.
KX_EXPORT int32_t ACFRegisterPlugin (void* host, void** out) { return AAX_RegisterPlugin (host, out, describeTestEffect); }
KX_EXPORT int32_t ACFRegisterComponent (void* host, uint32_t index, void** out) { return AAX_RegisterComponent (host, index, out); }
KX_EXPORT int32_t ACFGetClassFactory (void* host, const void* classId, const void* interfaceId, void** out)
{
    return AAX_GetClassFactory (host, classId, interfaceId, out);
}
KX_EXPORT int32_t ACFGetSDKVersion (uint64_t* version) { return AAX_GetSDKVersion (version); }
KX_EXPORT int32_t ACFCanUnloadNow (void* host) { return AAX_CanUnloadNow (host); }
