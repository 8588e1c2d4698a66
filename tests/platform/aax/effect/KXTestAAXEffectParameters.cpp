/*
 * Defines three parameters and turns their values into coefficient packets for the algorithm.
 * Updates and restored chunks do not post anything themselves: they set mDirty, and the next
 * GenerateCoefficients builds one packet from the current values. EffectInit must run first, since
 * it creates the parameters and posts the first packet. ResetFieldData prepares the private fields
 * the algorithm works on.
 */
#include "tests/platform/aax/effect/KXTestAAXEffectParameters.h"

#include "platform/aax/AAX_CBinaryDisplayDelegate.h"
#include "platform/aax/AAX_CBinaryTaperDelegate.h"
#include "platform/aax/AAX_CLinearTaperDelegate.h"
#include "platform/aax/AAX_CNumberDisplayDelegate.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_CStateDisplayDelegate.h"
#include "platform/aax/AAX_CStateTaperDelegate.h"
#include "platform/aax/AAX_CUnitDisplayDelegateDecorator.h"
#include "platform/aax/AAX_IAutomationDelegate.h"
#include "platform/aax/AAX_IController.h"
#include "tests/platform/aax/effect/KXTestAAXLayout.h"

#include <cstring>
#include <new>

AAX_Result KXTestAAXEffectParameters::EffectInit()
{
    // Static storage keeps the names valid after this method returns, whether or not the delegate
    // copies them.
    static const char* const kModes[] = { "Soft", "Mid", "Hard" };

    auto* gain = new AAX_CParameter<float> ("gain", AAX_CString ("Gain"), 1.0f, AAX_CLinearTaperDelegate<float, -1> (0.0f, 2.0f),
                                            AAX_CUnitDisplayDelegateDecorator<float> (AAX_CNumberDisplayDelegate<float, 2, 0>(), " x"),
                                            true);
    // 201 steps over a range of 0 to 2 make each step 0.01.
    gain->SetNumberOfSteps (201);
    auto* bypass = new AAX_CParameter<bool> ("bypass", AAX_CString ("Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
                                             AAX_CBinaryDisplayDelegate<bool> ("off", "on"), true);
    bypass->SetNumberOfSteps (2);
    bypass->SetType (AAX_eParameterType_Discrete);
    auto* mode = new AAX_CParameter<int32_t> ("mode", AAX_CString ("Mode"), 1, AAX_CStateTaperDelegate<int32_t> (0, 2),
                                              AAX_CStateDisplayDelegate<int32_t> (3, kModes), true);
    mode->SetNumberOfSteps (3);
    mode->SetType (AAX_eParameterType_Discrete);

    // The order of these calls fixes the parameter indices and the order of registration below.
    mParameterManager.AddParameter (gain);
    mParameterManager.AddParameter (bypass);
    mParameterManager.AddParameter (mode);

    if (auto* automation = AutomationDelegate())
        for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
            automation->RegisterParameter (mParameterManager.GetParameter (i)->GetIdentifier());

    // Without this GenerateCoefficients could return early and the algorithm would start without a
    // packet.
    mDirty = true;
    return GenerateCoefficients();
}

AAX_Result KXTestAAXEffectParameters::GetMasterBypassParameter (AAX_IString* id) const
{
    if (id != nullptr)
        id->Set ("bypass");
    return AAX_SUCCESS;
}

AAX_Result KXTestAAXEffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source)
{
    const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue (id, value, source);
    // A refused update, such as one for an unknown id, causes no new packet.
    if (result == AAX_SUCCESS)
        mDirty = true;
    return result;
}

AAX_Result KXTestAAXEffectParameters::SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    const AAX_Result result = AAX_CEffectParameters::SetChunk (chunkId, chunk);
    if (result == AAX_SUCCESS)
        mDirty = true;
    return result;
}

AAX_Result KXTestAAXEffectParameters::GenerateCoefficients()
{
    // The flag is read and cleared in one step, before the values are read. A change that arrives
    // while the packet is being built sets it again and gets a packet of its own; clearing it
    // afterwards would lose that change.
    if (! mDirty.exchange (false))
        return AAX_SUCCESS;

    KXTestAAX::Coefficients packet;
    if (auto* p = mParameterManager.GetParameterByID ("gain"))
        p->GetValueAsFloat (&packet.gain);
    bool bypassed = false;
    if (auto* p = mParameterManager.GetParameterByID ("bypass"))
        p->GetValueAsBool (&bypassed);
    packet.bypass = bypassed ? 1 : 0;
    // The number is used up even if posting fails, so serials rise but can skip values.
    packet.serial = ++mSerial;

    // A missing controller is handled like a failed post.
    const AAX_Result result = Controller() != nullptr ? Controller()->PostPacket (KXTestAAX::kFieldCoefficients, &packet, sizeof (packet))
                                                      : AAX_ERROR_NULL_OBJECT;
    if (result != AAX_SUCCESS)
        mDirty = true; // the next call tries again
    return result;
}

AAX_Result KXTestAAXEffectParameters::ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const
{
    if (field == KXTestAAX::kFieldEngine)
    {
        // The engine is built in place: the host must give room and alignment for it.
        if (data == nullptr || size < sizeof (KXTestAAX::Engine)
            || reinterpret_cast<uintptr_t> (data) % alignof (KXTestAAX::Engine) != 0)
            return AAX_ERROR_INVALID_ARGUMENT;
        // Placement new constructs the engine in the host's memory, so nothing is allocated here
        // and the pointer must not be deleted.
        auto* engine = new (data) KXTestAAX::Engine();
        // Mono is the fallback when there is no controller to ask, which gives one channel.
        AAX_EStemFormat input = AAX_eStemFormat_Mono;
        if (Controller() != nullptr)
            Controller()->GetInputStemFormat (&input);
        engine->channels = AAX_StemFormatChannelCount (input);
        return AAX_SUCCESS;
    }
    if (field == KXTestAAX::kFieldOwner)
    {
        if (data == nullptr || size != sizeof (void*))
            return AAX_ERROR_INVALID_ARGUMENT;
        const void* self = this;
        // The field receives the address of this object, not a copy of it, so it is valid only as
        // long as the object lives.
        std::memcpy (data, &self, sizeof (self));
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::ResetFieldData (field, data, size);
}
