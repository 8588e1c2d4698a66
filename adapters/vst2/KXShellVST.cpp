#include "adapters/vst2/KXShellVST.h"

#include "adapters/common/KXVST3ClassDescription.h"
#include "adapters/vst2/KXShellVSTInstanceParameterController.h"
#include "adapters/vst2/KXVST2Globals.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRATransportCallbacks.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"

#include <cstring>
#include <memory>

namespace
{
constexpr VstInt32 kClassIdSelector = static_cast<VstInt32> (KXFourCC ("stCA"));
constexpr VstInt32 kClassIdSelectorAlt = static_cast<VstInt32> (KXFourCC ("stCa"));
constexpr VstIntPtr kClassIdValue = static_cast<VstIntPtr> (KXFourCC ("FUID"));
constexpr double kDefaultTempo = 120.0;
} // namespace

//==============================================================================
KXShellVST::KXShellVST (audioMasterCallback audioMaster)
    : KXShellVSTEffectBase (audioMaster)
{
    setNumInputs (2);
    setNumOutputs (2);
    setInitialDelay (0);
    allocateArrangements();
    instantiatePlugIn();

    if (mPlugIn != nullptr)
    {
        mNumParameters = static_cast<uint32_t> (std::max (0, mPlugIn->getNumParameters()));
        if (auto* type = mPlugIn->getPlugInType())
        {
            mManufacturerCode = type->getManufacturerCode();
            mTypeCode = type->getPlugInTypeCode();
            const auto aliases = type->getAliases();
            mProductName = aliases.empty() ? std::string() : aliases.front();
            mVendorName = type->getManufacturerName();
        }
    }
    setUniqueID (static_cast<VstInt32> (mTypeCode));

    // The newest effect answers the environment's tempo getter, through a source that it
    // detaches from before it dies.
    mTempoSource = std::make_shared<QRATransportSource<KXShellVST>> (*this);
    QRATransportCallbacks callbacks;
    callbacks.enabled = true;
    callbacks.tempo = [source = mTempoSource] {
        return source->ask (kDefaultTempo, [] (KXShellVST& effect) {
            double position = 0.0;
            double tempo = kDefaultTempo;
            return effect.getPositionAndTempo (position, tempo) == 0 ? tempo : kDefaultTempo;
        });
    };
    gVST2Environment.installTransportCallbacks (this, callbacks);
}

KXShellVST::~KXShellVST()
{
    stopWatchdog();

    gVST2Environment.withdrawTransportCallbacks (this);
    mTempoSource->detach();
}

//==============================================================================
VstIntPtr KXShellVST::vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt)
{
    if ((selector == kClassIdSelector || selector == kClassIdSelectorAlt) && value == kClassIdValue)
    {
        const auto description = KX::makeVST3ClassDescription();
        if (ptr != nullptr && description.mClassId.isValid())
        {
            std::memcpy (ptr, description.mClassId.toTUID(), sizeof (Steinberg::TUID));
            return 1;
        }
    }

    return KXShellVSTEffectBase::vendorSpecific (selector, value, ptr, opt);
}

//==============================================================================
void KXShellVST::runResetSequence()
{
    if (mPlugIn == nullptr)
        return;

    mPlugIn->setSampleRate (getSampleRate());
    mPlugIn->invalidateAllParameters();
    mPlugIn->resetProcessing();
    mPlugIn->resetProcessingDone();
}

void KXShellVST::resetProcessing()
{
    if (mPlugIn != nullptr)
        mPlugIn->resetProcessing();
}

void KXShellVST::resetInstance()
{
    if (mPlugIn != nullptr)
        mPlugIn->initializeProcessing();
    mProcessed.store (false);
    runResetSequence();
}

void KXShellVST::resetAfterStall()
{
    mProcessed.store (false);
    if (mPlugIn == nullptr)
        return;

    // The parameter side: new coefficients for the rate reach the engine through its queue.
    mPlugIn->setSampleRate (getSharedSampleRate());
    mPlugIn->invalidateAllParameters();
}

void KXShellVST::resetEngineAfterStall()
{
    if (mPlugIn == nullptr)
        return;

    mPlugIn->resetProcessing();
    mPlugIn->resetProcessingDone();
}

void KXShellVST::instantiatePlugIn()
{
    instantiatePlugInForChannels();
}

void KXShellVST::instantiatePlugInForChannels()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    const int32_t typeIndex = mNumInputs - 1;
    if (typeIndex == mTypeIndex)
        return;

    // The arrangements only let through counts that a type exists for; a missing type (or group)
    // leaves the current instance in place rather than ending up with none.
    IQRAPlugInType* type = gVST2TypeGroup != nullptr ? gVST2TypeGroup->getPlugInType (typeIndex) : nullptr;
    if (type == nullptr)
        return;

    KXGenericPreset preset;
    const bool carried = mPlugIn != nullptr;
    if (carried)
        mPlugIn->getCurrentPreset (preset, true);

    IQRAPlugIn* created = type->createPlugInInstance();
    if (created == nullptr)
        return;

    mTypeIndex = typeIndex;
    mWantsSamplePosition = type->wantsSamplePosition();

    stopWatchingInstance();
    std::unique_ptr<IQRAPlugIn> previous (mPlugIn);
    mPlugIn = created;

    if (previous != nullptr)
    {
        // The old instance leaves this effect before its deletion is handed to the message
        // thread: nothing it does there reaches our controller or processing host. Should the
        // queue refuse the message, destroying it deletes the instance all the same.
        previous->setParameterController (nullptr);
        previous->setProcessingHost (nullptr);
        KXPortableMessageDispatcher::getInstance().post (
            makePortableLambdaMessage ([old = std::shared_ptr<IQRAPlugIn> (std::move (previous))]() mutable { old.reset(); }));
    }

    auto* controller = new KXShellVSTInstanceParameterController (this);
    delete mParameterController;
    mParameterController = controller;
    mPlugIn->setParameterController (mParameterController);
    mPlugIn->setProcessingHost (&mProcessingHost);

    if (carried)
        mPlugIn->restoreHostState (preset, 1);
    watchInstance();

    // The type's tail is a time (see IQRAPlugInType::getTailSamples); getGetTailSize turns it
    // into samples at the rate of the moment.
    mTailSeconds = static_cast<float> (mPlugIn->getTailSamples());

    mPlugIn->setMaxBlockSize (static_cast<uint32_t> (getBlockSize()));
    mPlugIn->setBlockSize (static_cast<uint32_t> (getBlockSize()));
    mPlugIn->prepareToProcess();

    mProcessed.store (false);
    runResetSequence();
    reloadEditorPlugInUI();
}
