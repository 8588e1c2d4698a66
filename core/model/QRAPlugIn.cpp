/*
 * Implements the common part of a plug-in instance, which sits between its type, its processing
 * host and its environment. The type answers descriptive questions and creates the parameter
 * values; the host supplies the sample rate, remote memory and word transfers; the environment is
 * told of rate changes, registration and departure. Attaching a host through setProcessingHost
 * builds the connection controller and coefficient flusher for its architecture, then sets the
 * rate and starts processing. Channel routing and meter packets go through that controller when
 * there is one. Many remaining methods are neutral defaults or plain forwards to the type.
 */
#include "core/model/QRAPlugIn.h"

#include "core/messaging/KXTime.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/QRAPacket.h"
#include "core/model/flushers/KXIOConnectionController.h"
#include "core/model/flushers/KXProcessingConnections.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/QRAParameterChangeList.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <limits>

//==============================================================================
QRAPlugIn::QRAPlugIn (IQRAPlugInType* type, IQRAPlugInProcessingHost* host, IQRAPlugInEnvironment* environment)
    : mProcessingHost (host), mEnvironment (environment), mPlugInType (type)
{
    // Without a host the rate keeps its member default until setProcessingHost or setSampleRate
    // supplies one.
    if (host != nullptr)
        mSampleRate.store (host->getSampleRate(), std::memory_order_relaxed);

    mParameterValues = mPlugInType->createParameterValues();

    // A type may create no parameter values. The instance then holds a plain array filled with the
    // type's defaults, and other methods test mParameterValues for null to tell the two modes
    // apart.
    if (mParameterValues == nullptr)
    {
        // A negative count is raised to 0, because the cast to size_t would turn it into a huge
        // size for resize.
        mRawParameterCount = std::max (0, mPlugInType->getParameterCount());
        mRawValues.resize (static_cast<size_t> (mRawParameterCount));
        for (int32_t i = 0; i < mRawParameterCount; ++i)
            mRawValues[static_cast<size_t> (i)] = mPlugInType->getParameterDefault (i);
    }
    else
    {
        mParameterValues->setUndoHandler (this);
        mParameterValues->setUserData (this);

        // Nothing is added to this list here: the dispatch follows from the new sample rate, not
        // from an edited parameter.
        const QRAParameterChangeList changes;
        const double sampleRate = mSampleRate.load (std::memory_order_relaxed);
        // The values take the rate before the environment hears of it, so whoever reacts to the
        // notification finds them already at the new rate.
        mParameterValues->setSampleRate (sampleRate);
        if (mEnvironment != nullptr)
        {
            mEnvironment->sampleRateChanged (this, sampleRate);
            dispatchParameterChanges (changes, false);
        }
    }

    mBypassIndex = -2;
    // Both counts must be non-negative before resizeRouting, which casts them to size_t.
    mNumInputs = std::max (0, mPlugInType->getInputChannelCount());
    mNumOutputs = std::max (0, mPlugInType->getOutputChannelCount());
    resizeRouting();

    // Last: from here on other threads may reach the instance through the environment.
    if (mEnvironment != nullptr)
        mEnvironment->registerPlugIn (this);
}

// Leaves the collaborators first, while the members they might still use exist, and only then
// deletes the controller, the values and the reference snapshot.
QRAPlugIn::~QRAPlugIn()
{
    leaveCollaborators();

    delete mIOConnectionController;
    mIOConnectionController = nullptr;

    delete mParameterValues;
    mParameterValues = nullptr;

    mParameterTargets.clear();
    mRemoteBlocks.clear();

    QRAPlugInSnapshot::destroy (mReferenceSnapshot);
    mReferenceSnapshot = nullptr;
}

// Breaks the ties to environment, host and type, then stops value changes and MIDI deliveries. The
// flag turns a second call into a no-op, so this can run ahead of the destructor, which calls it
// again.
void QRAPlugIn::leaveCollaborators()
{
    if (mLeftCollaborators)
        return;
    mLeftCollaborators = true;

    // The environment is told first, while the host, the type and the parameter values can still
    // be used.
    if (mEnvironment != nullptr)
        mEnvironment->plugInGoingAway (this);

    if (mProcessingHost != nullptr)
        mProcessingHost->removePlugIn (this);

    if (mPlugInType != nullptr)
        mPlugInType->unregisterPlugIn (this);

    // Detaches the listener while the values object still exists, so a value set by a last MIDI
    // delivery no longer reaches it.
    if (mParameterValues != nullptr)
        mParameterValues->setChangeListener (nullptr);

    // Before the values go: a MIDI event being delivered to a target still sets a value, and
    // deleting the target waits for that delivery.
    deleteParameterTargets();
}

// The instance must have been created with new, and the caller must not touch it after this call.
void QRAPlugIn::release()
{
    delete this;
}

//==============================================================================
void QRAPlugIn::setEnvironment (IQRAPlugInEnvironment* environment) { mEnvironment = environment; }
IQRAPlugInEnvironment* QRAPlugIn::getEnvironment() { return mEnvironment; }
IQRAPlugInProcessingHost* QRAPlugIn::getProcessingHost() { return mProcessingHost; }
IQRAPlugInType* QRAPlugIn::getPlugInType() { return mPlugInType; }
void QRAPlugIn::setHostSlotRecord (void* record) { mHostSlotRecord = record; }
void* QRAPlugIn::getHostSlotRecord() { return mHostSlotRecord; }

QRARuntimeArchitecture QRAPlugIn::getRuntimeArchitecture()
{
    // 0 stands for no host; it is none of the listed architecture codes.
    return mProcessingHost != nullptr ? mProcessingHost->getRuntimeArchitecture() : 0;
}

const KXParameterDescriptor* QRAPlugIn::getBuiltInParameterDescriptors()
{
    return mPlugInType->getBuiltInParameterDescriptors();
}

float QRAPlugIn::getInterfaceVersion() { return 1.7f; }
void QRAPlugIn::reservedHookA() {}
void QRAPlugIn::reservedHookB (KXGenericPreset&) {}

// Remembers the UI created last so that plugInListChanged can reach it. The pointer must be
// dropped through plugInUIClosed before that UI is deleted, or the next list change would call
// into a dead object.
IKXPlugInUI* QRAPlugIn::createPlugInUI (int32_t kind)
{
    mPlugInUI = mPlugInType->createPlugInUI (kind, this);
    return mPlugInUI;
}

void QRAPlugIn::plugInUIClosed (IKXPlugInUI* ui)
{
    // The comparison keeps a newer UI registered when an older one reports its closing late.
    if (ui == mPlugInUI)
        mPlugInUI = nullptr;
}

void QRAPlugIn::plugInListChanged (int32_t kind, IQRAPlugIn* plugIn)
{
    // The instance's own hook runs before the UI is told, so the UI sees whatever state the hook
    // has updated.
    plugInListChangedHook (kind, plugIn);
    if (mPlugInUI != nullptr)
        mPlugInUI->plugInListChanged (kind, plugIn);
}

void QRAPlugIn::setInstanceFlag (uint8_t flag) { mInstanceFlag = flag; }
uint8_t QRAPlugIn::getInstanceFlag() { return mInstanceFlag; }

//==============================================================================
int32_t QRAPlugIn::setProcessingHost (IQRAPlugInProcessingHost* host)
{
    // The second condition covers a null host following a null host: the two are equal, yet a
    // controller left over is still deleted.
    if (mIOConnectionController != nullptr && (host != mProcessingHost || mProcessingHost == nullptr))
    {
        delete mIOConnectionController;
        mIOConnectionController = nullptr;
    }

    // Has to come before mProcessingHost is replaced: freeRemoteBlock goes through that member,
    // and the addresses mean something only to the host that allocated them.
    if (host != mProcessingHost)
        releaseAllRemoteBlocks();

    mProcessingHost = host;

    // The factory receives this instance, whose mProcessingHost is already the new host. A null
    // result is allowed and leaves the instance without a controller.
    if (mIOConnectionController == nullptr && host != nullptr)
        mIOConnectionController = createIOConnectionController (host->getRuntimeArchitecture());

    // With a null host the listener is cleared, so value changes go to no flusher until another
    // host arrives.
    if (mParameterValues != nullptr)
        mParameterValues->setChangeListener (host != nullptr ? createCoefficientFlusher (host->getRuntimeArchitecture()) : nullptr);

    // Comes after the flusher is installed, so changes caused by the new rate already reach the
    // new listener.
    if (host != nullptr)
        setSampleRate (host->getSampleRate());

    return processingHostSet (host);
}

int32_t QRAPlugIn::processingHostSet (IQRAPlugInProcessingHost* host)
{
    if (host != nullptr)
        initializeProcessing();
    return 0;
}

void QRAPlugIn::initializeProcessing()
{
    // Needs the host to be stored already, since allocateRemoteBlock returns 0 without one.
    createAnalysisBuffer();

    if (mParameterValues != nullptr)
    {
        // Marking all parameters invalid takes the place of the replay below, which serves
        // instances without a values object.
        mParameterValues->invalidateAllParameters();
        return;
    }

    beginAccumulatingUpdates();
    setSampleRate (mSampleRate.load (std::memory_order_relaxed));
    // The built-in descriptors carry no value-applier callbacks in this system: without
    // parameter values the replay has nothing to call.
    flushAccumulatedUpdates();
}

KX::KXParameterValuesCoefficientFlusher* QRAPlugIn::createCoefficientFlusher (QRARuntimeArchitecture architecture)
{
    return KX::makeCoefficientFlusher (architecture, this);
}

KXIOConnectionController* QRAPlugIn::createIOConnectionController (QRARuntimeArchitecture architecture)
{
    auto* controller = KX::makeIOConnectionController (architecture, this);
    // The controller is configured before it is returned, so setProcessingHost stores it ready for
    // use.
    if (controller != nullptr)
        configureIOConnectionController (controller);
    return controller;
}

// Returns 0 with or without a controller, so a caller can't tell from the result whether the
// connection was passed on.
int32_t QRAPlugIn::sendInputConnection (int32_t input, uint32_t slot)
{
    if (mIOConnectionController != nullptr)
        mIOConnectionController->connectInput (input, slot);
    return 0;
}

int32_t QRAPlugIn::sendOutputConnection (int32_t output, uint32_t slot)
{
    if (mIOConnectionController != nullptr)
        mIOConnectionController->connectOutput (output, slot);
    return 0;
}

void QRAPlugIn::setSampleRate (const double& sampleRate)
{
    // Stored before the lock is taken, so getSampleRate can read the rate on another thread
    // without waiting. Relaxed order gives a whole value but promises nothing about when other
    // data becomes visible.
    mSampleRate.store (sampleRate, std::memory_order_relaxed);

    if (mParameterValues == nullptr)
        return;

    // The lock covers the rate change in the values and the environment's notification, and is
    // then handed to dispatchLocked. Without an environment it simply ends with this scope and
    // nothing is dispatched.
    auto lock = lockParameters();
    const QRAParameterChangeList changes;
    mParameterValues->setSampleRate (sampleRate);

    if (mEnvironment != nullptr)
    {
        mEnvironment->sampleRateChanged (this, sampleRate);
        dispatchLocked (lock, changes, false);
    }
}

double QRAPlugIn::getSampleRate() { return mSampleRate.load (std::memory_order_relaxed); }

double QRAPlugIn::getProcessingSampleRate()
{
    return mParameterValues != nullptr ? mParameterValues->getProcessingSampleRate() : getSampleRate();
}

//==============================================================================
void QRAPlugIn::setBlockSize (uint32_t blockSize) { mBlockSize = blockSize; }

int32_t QRAPlugIn::setMaxBlockSize (uint32_t maxBlockSize)
{
    mMaxBlockSize = maxBlockSize;
    return 0;
}

int32_t QRAPlugIn::getNumInputs() { return mNumInputs; }
int32_t QRAPlugIn::getNumOutputs() { return mNumOutputs; }

int32_t QRAPlugIn::setChannelCounts (int32_t inputs, int32_t outputs)
{
    // Negative counts are refused before the type is asked, and no later cast to size_t sees them.
    // Each failure path returns before the counts or the routing change.
    if (inputs < 0 || outputs < 0 || ! supportsChannelCounts (inputs, outputs))
        return kQRAUnsupportedIOConfiguration;

    // The second check can refuse a layout the type supports; its non-zero status goes back to the
    // caller unchanged.
    const int32_t status = validateChannelCounts (inputs, outputs);
    if (status != 0)
        return status;

    mNumInputs = inputs;
    mNumOutputs = outputs;
    resizeRouting();
    return 0;
}

// Keeps the four arrays as long as the channel counts, which the index checks rely on. Surviving
// channels keep their entries and new ones start at 0: going from 2 to 4 inputs preserves inputs 0
// and 1, while 2 and 3 begin unconnected with slot 0. Going from 4 to 2 and back loses what 2 and
// 3 held.
void QRAPlugIn::resizeRouting()
{
    mInputConnected.resize (static_cast<size_t> (mNumInputs), 0);
    mOutputConnected.resize (static_cast<size_t> (mNumOutputs), 0);
    mInputSlots.resize (static_cast<size_t> (mNumInputs), 0);
    mOutputSlots.resize (static_cast<size_t> (mNumOutputs), 0);
}

bool QRAPlugIn::isInputConnected (int32_t input)
{
    // The range test must stay in front, as vector's operator[] does no checking of its own.
    return input >= 0 && input < mNumInputs && mInputConnected[static_cast<size_t> (input)] != 0;
}

bool QRAPlugIn::isOutputConnected (int32_t output)
{
    return output >= 0 && output < mNumOutputs && mOutputConnected[static_cast<size_t> (output)] != 0;
}

uint32_t QRAPlugIn::getInputSlot (int32_t input)
{
    // An invalid channel yields 0xFFFFFFFF rather than 0, because 0 is what a channel not yet
    // routed holds.
    return input >= 0 && input < mNumInputs ? mInputSlots[static_cast<size_t> (input)] : 0xFFFFFFFFu;
}

uint32_t QRAPlugIn::getOutputSlot (int32_t output)
{
    return output >= 0 && output < mNumOutputs ? mOutputSlots[static_cast<size_t> (output)] : 0xFFFFFFFFu;
}

int32_t QRAPlugIn::connectInput (int32_t input, uint32_t slot)
{
    logMessage (4, "%s(%p) Connecting Input %d to Slot %d:\n", getName (0).c_str(), (void*) this, input, static_cast<int32_t> (slot));

    // An index out of range is answered with the number of inputs, not an error code: with 2
    // inputs, asking for input 2 returns 2 and changes nothing.
    if (input < 0 || input >= getNumInputs())
        return getNumInputs();

    // Being routed to the host's default slot counts as not connected. If that slot were 3,
    // connecting to 3 would clear the flag and connecting to 5 would set it. Without a host there
    // is no default to compare with, so the flag keeps its value.
    if (mProcessingHost != nullptr)
        mInputConnected[static_cast<size_t> (input)] = slot != mProcessingHost->getDefaultInputSlot() ? 1 : 0;

    // The slot is recorded even when no controller exists to pass it on, so getInputSlot still
    // reports the request.
    mInputSlots[static_cast<size_t> (input)] = slot;
    return sendInputConnection (input, slot);
}

int32_t QRAPlugIn::connectOutput (int32_t output, uint32_t slot)
{
    // The slot is printed as a signed number, so 0xFFFFFFFF appears in the log as -1.
    logMessage (4, "%s(%p) Connecting Output %d to Slot %d:\n", getName (0).c_str(), (void*) this, output, static_cast<int32_t> (slot));

    if (output < 0 || output >= getNumOutputs())
        return getNumOutputs();

    // Follows the rule of connectInput, but against the host's default output slot.
    if (mProcessingHost != nullptr)
        mOutputConnected[static_cast<size_t> (output)] = slot != mProcessingHost->getDefaultOutputSlot() ? 1 : 0;

    mOutputSlots[static_cast<size_t> (output)] = slot;
    return sendOutputConnection (output, slot);
}

//==============================================================================
int32_t QRAPlugIn::updateAuxEntryStates()
{
    const int32_t count = std::max (0, getNumAuxEntries());
    // Leaves the records alone while the count is unchanged. This keeps their readings and the
    // pointers given out by getAuxEntryState; a rebuild may move the storage and make those
    // pointers invalid.
    if (count == mAuxEntryCount)
        return count;

    mAuxEntryCount = count;
    mAuxEntryStates.assign (static_cast<size_t> (count), QRAAuxEntryState {});
    for (int32_t i = 0; i < count; ++i)
        mAuxEntryStates[static_cast<size_t> (i)].index = static_cast<uint32_t> (i);
    return count;
}

QRAAuxEntryState* QRAPlugIn::getAuxEntryState (int32_t entry)
{
    // Refreshed first so that the range check uses the type's current count. The pointer returned
    // holds until that count changes.
    updateAuxEntryStates();
    if (entry < 0 || entry >= mAuxEntryCount)
        return nullptr;
    return &mAuxEntryStates[static_cast<size_t> (entry)];
}

int64_t QRAPlugIn::getCurrentTimeMillis()
{
    // The leading :: selects the global function; without it the method would call itself without
    // end.
    return ::getCurrentTimeMillis();
}

void QRAPlugIn::pollMeters()
{
    // Runs on every poll, even one the timer rejects, so the records follow the entry count
    // without delay.
    updateAuxEntryStates();

    const int64_t now = getCurrentTimeMillis();
    // The comparison is strict: after a poll at time 1000 with an interval of N, the next one
    // passes from 1000 + N + 1 on.
    if (now <= mLastMeterPoll + kMeterPollInterval)
        return;

    // The time is noted even if no packet follows, so the interval also limits how often the word
    // count is asked for.
    mLastMeterPoll = now;
    const uint32_t words = getMeterPacketWordCount();
    if (mAuxEntryCount >= 1 && words != 0)
    {
        // Widening to 64 bits before multiplying avoids a wrap: 0x40000000 words times 4 would be
        // 0 in 32 bits. The packet is destroyed at the end of this block, so neither call below
        // may keep a pointer to it or its data.
        QRAPacket packet (uint64_t (words) * 4u, 0);
        sendPacket (packet);
        packetReceived (packet);
    }
}

// Prefers the controller and falls back to a direct word transfer by the host. With neither, the
// packet stays as it was and the result is still 0.
int32_t QRAPlugIn::sendPacket (QRAPacket& packet)
{
    if (mIOConnectionController != nullptr)
    {
        // Whatever the controller does, the result here is 0; just the host path below reports a
        // status of its own.
        mIOConnectionController->sendPacket (packet, static_cast<int32_t> (mPacketSegments.size()), mPacketSegments.data());
        return 0;
    }

    if (mProcessingHost != nullptr)
    {
        // Only whole words are transferred, so a 10-byte packet moves 2 words. The count is capped
        // at the 32-bit maximum instead of being truncated by the cast.
        const auto words = static_cast<uint32_t> (std::min<uint64_t> (packet.getWordCount(), std::numeric_limits<uint32_t>::max()));
        return mProcessingHost->transferWords (this, mHostSlotRecord, 0, words, reinterpret_cast<uint32_t*> (packet.mData));
    }

    return 0;
}

//==============================================================================
uint64_t QRAPlugIn::allocateRemoteBlock (uint32_t size, const char* name)
{
    if (mProcessingHost == nullptr)
        return 0;

    const uint64_t address = mProcessingHost->allocateRemoteBlock (size, name);
    // Recording the address lets releaseAllRemoteBlocks return whatever is still allocated when
    // the host changes.
    mRemoteBlocks.insert (address);
    return address;
}

void QRAPlugIn::freeRemoteBlock (uint64_t address)
{
    // Without a host the address also stays in mRemoteBlocks, where releaseAllRemoteBlocks finds
    // it and logs it.
    if (mProcessingHost == nullptr)
        return;

    mProcessingHost->freeRemoteBlock (address);
    mRemoteBlocks.erase (address);
}

void QRAPlugIn::createAnalysisBuffer()
{
    if (mAnalysisBlockSize != 0)
        mAnalysisBlock = allocateRemoteBlock (0, "Analysis Collection Buffer");
}

void QRAPlugIn::releaseAnalysisBuffer()
{
    // 0 means that no block is held; resetting to it makes a repeated call harmless.
    if (mAnalysisBlock != 0)
    {
        freeRemoteBlock (mAnalysisBlock);
        mAnalysisBlock = 0;
    }
}

void QRAPlugIn::releaseAllRemoteBlocks()
{
    // Goes first so that the instance's own analysis block isn't reported below as one a derived
    // class left behind.
    releaseAnalysisBuffer();

    if (mProcessingHost != nullptr)
    {
        if (! mRemoteBlocks.empty())
            logMessage (1, "QRAPlugIn: Error: Derived Class failed to remove all Remote Buffers\n");

        // The set is moved into a local because freeRemoteBlock erases from mRemoteBlocks; looping
        // over the member itself would invalidate the iterator in use.
        const std::set<uint64_t> blocks = std::move (mRemoteBlocks);
        // A moved-from set is valid but its contents are unspecified, hence the explicit clear.
        mRemoteBlocks.clear();
        for (const uint64_t address : blocks)
            freeRemoteBlock (address);
    }
    else if (! mRemoteBlocks.empty())
    {
        // With no host to free them through, the addresses can only be reported and forgotten.
        logMessage (1, "QRAPlugIn: Error: Remote Buffers not removed before Host was disconnected\n");
    }

    mRemoteBlocks.clear();
}

// This and the following read calls share one rule: without a host they return kQRANoHostAvailable
// and leave the caller's buffer untouched; otherwise the host's status is passed back.
int32_t QRAPlugIn::writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source)
{
    return mProcessingHost != nullptr ? mProcessingHost->writeRemoteBlock (address, offset, length, source) : kQRANoHostAvailable;
}

int32_t QRAPlugIn::readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination)
{
    return mProcessingHost != nullptr ? mProcessingHost->readRemoteBlock (address, offset, length, destination) : kQRANoHostAvailable;
}

int32_t QRAPlugIn::readPlugInMemory (int32_t offset, uint32_t length, void* destination)
{
    return mProcessingHost != nullptr ? mProcessingHost->readPlugInMemory (this, mHostSlotRecord, offset, length, destination)
                                      : kQRANoHostAvailable;
}

int32_t QRAPlugIn::readCaptureBuffers (uint32_t* buffer)
{
    return mProcessingHost != nullptr ? mProcessingHost->readCaptureBuffers (this, mHostSlotRecord, buffer) : kQRANoHostAvailable;
}

int32_t QRAPlugIn::readAnalysisData (void* buffer)
{
    return mProcessingHost != nullptr ? mProcessingHost->readAnalysisData (this, mHostSlotRecord, buffer) : kQRANoHostAvailable;
}

//==============================================================================
uint32_t QRAPlugIn::getLatencySamples()
{
    uint32_t latency = mPlugInType->getLatencySamples();
    // The extra latency is added once for any non-zero exponent: a type latency of 10 gives 10 +
    // kOversamplingLatency whether the exponent is 1 or 3.
    if (mParameterValues != nullptr && mParameterValues->getOversamplingExponent() != 0)
        latency += kOversamplingLatency;
    return latency;
}

int32_t QRAPlugIn::getEngineLatencySamples() noexcept { return -1; }

uint32_t QRAPlugIn::getTailSamples() { return mPlugInType->getTailSamples(); }

void QRAPlugIn::setSamplePosition (int64_t position) { mSamplePosition = position; }
// Returns without touching either block, so the output keeps whatever the caller put there.
int32_t QRAPlugIn::process (QRAAudioBlock&, QRAAudioBlock&) { return 0; }
int32_t QRAPlugIn::processContext (void*) { return 0; }
void QRAPlugIn::hostNotification (void*) {}
int32_t QRAPlugIn::initDSPStateInBuffer (void*, uint32_t) { return 0; }
int32_t QRAPlugIn::getCaptureFieldIndex (int32_t) { return -1; }
int32_t QRAPlugIn::getCaptureFieldSize (int32_t) { return -1; }
bool QRAPlugIn::hasPerChannelCapture() { return false; }
void* QRAPlugIn::getExposedMemory() { return nullptr; }
int32_t QRAPlugIn::getAnalysisFieldIndex() { return -1; }
int32_t QRAPlugIn::getCounterFieldIndex() { return -1; }
int32_t QRAPlugIn::reservedQueryA() { return 0; }
bool QRAPlugIn::reservedQueryB() { return false; }
bool QRAPlugIn::reservedQueryC() { return mReservedFlagA != 0; }
bool QRAPlugIn::reservedQueryD() { return mReservedFlagA != 0; }
int32_t QRAPlugIn::prepareToProcess() { return 0; }
int32_t QRAPlugIn::releaseProcessing() { return 0; }
int32_t QRAPlugIn::resetProcessingDone() { return 0; }
int32_t QRAPlugIn::reservedQueryE() { return 0; }
int32_t QRAPlugIn::reservedQueryF() { return 0; }
int32_t QRAPlugIn::reservedQueryG() { return 0; }
void QRAPlugIn::resetProcessing() {}
void QRAPlugIn::restartProcessing() {}
void QRAPlugIn::receiveCoefficientPacket (QRAPacket&) {}
void QRAPlugIn::receiveRequestPacket (QRAPacket&) {}
// pollMeters calls this with the packet it has just sent, so its data can be read here before the
// packet is destroyed.
void QRAPlugIn::packetReceived (QRAPacket&) {}
// While this returns 0, pollMeters sends no packet, however many aux entries exist.
uint32_t QRAPlugIn::getMeterPacketWordCount() { return 0; }
// 0 accepts the layout. setChannelCounts asks this after the type has agreed and before it stores
// the new counts.
int32_t QRAPlugIn::validateChannelCounts (int32_t, int32_t) { return 0; }
// Called with a non-null controller not yet stored in the instance, so code here must use the
// argument rather than mIOConnectionController.
void QRAPlugIn::configureIOConnectionController (KXIOConnectionController*) {}

//==============================================================================
// Type forwarders
std::vector<QRAPlugInLink> QRAPlugIn::getLinks() { return mPlugInType->getLinks(); }
std::string QRAPlugIn::getManufacturerName() { return mPlugInType->getManufacturerName(); }
std::string QRAPlugIn::getName (int32_t length) { return mPlugInType->getName (length); }
// A length of 0 asks the type for the unshortened text, as do the other full-length getters. The
// forwarders don't test mPlugInType, so the type must outlive the instance.
std::string QRAPlugIn::getFullLengthName() { return mPlugInType->getName (0); }
std::string QRAPlugIn::getProductName() { return mPlugInType->getProductName(); }
std::string QRAPlugIn::getProductCode() { return mPlugInType->getProductCode(); }
std::string QRAPlugIn::getFullName (int32_t length) { return mPlugInType->getFullName (length); }
std::string QRAPlugIn::getFullLengthFullName() { return mPlugInType->getFullName (0); }
std::string QRAPlugIn::getDescription (int32_t length) { return mPlugInType->getDescription (length); }
std::string QRAPlugIn::getFullLengthDescription() { return mPlugInType->getDescription (0); }
std::vector<std::string> QRAPlugIn::getLogoImageNames() { return mPlugInType->getLogoImageNames(); }
std::vector<std::string> QRAPlugIn::getStringList() { return mPlugInType->getStringList(); }
uint8_t QRAPlugIn::getOptionByteE() { return mPlugInType->getOptionByteE(); }
QRAImplementationHandle QRAPlugIn::QueryImplementation (QRARuntimeArchitecture a) { return mPlugInType->QueryImplementation (a); }
uint64_t QRAPlugIn::getArchitectureWord1 (QRARuntimeArchitecture a) { return mPlugInType->getArchitectureWord1 (a); }
uint64_t QRAPlugIn::getArchitectureWord2 (QRARuntimeArchitecture a) { return mPlugInType->getArchitectureWord2 (a); }
uint64_t QRAPlugIn::getArchitectureWord3 (QRARuntimeArchitecture a) { return mPlugInType->getArchitectureWord3 (a); }
uint64_t QRAPlugIn::getArchitectureWord4 (QRARuntimeArchitecture a) { return mPlugInType->getArchitectureWord4 (a); }
bool QRAPlugIn::hasArchitectureFlag (QRARuntimeArchitecture a) { return mPlugInType->hasArchitectureFlag (a); }
bool QRAPlugIn::allowsSubsetChannelCounts() { return mPlugInType->allowsSubsetChannelCounts(); }
// setChannelCounts relies on this answer before it runs validateChannelCounts.
bool QRAPlugIn::supportsChannelCounts (int32_t inputs, int32_t outputs) { return mPlugInType->supportsChannelCounts (inputs, outputs); }
uint32_t QRAPlugIn::getInputChannelRole (int32_t channel) { return mPlugInType->getInputChannelRole (channel); }
uint32_t QRAPlugIn::getOutputChannelRole (int32_t channel) { return mPlugInType->getOutputChannelRole (channel); }
const char* QRAPlugIn::getInputChannelName (int32_t channel) { return mPlugInType->getInputChannelName (channel); }
const char* QRAPlugIn::getOutputChannelName (int32_t channel) { return mPlugInType->getOutputChannelName (channel); }
uint8_t QRAPlugIn::getOptionByteC() { return mPlugInType->getOptionByteC(); }
uint8_t QRAPlugIn::getOptionByteD() { return mPlugInType->getOptionByteD(); }
uint32_t QRAPlugIn::getCategoryBits() { return mPlugInType->getCategoryBits(); }
// When this answer changes, the next updateAuxEntryStates rebuilds the records; a negative count
// is treated there as 0.
int32_t QRAPlugIn::getNumAuxEntries() { return mPlugInType->getNumAuxEntries(); }
uint32_t QRAPlugIn::getAuxEntryId (int32_t entry) { return mPlugInType->getAuxEntryId (entry); }
const KXParameterSetAuxEntry* QRAPlugIn::getAuxEntry (int32_t entry) { return mPlugInType->getAuxEntry (entry); }
uint32_t QRAPlugIn::findAuxEntryIndex (uint32_t id) { return mPlugInType->findAuxEntryIndex (id); }
