#include "adapters/aax/KXShell_EffectParameters.h"

#include "adapters/aax/KXAAXLegacyChunks.h"
#include "adapters/common/KXParameterValueText.h"
#include "adapters/aax/KXShellAAXInstanceParameterController.h"
#include "adapters/aax/KXShellAAXPH.h"
#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXParameterSet.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXCodes.h"
#include "core/support/KXHeldLock.h"
#include "core/support/KXLog.h"
#include "core/support/KXRefuseOnException.h"
#include "platform/aax/AAX_IAutomationDelegate.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_ITransport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr AAX_CTypeID kInsertPosition = 0x41586970u; // 'AXip'
constexpr AAX_CTypeID kSessionLoaded = 0x4158706Fu;  // 'AXpo'
constexpr AAX_CTypeID kSessionOpened = 0x4158736Fu;  // 'AXso'
constexpr AAX_CTypeID kWindowSize = 0x41587773u;     // 'AXws'
constexpr AAX_CTypeID kTrackName = 0x4158746Eu;      // 'AXtn'
constexpr AAX_CTypeID kDynamicsCurve = 0x41586479u;  // 'AXdy'
constexpr AAX_CTypeID kEqCurve = 0x41586571u;        // 'AXeq'
constexpr AAX_CTypeID kAllStateChunk = 0x416C6C20u;  // 'All '

using KX::kBypassParameterId;

// AAX texts have no fixed room (the host names a length per call); names are compared over as
// many bytes as a VST3 host gives a text.
const KX::KXValueTextRules kValueTextRules { 128, "<oor>" };

std::string idOf (uint32_t code) { return fourCharCodeToString (code); }

void setText (AAX_IString* out, const char* text)
{
    if (out != nullptr)
        out->Set (text != nullptr ? text : "");
}

/** Effects whose host delivery is in progress on this thread. A delivery that comes back into
    the same effect on the same thread (the instance pushing the value on to the host, which
    answers at once) is dropped; other threads and other effects are not affected. */
thread_local std::vector<const void*> tEffectsInHostUpdate;

struct HostUpdateScope
{
    explicit HostUpdateScope (const void* effect) : mEffect (effect)
    {
        mNested = std::find (tEffectsInHostUpdate.begin(), tEffectsInHostUpdate.end(), effect) != tEffectsInHostUpdate.end();
        if (! mNested)
            tEffectsInHostUpdate.push_back (effect);
    }

    ~HostUpdateScope()
    {
        if (mNested)
            return;
        const auto it = std::find (tEffectsInHostUpdate.begin(), tEffectsInHostUpdate.end(), mEffect);
        if (it != tEffectsInHostUpdate.end())
            tEffectsInHostUpdate.erase (it);
    }

    HostUpdateScope (const HostUpdateScope&) = delete;
    HostUpdateScope& operator= (const HostUpdateScope&) = delete;

    const void* mEffect;
    bool mNested = false;
};

/** The instance's parameter lock (empty for an instance without parameter values). Every path
    that ends in a coefficient generation while the instance dispatches a change already holds
    it, so the generation takes it first too. */
std::unique_lock<std::recursive_mutex> lockInstanceParameters (IQRAPlugIn* plugIn)
{
    if (auto* qra = dynamic_cast<QRAPlugIn*> (plugIn))
        if (auto* values = qra->getParameterValues())
            return std::unique_lock<std::recursive_mutex> (values->getParameterLock());
    return {};
}

/** Deletes an instance through its deleting destructor. */
struct InstanceRelease
{
    void operator() (IQRAPlugIn* plugIn) const
    {
        if (plugIn != nullptr)
            plugIn->release();
    }
};
using OwnedInstance = std::unique_ptr<IQRAPlugIn, InstanceRelease>;

int32_t truncateToInt (double value)
{
    if (! std::isfinite (value))
        return 0;
    return static_cast<int32_t> (std::clamp (value, static_cast<double> (INT32_MIN), static_cast<double> (INT32_MAX)));
}
} // namespace

//==============================================================================
KXShell_EffectParameters::KXShell_EffectParameters (IQRAPlugInEnvironment& environment, IQRAPlugInTypeGroup* typeGroup)
    : mEnvironment (environment),
      mTypeGroup (typeGroup),
      mProcessingHost (std::make_unique<KXShellPlugInProcessingHost> (&environment))
{
    mProcessingHost->setRemoteMode (true);
    mCoefficientField = kCoefficientField;
    installTempoSource();
}

void KXShell_EffectParameters::installTempoSource()
{
    // The newest effect's transport answers the environment's tempo getter (120 without one).
    mTempoSource = std::make_shared<QRATransportSource<KXShell_EffectParameters>> (*this);
    QRATransportCallbacks callbacks;
    callbacks.enabled = true;
    callbacks.tempo = [source = mTempoSource] {
        return source->ask (120.0, [] (KXShell_EffectParameters& effect) {
            double tempo = 120.0;
            const KXAAXCallGate::Pass pass (effect.mHostCalls);
            if (auto* transport = effect.Transport(); pass && transport != nullptr)
                transport->GetCurrentTempo (&tempo);
            return tempo;
        });
    };
    mEnvironment.installTransportCallbacks (this, callbacks);
}

KXShell_EffectParameters::~KXShell_EffectParameters()
{
    mPostedWork.detach();

    // Only the getter this effect installed: another live effect's stays.
    mEnvironment.withdrawTransportCallbacks (this);
    mTempoSource->detach();

    if (mParameterHandler != nullptr)
        mEnvironment.removeParameterHandler (mParameterHandler.get());
    // The instance's calls reach this effect no more once this returns (one in progress ends first).
    if (mParameterController != nullptr)
        mParameterController->detach();

    mProcessingHost->mCaptureArea = nullptr;
    mProcessingHost->mCaptureAreaSize = 0;

    // An editor's view, whose deletion its Uninitialize handed to the message thread, may still
    // read the instance there: the instance, and what it reaches of ours, go on the message thread
    // too, after that deletion. Nothing waits for it; when no message thread takes it, it goes here.
    // Without an editor's view it goes here at once (its group and environment may go next).
    struct Remains
    {
        OwnedInstance plugIn;
        std::unique_ptr<KXShellAAXInstanceParameterController> controller;
        std::unique_ptr<KXShellAAXPH> handler;
        std::unique_ptr<KXShellPlugInProcessingHost> processingHost;
        std::vector<uint32_t> meterWords;

        ~Remains()
        {
            if (plugIn != nullptr)
                plugIn->setParameterController (nullptr);
            plugIn.reset(); // leaves the processing host first
        }
    };
    auto remains = std::make_unique<Remains>();
    remains->plugIn.reset (mPlugIn.exchange (nullptr));
    remains->controller = std::move (mParameterController);
    remains->handler = std::move (mParameterHandler);
    remains->processingHost = std::move (mProcessingHost);
    remains->meterWords = std::move (mMeterWords);
    if (mEditorViewMade.load())
        KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([remains = std::move (remains)]() mutable { remains.reset(); }));
    else
        remains.reset();
}

//==============================================================================
AAX_Result KXShell_EffectParameters::EffectInit()
{
    const int32_t channels = getInputChannelCount();
    IQRAPlugInType* type = mTypeGroup != nullptr && channels >= 1 ? mTypeGroup->getPlugInType (channels - 1) : nullptr;
    if (type == nullptr)
    {
        logMessage (1, "Error: no plug-in type for %d input channels\n", static_cast<int> (channels));
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    IQRAPlugIn* plugIn = type->createPlugInInstance();
    if (plugIn == nullptr)
    {
        logMessage (1, "Error: the plug-in instance for %d input channels could not be made\n", static_cast<int> (channels));
        return AAX_ERROR_NULL_OBJECT;
    }
    plugIn->setMaxBlockSize (kMaxBlockSize);

    // The old instance hears nothing more from this effect before it is handed over for deletion.
    if (mParameterHandler != nullptr)
        mEnvironment.removeParameterHandler (mParameterHandler.get());
    mParameterHandler.reset();

    if (OwnedInstance old { mPlugIn.exchange (plugIn) })
    {
        old->setParameterController (nullptr);
        old->setProcessingHost (nullptr);
        // Deleted on the message thread; when no message thread takes it, the refused message
        // deletes it here.
        KXPortableMessageDispatcher::getInstance().post (makePortableLambdaMessage ([old = std::move (old)]() mutable { old.reset(); }));
    }

    mParameterController = std::make_unique<KXShellAAXInstanceParameterController> (this);
    plugIn->setParameterController (mParameterController.get());
    plugIn->setProcessingHost (mProcessingHost.get());

    const double rate = getSampleRate();
    plugIn->setSampleRate (rate);
    mProcessingHost->setSampleRate (rate);

    {
        const KXAAXCallGate::Pass pass (mHostCalls);
        if (auto* controller = Controller(); pass && controller != nullptr)
        {
            mReportedLatency = plugIn->getLatencySamples();
            controller->SetSignalLatency (static_cast<int32_t> (mReportedLatency.load()));
        }
    }

    mParameterHandler = std::make_unique<KXShellAAXPH> (plugIn, this);
    mEnvironment.addParameterHandler (mParameterHandler.get());

    setCaptureChannels (channels);
    mProcessingHost->mCaptureArea = reinterpret_cast<uint32_t*> (getCaptureBuffers());
    mProcessingHost->mCaptureAreaSize = static_cast<uint64_t> (mCaptureBuffers.size());
    mMeterWords.assign (plugIn->getMeterPacketWordCount(), 0u);
    mProcessingHost->mRemoteWordArea = mMeterWords.empty() ? nullptr : mMeterWords.data();

    plugIn->initializeProcessing();
    mDirty = true;

    const KXAAXCallGate::Pass pass (mHostCalls);
    if (auto* automation = AutomationDelegate(); pass && automation != nullptr)
        for (int32_t i = 0; pass && i < plugIn->getNumParameters(); ++i)
            automation->RegisterParameter (idOf (plugIn->getParameterId (i)).c_str());

    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::Uninitialize()
{
    // No call of ours into the host starts from here on, and those in progress on other threads
    // end first; the host's own thread then ends what the effect began with it.
    mHostCalls.close();
    auto* plugIn = mPlugIn.load();
    if (plugIn != nullptr)
        if (auto* automation = AutomationDelegate())
        {
            // A gesture begun and not ended (an editor's drag, cut short) is released: the host
            // would keep the control touched.
            std::vector<int32_t> touched;
            {
                const std::lock_guard<std::mutex> lock (mTouchLock);
                for (size_t i = 0; i < mTouches.size(); ++i)
                    if (mTouches[i] > 0 && static_cast<int32_t> (i) < plugIn->getNumParameters())
                        touched.push_back (static_cast<int32_t> (i));
                mTouches.clear();
            }
            for (const int32_t index : touched)
                automation->PostReleaseRequest (idOf (plugIn->getParameterId (index)).c_str());
            for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
                automation->UnregisterParameter (idOf (plugIn->getParameterId (i)).c_str());
        }
    return QRAAdapter_AAX_CEffectParameters::Uninitialize();
}

AAX_Result KXShell_EffectParameters::NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size)
{
    auto* plugIn = mPlugIn.load();
    switch (type)
    {
        case kInsertPosition:
            if (plugIn != nullptr && data != nullptr && size == 4)
            {
                int32_t position = 0;
                std::memcpy (&position, data, sizeof (position));
                plugIn->setInfoString2 (std::to_string (position));
            }
            break;

        case kSessionLoaded:
            mSessionLoading = false;
            break;

        case kSessionOpened:
        case kWindowSize:
            mSessionLoading = true;
            break;

        case kTrackName:
            if (plugIn != nullptr && data != nullptr)
                plugIn->setChannelName (static_cast<const AAX_IString*> (data)->Get());
            break;

        default:
            break;
    }
    return AAX_CEffectParameters::NotificationReceived (type, data, size);
}

//==============================================================================
int32_t KXShell_EffectParameters::findParameterIndex (AAX_CParamID id) const
{
    auto* plugIn = mPlugIn.load();
    if (plugIn == nullptr || id == nullptr || std::strlen (id) != 4)
        return -1;
    return plugIn->findParameterIndex (fourCCFromString (id));
}

AAX_Result KXShell_EffectParameters::GetNumberOfParameters (int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    auto* plugIn = mPlugIn.load();
    *count = plugIn != nullptr ? plugIn->getNumParameters() : 0;
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetMasterBypassParameter (AAX_IString* id) const
{
    setText (id, idOf (kBypassParameterId).c_str());
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterIsAutomatable (AAX_CParamID id, bool* automatable) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (automatable != nullptr)
        *automatable = mPlugIn.load()->isParameterAutomatable (index);
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    auto* plugIn = mPlugIn.load();
    const double minValue = plugIn->getParameterMin (index);
    const double maxValue = plugIn->getParameterMax (index);
    const double step = plugIn->getParameterStep (index);
    const uint32_t unitType = plugIn->getParameterUnitType (index);
    const int32_t count = truncateToInt (maxValue - minValue + 1.0);

    int32_t answer = 0;
    switch (plugIn->getParameterTaper (index))
    {
        case kKXTaperLinear:
            if (step == 1.0)
                answer = count;
            else if (unitType == 13)
                answer = truncateToInt ((maxValue - minValue) * 4.0);
            else if (unitType == 4)
                answer = 401;
            else
                answer = 201;
            break;
        case kKXTaperLogarithmic: answer = 201; break;
        case kKXTaperStepped: answer = count; break;
        case kKXTaperLogarithmic1000:
        case kKXTaperPower: answer = 801; break;
        default: return AAX_SUCCESS;
    }
    if (steps != nullptr)
        *steps = answer;
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterName (AAX_CParamID id, AAX_IString* name) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    setText (name, mPlugIn.load()->getParameterName (index));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (length <= 0)
    {
        setText (name, "");
        return AAX_SUCCESS;
    }
    std::vector<char> buffer (static_cast<size_t> (length) + 1, '\0');
    mPlugIn.load()->copyParameterName (index, buffer.data(), length + 1);
    buffer.back() = '\0';
    setText (name, buffer.data());
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    auto* plugIn = mPlugIn.load();
    const auto defaultValue = static_cast<float> (plugIn->getParameterDefault (index));
    if (value != nullptr)
        *value = static_cast<float> (plugIn->parameterValueToNormalized (index, defaultValue));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::SetParameterDefaultNormalizedValue (AAX_CParamID id, double)
{
    return findParameterIndex (id) < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (type != nullptr)
        *type = mPlugIn.load()->getParameterTaper (index) == kKXTaperStepped ? AAX_eParameterType_Discrete
                                                                              : AAX_eParameterType_Continuous;
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const
{
    if (findParameterIndex (id) < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (orientation != nullptr)
        *orientation = 0;
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameter (AAX_CParamID, AAX_IParameter** parameter)
{
    if (parameter != nullptr)
        *parameter = nullptr;
    return AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result KXShell_EffectParameters::GetParameterIndex (AAX_CParamID id, int32_t* index) const
{
    const int32_t found = findParameterIndex (id);
    if (index != nullptr)
        *index = found;
    return found < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterIDFromIndex (int32_t index, AAX_IString* id) const
{
    int32_t count = 0;
    GetNumberOfParameters (&count);
    if (index < 0 || index >= count)
        return AAX_ERROR_INVALID_PARAMETER_INDEX;
    setText (id, idOf (mPlugIn.load()->getParameterId (index)).c_str());
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    auto* plugIn = mPlugIn.load();
    // A text that stands for no value is refused: the host must not apply whatever its own
    // variable held as if the text had converted.
    const auto plain = KX::parseParameterValueText (*plugIn, index, text.Get(), kValueTextRules);
    if (! plain.has_value())
        return AAX_ERROR_INVALID_ARGUMENT;
    if (value != nullptr)
        *value = static_cast<float> (plugIn->parameterValueToNormalized (index, *plain));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text,
                                                                  int32_t maxLength) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    auto* plugIn = mPlugIn.load();
    const double plain = static_cast<float> (plugIn->normalizedToParameterValue (index, value));
    // The host's length counts characters; the terminator comes on top.
    const KX::KXValueTextRules rules { maxLength > 0 ? static_cast<size_t> (maxLength) + 1 : 0, kValueTextRules.outOfRange };
    setText (text, KX::formatParameterValueText (*plugIn, index, plain, rules).c_str());
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    auto* plugIn = mPlugIn.load();
    const double normalized = static_cast<float> (plugIn->parameterValueToNormalized (index, plugIn->getParameterValue (index)));
    return GetParameterStringFromValue (id, normalized, text, maxLength);
}

AAX_Result KXShell_EffectParameters::GetParameterNormalizedValue (AAX_CParamID id, double* value) const
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    auto* plugIn = mPlugIn.load();
    if (value != nullptr)
        *value = static_cast<float> (plugIn->parameterValueToNormalized (index, plugIn->getParameterValue (index)));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::SetParameterNormalizedValue (AAX_CParamID id, double value)
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // As a delivery takes it: outside 0..1 at the nearest end; NaN is no value at all.
    if (std::isnan (value))
        return AAX_ERROR_INVALID_ARGUMENT;
    requestValue (index, std::clamp (value, 0.0, 1.0));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::TouchParameter (AAX_CParamID id)
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    requestGesture (index, true);
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::ReleaseParameter (AAX_CParamID id)
{
    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    requestGesture (index, false);
    return AAX_SUCCESS;
}

void KXShell_EffectParameters::requestValue (int32_t index, double normalized)
{
    // One pass for the whole gesture: Uninitialize on another thread waits for its release too.
    // A host that uninitialises inside its answer to one of these requests, on this thread,
    // closes the pass: what the gesture has not asked yet is not asked (Uninitialize released
    // the touch), so each request checks it.
    const KXAAXCallGate::Pass pass (mHostCalls);
    auto* plugIn = mPlugIn.load();
    auto* automation = AutomationDelegate();
    if (! pass || plugIn == nullptr || automation == nullptr || index < 0 || index >= plugIn->getNumParameters())
        return;

    // An undo or redo step makes its edits inside a hold of the instance's parameter lock: the
    // instance takes each value at once, so that the step's next gesture records what this one
    // set however late the host answers. The host's answer to this request comes in order after
    // those to earlier ones, so the instance ends on the last value asked for.
    if (KX::KXHeldLock::heldOnThisThread())
    {
        const HostUpdateScope scope (this);
        storeHostValue (index, normalized);
    }

    // Requests go at once, on this thread, whatever lock it holds: the host answers each when it
    // processes it (at once on this thread, or later on one of its own), in the order made.
    const std::string id = idOf (plugIn->getParameterId (index));
    noteGesture (index, true);
    automation->PostTouchRequest (id.c_str());
    if (pass)
        automation->PostSetValueRequest (id.c_str(), normalized);
    if (pass)
        automation->PostReleaseRequest (id.c_str());
    noteGesture (index, false);
}

void KXShell_EffectParameters::requestGesture (int32_t index, bool begin)
{
    const KXAAXCallGate::Pass pass (mHostCalls);
    auto* plugIn = mPlugIn.load();
    auto* automation = AutomationDelegate();
    if (! pass || plugIn == nullptr || automation == nullptr || index < 0 || index >= plugIn->getNumParameters())
        return;
    const std::string id = idOf (plugIn->getParameterId (index));
    noteGesture (index, begin);
    if (begin)
        automation->PostTouchRequest (id.c_str());
    else
        automation->PostReleaseRequest (id.c_str());
}

void KXShell_EffectParameters::noteGesture (int32_t index, bool begin)
{
    const std::lock_guard<std::mutex> lock (mTouchLock);
    if (static_cast<size_t> (index) >= mTouches.size())
        mTouches.resize (static_cast<size_t> (index) + 1, 0);
    auto& touches = mTouches[static_cast<size_t> (index)];
    // A release with no touch of ours still goes: the host judges it.
    touches = begin ? touches + 1 : std::max (0, touches - 1);
}

AAX_Result KXShell_EffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource)
{
    const HostUpdateScope scope (this);
    if (scope.mNested)
        return AAX_SUCCESS;

    const int32_t index = findParameterIndex (id);
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    // A host's value outside 0..1 is taken at the nearest end; NaN is no value at all.
    if (std::isnan (value))
        return AAX_ERROR_INVALID_ARGUMENT;
    value = std::clamp (value, 0.0, 1.0);

    storeHostValue (index, value);
    {
        const KXAAXCallGate::Pass pass (mHostCalls);
        if (auto* automation = AutomationDelegate(); pass && automation != nullptr)
            automation->PostCurrentValue (id, value);
    }
    ++mNumberOfChanges;
    return AAX_SUCCESS;
}

//==============================================================================
AAX_Result KXShell_EffectParameters::GenerateCoefficients()
{
    IQRAPlugIn* plugIn = mPlugIn.load();
    if (plugIn == nullptr)
    {
        mDirty = false;
        return AAX_SUCCESS;
    }

    // The latency and the packets go to the host's controller under both locks, unlike the
    // plug-in's edits: each post hands the host a copy for its render side and returns, nothing
    // of the host's comes back into the effect from it, and only under the locks do the packets
    // reach the algorithm in the order the values were stored, beside the latency they run with.
    const auto parameterLock = lockInstanceParameters (plugIn);
    const std::lock_guard<std::recursive_mutex> generateLock (mGenerateLock);
    return generateLocked (plugIn);
}

AAX_Result KXShell_EffectParameters::generateLocked (IQRAPlugIn* plugIn)
{
    // Taken before the packets are built: a change that lands from here on sets the flag again
    // and is posted by the next generation.
    if (! mDirty.exchange (false))
        return AAX_SUCCESS;

    const uint32_t latency = plugIn->getLatencySamples();
    {
        const KXAAXCallGate::Pass pass (mHostCalls);
        if (auto* controller = Controller(); pass && controller != nullptr && latency != mReportedLatency.load())
        {
            mReportedLatency = latency;
            controller->SetSignalLatency (static_cast<int32_t> (latency));
        }
    }

    plugIn->setSampleRate (getSampleRate());

    struct Packets
    {
        IQRAPlugIn* plugIn;
        std::vector<QRAPacket*> list;
        ~Packets() { plugIn->releaseCoefficientUpdates (list); }
    } packets { plugIn, {} };
    plugIn->getCoefficientUpdates (packets.list);

    AAX_Result status = AAX_SUCCESS;
    for (const auto* packet : packets.list)
    {
        if (packet == nullptr || packet->mCode != 0)
            continue;
        if (packet->mData == nullptr || packet->mByteLength > UINT32_MAX)
        {
            status = AAX_ERROR_NULL_OBJECT;
            continue;
        }
        status = postPacket (packet->mData, static_cast<uint32_t> (packet->mByteLength));
    }

    if (status != AAX_SUCCESS)
    {
        mDirty = true;
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
}

void KXShell_EffectParameters::storeHostValue (int32_t index, double value)
{
    auto* plugIn = mPlugIn.load();
    if (plugIn == nullptr || index < 0 || index >= plugIn->getNumParameters())
        return;
    // The host holds values as floats: its echo of a value the instance holds more finely (one
    // restored from a chunk, or set past the host) is no change. Storing the rounded value would
    // be one, and for "AB Blend" it would blend the registers over the values just restored.
    const double plain = static_cast<float> (plugIn->normalizedToParameterValue (index, value));
    if (plain != static_cast<float> (plugIn->getParameterValue (index)))
        plugIn->setParameterValue (index, plain, false);
    // After the store: a generation on another thread between a flag set first and the store
    // would clear the flag and post the old values, and nothing would post the new ones.
    mDirty = true;
}

bool KXShell_EffectParameters::isApplyingHostUpdate() const noexcept
{
    return std::find (tEffectsInHostUpdate.begin(), tEffectsInHostUpdate.end(), static_cast<const void*> (this)) != tEffectsInHostUpdate.end();
}

void KXShell_EffectParameters::refreshCoefficients()
{
    mDirty = true;
    GenerateCoefficients();
}

AAX_Result KXShell_EffectParameters::ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const
{
    if (data == nullptr)
        return size == 0 ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;

    auto* plugIn = mPlugIn.load();
    if (field == kPlugInField)
    {
        if (size < sizeof (IQRAPlugIn*))
            return AAX_ERROR_INVALID_ARGUMENT;
        std::memset (data, 0, size);
        std::memcpy (data, &plugIn, sizeof (plugIn));
        return AAX_SUCCESS;
    }
    if (field == kDSPStateField && plugIn != nullptr)
    {
        plugIn->initDSPStateInBuffer (data, size);
        return AAX_SUCCESS;
    }
    std::memset (data, 0, size);
    return AAX_SUCCESS;
}

//==============================================================================
AAX_Result KXShell_EffectParameters::GetNumberOfChunks (int32_t* count) const
{
    return AAX_CEffectParameters::GetNumberOfChunks (count);
}

AAX_Result KXShell_EffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const
{
    if (index != 0)
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    if (chunkId != nullptr)
        *chunkId = kStateChunkID;
    return AAX_SUCCESS;
}

bool KXShell_EffectParameters::buildStateChunkData (std::vector<uint8_t>& bytes) const
{
    bytes.clear();
    auto* plugIn = mPlugIn.load();
    if (plugIn == nullptr)
        return true;

    KXGenericPreset preset;
    plugIn->getCurrentPreset (preset, true);
    MemoryStream stream (4096);
    if (! writeGenericPreset (preset, stream))
        return false;
    bytes.assign (stream.getData(), stream.getData() + stream.getSize());
    return true;
}

AAX_Result KXShell_EffectParameters::GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const
{
    if (size != nullptr)
        *size = 0;
    if (chunkId != kStateChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    return prepareStateChunk (size);
}

AAX_Result KXShell_EffectParameters::GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    if (chunkId != kStateChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    return serveStateChunk (chunk);
}

bool KXShell_EffectParameters::readChunkPreset (const AAX_SPlugInChunk& chunk, KXGenericPreset& preset)
{
    const size_t size = chunk.GetDataSize();
    if (size == 0 || size > UINT32_MAX)
        return false;
    MemoryStream stream (chunk.GetData(), static_cast<uint32_t> (size));
    if (! readGenericPreset (preset, stream))
        return false;
    for (const auto& [code, value] : preset)
        if (! std::isfinite (value))
            return false;
    return true;
}

AAX_Result KXShell_EffectParameters::SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    const AAX_Result result = KX::refuseOnException ("KXShell_EffectParameters::SetChunk", AAX_Result (AAX_ERROR_INVALID_ARGUMENT),
                                                     [&] { return readChunk (chunkId, chunk); });
    // The host restores its own undo with a session or a preset of its own: the chunk is no
    // step of ours to undo.
    if (result == AAX_SUCCESS)
        if (auto* plugIn = mPlugIn.load())
            plugIn->clearUndoHistory();
    return result;
}

AAX_Result KXShell_EffectParameters::readChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    const auto setter = [this] (uint32_t code, double value) { setParameterFromGUI (code, value); };
    if (chunkId == kAllStateChunk)
        return importAllChunk (*chunk, setter);
    if (chunkId == AAX_ControlsChunkID)
        return importControlsChunk (*chunk, setter);
    if (chunkId != kStateChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    auto* plugIn = mPlugIn.load();
    if (chunk->GetDataSize() == 0 || plugIn == nullptr)
        return AAX_SUCCESS;

    // All or nothing: the stream is read and checked whole before the instance sees it.
    KXGenericPreset preset;
    if (! readChunkPreset (*chunk, preset))
    {
        logMessage (1, "Error: state chunk of %u bytes is damaged; the state is left as it was\n",
                    static_cast<unsigned> (chunk->GetDataSize()));
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    if (preset.getExtraState().is_null() && plugIn->getOptionByteE() == 0)
        return AAX_SUCCESS;

    if (! plugIn->restoreHostState (preset, mSessionLoading.load() ? 1 : 0))
    {
        logMessage (1, "Error: the instance refused the state chunk's preset; the state is left as it was\n");
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    mDirty = true;

    if (AutomationDelegate() != nullptr)
        for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
            setParameterFromGUI (plugIn->getParameterId (i), plugIn->getParameterValue (i));
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const
{
    if (chunk == nullptr || isEqual == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    auto* plugIn = mPlugIn.load();
    if (chunk->fChunkID == kStateChunkID)
    {
        KXGenericPreset preset;
        // A damaged chunk is no state this effect could be in.
        if (! readChunkPreset (*chunk, preset))
            *isEqual = false;
        else
            *isEqual = plugIn == nullptr || plugIn->currentStateMatchesPreset (preset);
        return AAX_SUCCESS;
    }
    if (chunk->fChunkID == kAllStateChunk)
        return compareAllChunk (*chunk, plugIn, *isEqual);

    *isEqual = true;
    return AAX_ERROR_INVALID_CHUNK_ID;
}

//==============================================================================
AAX_Result KXShell_EffectParameters::GetCurveData (AAX_CTypeID curveType, const float* inputs, uint32_t count, float* outputs) const
{
    auto* plugIn = mPlugIn.load();
    if (plugIn == nullptr || (count > 0 && (inputs == nullptr || outputs == nullptr)) || count > static_cast<uint32_t> (INT32_MAX))
        return AAX_ERROR_UNKNOWN_CURVE_TYPE;

    bool answered = false;
    if (curveType == kDynamicsCurve)
        answered = plugIn->computeTransferCurve (3, static_cast<int32_t> (count), inputs, outputs);
    else if (curveType == kEqCurve)
        answered = plugIn->getEqCurveData (static_cast<int32_t> (count), inputs, outputs);
    return answered ? AAX_SUCCESS : AAX_ERROR_UNKNOWN_CURVE_TYPE;
}

AAX_Result KXShell_EffectParameters::GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t*) const
{
    return AAX_SUCCESS;
}

AAX_Result KXShell_EffectParameters::GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax, float* yMin,
                                                               float* yMax) const
{
    auto* plugIn = mPlugIn.load();
    if (plugIn == nullptr || xMin == nullptr || xMax == nullptr || yMin == nullptr || yMax == nullptr)
        return AAX_ERROR_UNKNOWN_CURVE_TYPE;

    bool answered = false;
    if (curveType == kDynamicsCurve)
        answered = plugIn->getTransferCurveRange (3, *xMin, *xMax, *yMin, *yMax);
    else if (curveType == kEqCurve)
        answered = plugIn->getEqCurveDisplayRange (*xMin, *xMax, *yMin, *yMax);
    return answered ? AAX_SUCCESS : AAX_ERROR_UNKNOWN_CURVE_TYPE;
}

//==============================================================================
int32_t KXShell_EffectParameters::setParameterFromGUI (uint32_t code, double plainValue)
{
    auto* plugIn = mPlugIn.load();
    const int32_t index = plugIn != nullptr ? plugIn->findParameterIndex (code) : -1;
    if (index < 0)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    const std::string id = idOf (code);
    const double normalized = static_cast<float> (plugIn->parameterValueToNormalized (index, plainValue));
    // Taken as SetParameterNormalizedValue takes a normalised value; NaN is no value, plain or not.
    if (std::isnan (plainValue) || std::isnan (normalized))
        return AAX_ERROR_INVALID_ARGUMENT;
    requestValue (index, std::clamp (normalized, 0.0, 1.0));

    // Never inline, also on the message thread: this may run under the instance's parameter lock
    // (an undo step, a change the instance dispatches), and posted work holds the guard's lock
    // while it runs: the guard's lock is never taken inside the parameter lock.
    KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([handle = mPostedWork.getHandle(), id]
    {
        handle.run ([&id] (KXShell_EffectParameters& effect) { effect.mPacketDispatcher.SetDirty (id.c_str(), true); });
    }));
    return AAX_SUCCESS;
}
