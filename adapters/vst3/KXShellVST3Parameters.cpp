// The edit-controller side of the VST3 adapter: parameter objects, value conversions, value
// texts and edit gestures.
#include "adapters/vst3/KXShellVST3.h"

#include "adapters/common/KXParameterValueText.h"
#include "adapters/vst3/KXVstParameter.h"
#include "core/messaging/KXMessageThread.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/support/KXHeldLock.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// A VST3 host gives a value text 128 units; a value outside the names leaves what the text was
// filled with before formatting.
constexpr int32_t kValueTextBytes = 128;
const KX::KXValueTextRules kValueTextRules { kValueTextBytes, "<not-set>" };
} // namespace

int32_t KXShellVST3::mapParameterId (uint32_t id)
{
    if (mPlugIn == nullptr)
        return -1;

    const int32_t index = mPlugIn->findParameterIndex (id);
    if (index != -1)
        return index;

    const int32_t count = mPlugIn->getNumParameters();
    if (count > 0 && id < static_cast<uint32_t> (count))
        return static_cast<int32_t> (id);
    return -1;
}

void KXShellVST3::rebuildParameters()
{
    parameters.removeAll();
    if (mPlugIn == nullptr)
        return;

    const bool hostIdsAreIndices = mPlugIn->usesIndexAsHostParameterId();
    const int32_t count = mPlugIn->getNumParameters();
    for (int32_t i = 0; i < count; ++i)
        parameters.addParameter (new KXVstParameter (mPlugIn, static_cast<uint32_t> (i), hostIdsAreIndices));
}

ParamValue PLUGIN_API KXShellVST3::getParamNormalized (ParamID id)
{
    const HostCall call (*this);
    const int32_t index = mapParameterId (id);
    if (index < 0)
        return 0.0;
    // What the host placed last, also before the parameter side stored it, or a word of its
    // controller's held for its queues: a host that reads its values back (after a restart we
    // asked for) sends back whatever differs from its own.
    if (const auto held = mHostWords.heldWord (index))
        return *held;
    return mPlugIn->parameterValueToNormalized (index, mPlugIn->getLatestParameterValue (index));
}

tresult PLUGIN_API KXShellVST3::setParamNormalized (ParamID id, ParamValue normalized)
{
    const HostCall call (*this);
    const int32_t index = mapParameterId (id);
    if (index < 0 || ! std::isfinite (normalized))
        return kResultFalse;

    // Hosts hand the processor their changes in its parameter queues and tell the controller
    // too, in either order (Ardour's GUI repeats its automation and what it was told a block or
    // two later, and hands it the latest value its automation placed, however many blocks ago):
    // the second road's repeat and the echo of what we told are no word of the host's. A word is
    // noted in the host picture first: what the instance derives from it (the blend moving Drive
    // and Comp) is news to the host, the value itself is not. A controller call has no sample:
    // the engine takes it at the queues' point of it, or when its life there ends; while the
    // queues bring points the instance waits for them too (one of theirs with another value that
    // comes first is the host's later word), else it takes the word now.
    const double plain = mPlugIn->normalizedToParameterValue (index, normalized);
    if (! mPlugIn->isUnchangedLatestHostValue (index, plain))
    {
        const KX::KXHostValueWords::ChangeNumbers numbers { mPlugIn->getLatestChangeNumber(), mPlugIn->getOwnChangeNumber (index) };
        const auto word = mHostWords.hostSet (index, normalized, KX::KXHostValueWords::Road::kController, numbers);
        if (word == KX::KXHostValueWords::Word::kHostsWord)
            mPlugIn->storeHostWord (index, plain);
        // The engine waits for the queues; a host at rest runs no block, and the tick hands it
        // over once its life ends.
        if (word == KX::KXHostValueWords::Word::kHostsWord || word == KX::KXHostValueWords::Word::kHeldForQueues)
            mHostValueWaker.wake();
    }
    const tresult result = SingleComponentEffect::setParamNormalized (static_cast<ParamID> (index), normalized);

    // Host automation of the oversampling changes the latency without any gesture of ours.
    reportLatencyIfChanged();
    return result;
}

tresult PLUGIN_API KXShellVST3::getParamStringByValue (ParamID id, ParamValue normalized, String128 text)
{
    const HostCall call (*this, HostCall::kUiThreadCall);
    const int32_t index = mapParameterId (id);
    if (index < 0 || text == nullptr)
        return kResultFalse;

    const double plain = mPlugIn->normalizedToParameterValue (index, normalized);
    const std::string value = KX::formatParameterValueText (*mPlugIn, index, plain, kValueTextRules);

    char unit[kValueTextBytes] = {};
    mPlugIn->copyParameterUnit (index, unit, sizeof (unit));
    unit[sizeof (unit) - 1] = 0;

    const std::string full = value + " " + unit;
    kxCopyUTF8ToUTF16 (full.c_str(), text, kValueTextBytes);
    return kResultTrue;
}

tresult PLUGIN_API KXShellVST3::getParamValueByString (ParamID id, TChar* text, ParamValue& normalized)
{
    const HostCall call (*this, HostCall::kUiThreadCall);
    const int32_t index = mapParameterId (id);
    if (index < 0 || text == nullptr)
        return kResultFalse;

    const std::string utf8 =
        juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))).toStdString();

    const auto plain = KX::parseParameterValueText (*mPlugIn, index, utf8.c_str(), kValueTextRules);
    if (! plain.has_value())
        return kResultFalse;

    const double result = mPlugIn->parameterValueToNormalized (index, *plain);
    if (! std::isfinite (result))
        return kResultFalse;

    normalized = result;
    return kResultTrue;
}

//==============================================================================
tresult KXShellVST3::beginEdit (ParamID id)
{
    return beginEditMapped (mapParameterId (id));
}

// An id that names no parameter never reaches the host.
tresult KXShellVST3::beginEditMapped (int32_t index)
{
    if (index < 0)
        return kInvalidArgument;
    return sendEdit ('b', index);
}

tresult KXShellVST3::performEdit (ParamID id, ParamValue normalized)
{
    const int32_t index = mapParameterId (id);
    if (index < 0)
        return kInvalidArgument;
    return sendEdit ('p', index, normalized);
}

tresult KXShellVST3::endEdit (ParamID id)
{
    const int32_t index = mapParameterId (id);
    const tresult result = index < 0 ? kInvalidArgument : sendEdit ('e', index);
    reportLatencyIfChanged();
    return result;
}

tresult KXShellVST3::sendEdit (char kind, int32_t index, ParamValue value)
{
    const Edit edit { kind, static_cast<ParamID> (index), value };
    // Our own message thread runs the editor until the host's run loop drives it: the host's UI
    // state may be per thread (Ardour's tempo map is, and it writes a Write lane from performEdit).
    // An undo step makes its edits under the instance's parameter lock, which a host's other
    // thread may wait for while it holds a lock that its handler takes. Either way the edit waits,
    // in order, for a delivery on the host's UI thread, outside our locks.
    if (KX::KXMessageThread::isOwnThread() || KX::KXHeldLock::heldOnThisThread())
    {
        {
            const std::lock_guard<std::mutex> lock (mEditsLock);
            mEdits.push_back (edit);
        }
        if (getComponentHandler() != nullptr)
            requestRestart (kSendEditsFlag);
        return kResultOk;
    }
    // Edits that waited go first, in order.
    std::vector<Edit> waiting;
    {
        const std::lock_guard<std::mutex> lock (mEditsLock);
        waiting.swap (mEdits);
    }
    waiting.push_back (edit);
    tresult result = kResultOk;
    for (const Edit& e : waiting)
    {
        if (e.kind == 'p')
            mHostWords.told (static_cast<int32_t> (e.id), e.value);
        result = e.kind == 'b' ? SingleComponentEffect::beginEdit (e.id)
               : e.kind == 'p' ? SingleComponentEffect::performEdit (e.id, e.value)
                               : SingleComponentEffect::endEdit (e.id);
    }
    return result;
}

void KXShellVST3::reportLatencyIfChanged()
{
    if (getComponentHandler() == nullptr || mPlugIn == nullptr)
        return;

    const auto latency = static_cast<int32_t> (mPlugIn->getLatencySamples());
    if (mReportedLatency.exchange (latency) != latency)
        requestRestart (kLatencyChangedFlag);
}

void KXShellVST3::performParameterEdit (uint32_t parameterId, double plainValue)
{
    const int32_t index = mapParameterId (parameterId);
    if (index < 0 || ! std::isfinite (plainValue))
        return;

    const double normalized = mPlugIn->parameterValueToNormalized (index, plainValue);
    if (! std::isfinite (normalized))
        return;

    // The host hears this value as an edit: it is no news for a later restart, and what the host
    // sets back of it is its echo (expected once the host hears it).
    mHostWords.picture().note (index, normalized);
    mPlugIn->setParameterValue (index, mPlugIn->normalizedToParameterValue (index, normalized), false);
    SingleComponentEffect::setParamNormalized (static_cast<ParamID> (index), normalized);
    sendEdit ('p', index, normalized);
}
