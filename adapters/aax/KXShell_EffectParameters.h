#pragma once

#include "adapters/aax/QRAAdapter_AAX_CEffectParameters.h"
#include "core/messaging/KXMessageThread.h"
#include "core/model/KXPostedWorkGuard.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRATransportSource.h"
#include "shell/editors/aax/IKXAAXEditorAdapter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class IQRAPlugIn;
class IQRAPlugInEnvironment;
class IQRAPlugInTypeGroup;
class KXShellAAXInstanceParameterController;
class KXShellAAXPH;

/**
    The effect-parameters object an AAX host creates for every inserted effect.

    It owns one plug-in instance of the product (made in EffectInit from the type of the
    track's channel count), that instance's processing host in remote mode (runtime
    architecture 14: the instance does not feed its own queue), a parameter controller through
    which the instance reports to the host, and a parameter handler that pushes plug-in-made
    changes to the host's automation.

    The audio is processed by the algorithm's render callback on the context record; this object
    feeds the record's coefficient port (GenerateCoefficients), fills its private data
    (ResetFieldData: the instance pointer and the DSP state) and keeps the state chunk 'kxps',
    the preset stream of the instance's current generic preset. The legacy chunks 'All ' and
    'elck' are read, never written.

    Parameters are known to the host by their four-character codes as text ("driv").

    Threads: the host calls from its main, automation and timer threads.
    - GenerateCoefficients calls are serialised; the dirty flag is taken (cleared) before the
      packets are built, so a change that lands during a generation leaves the flag set and is
      posted by the next call. The instance's parameter lock is taken before the generation
      lock, in the order every other path into the generation already holds them.
    - GenerateCoefficients posts the packets and reports the latency to the host's controller
      while it holds the instance's parameter lock: each post hands the host a copy for its
      render side and returns (nothing of the host's comes back into the effect from there), and
      posted under the lock the packets reach the algorithm in the order the values were stored
      (a generation on another thread between building and posting would put older coefficients
      after newer ones, and a latency beside packets of another).
    - The plug-in's own edits (touch, set request, release) reach the host at once, in the order
      made, on the thread that makes them, whatever lock of ours it holds: AAX's automation
      calls are requests, which the host answers when it processes them (a value delivery, at
      once on the same thread or later on a thread of its own, in order). The instance takes a
      value when the host delivers it; but inside a KX::KXHeldLock hold (an undo or redo step,
      under the instance's parameter lock) it takes it at once before the request, so that the
      step's gestures record what the one before set however late the host answers. An older
      answer that comes after the instance took a newer value moves it back until the answer to
      the newer request comes: with the host's answers in order, it ends on the last edit.
    - Nothing of ours calls the host from work posted to our message thread. Every call into the
      host's controller, automation delegate or transport is made inside a pass of mHostCalls,
      which Uninitialize closes: it waits for the calls in progress on other threads (a whole
      touch, set request and release is one), never for one its own thread is inside, and once
      it returns no call of ours reaches the host. A host that uninitialises the effect inside
      its answer to one of our requests, on the requesting thread, hears nothing more of that
      gesture after its answer: Uninitialize released the touch, once. Deleting the effect waits
      for no host call.
    - What this asks of a host: a request returns without waiting for another thread of the
      host's. An undo or redo step makes its requests while it holds the instance's parameter
      lock, so a host whose request waited for its delivery thread while that thread delivers a
      value to this effect (and so waits for the lock) would deadlock.
    - A host value delivery that arrives, on the same thread, while that thread is still inside
      a delivery to this effect is dropped; deliveries on other threads are not affected.
    - Work posted to the message thread (deleting a replaced instance, marking the packet
      dispatcher) holds weak handles or owns what it deletes.
    - Once an editor made a view of the instance, deleting the effect hands the instance, with
      the processing host, parameter controller and handler it reaches, to the message thread
      (after that view, whose deletion the editor's Uninitialize handed there before, and which
      still reads the instance); without one it goes at once, as before. The controller is cut
      off from the effect first, waiting for a call in progress.
*/
class KXShell_EffectParameters : public QRAAdapter_AAX_CEffectParameters, public IKXAAXEditorAdapter
{
public:
    /** Fields of the algorithm's context record that this object serves. */
    static constexpr AAX_CFieldIndex kCoefficientField = 4;
    static constexpr AAX_CFieldIndex kDSPStateField = 5;
    static constexpr AAX_CFieldIndex kPlugInField = 6;

    /** The block size the instance is prepared for. */
    static constexpr uint32_t kMaxBlockSize = 1024;

    /** The create procedure the describe step registers: a new effect on the AAX build's
        environment and type group (gAAXEnvironment, gAAXTypeGroup); null when it cannot be
        allocated. */
    static AAX_CEffectParameters* Create();

    /** An effect on the AAX build's environment and type group. */
    KXShell_EffectParameters();

    /** An effect whose instances come from typeGroup (not owned; may be null, then no channel
        count is supported) and live in environment (not owned; must outlive the effect). */
    KXShell_EffectParameters (IQRAPlugInEnvironment& environment, IQRAPlugInTypeGroup* typeGroup);

    ~KXShell_EffectParameters() override;

    //==============================================================================
    /** Closes the way into the host (waiting for our calls in progress on other threads),
        releases what the effect still has touched, unregisters its parameters and lets the
        host's objects go: after it returns no call of ours reaches the host. */
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;

    AAX_Result GetNumberOfParameters (int32_t* count) const override;
    /** "mbyp". */
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override;
    AAX_Result GetParameterIsAutomatable (AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const override;
    AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const override;
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const override;
    /** Checks the id only; the defaults are the product's. */
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const override;
    /** Always -20001: the effect exposes no parameter objects. */
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) override;
    AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const override;
    /** The normalised value of KX::parseParameterValueText (single precision); an error for a
        text that stands for no value. */
    AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const override;

    /** KX::formatParameterValueText in at most maxLength characters, "<oor>" for a value
        outside the value names. */
    AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const override;
    /** Touch, a set request to the host, release, at once (see Threads); the host answers with a
        value delivery. A value outside 0..1 is taken at the nearest end, as a delivery takes it;
        NaN is refused (AAX_ERROR_INVALID_ARGUMENT) and asks nothing. */
    AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) override;
    /** The host's touch request, at once. */
    AAX_Result TouchParameter (AAX_CParamID id) override;
    /** The host's release request, at once. */
    AAX_Result ReleaseParameter (AAX_CParamID id) override;
    /** The host's delivery of a value: stored in the instance (when it differs), confirmed to
        the host, counted as a change. */
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;

    /** Posts the instance's coefficient packets to the coefficient port when they are dirty,
        and reports a changed latency. -20004 (still dirty) when a post fails. */
    AAX_Result GenerateCoefficients() override;
    /** Field 6: the instance pointer; field 5: the DSP state built in place; others: zeros. */
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;

    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    /** 'kxps' for index 0; -20006 otherwise. */
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const override;
    /** The size of the 'kxps' stream, made now and kept for the GetChunk that follows. */
    AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const override;
    /** The bytes GetChunkSize made; the chunk's fSize must declare room for them. */
    AAX_Result GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    /** 'kxps' loads the preset stream (all or nothing: a damaged chunk, or one the instance
        refuses, changes nothing and answers an error); 'All ' and 'elck' are imported value by
        value. No exception leaves the call. */
    AAX_Result SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const override;

    AAX_Result GetCurveData (AAX_CTypeID curveType, const float* inputs, uint32_t count, float* outputs) const override;
    /** Answers 0 and writes nothing. */
    AAX_Result GetCustomData (AAX_CTypeID dataBlockId, uint32_t size, void* data, uint32_t* written) const override;
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax, float* yMin, float* yMax) const override;

    //==============================================================================
    /** Asks the host to set a parameter (by code) to a plain value: touch, set request,
        release; the host delivers it back. -20001 for a code the instance does not know; a
        value whose normalised value is NaN is refused, one outside the range is taken at its
        nearest end (as SetParameterNormalizedValue). */
    int32_t setParameterFromGUI (uint32_t code, double plainValue) override;

    /** Marks the coefficients dirty and generates them. */
    void refreshCoefficients() override;

    /** From now on the instance is deleted on the message thread (see Threads). */
    void editorViewMade() noexcept override { mEditorViewMade = true; }

    /** Whether the calling thread is applying a value the host set (UpdateParameterNormalizedValue)
        to this effect: what the instance makes of it is the host's own doing. */
    bool isApplyingHostUpdate() const noexcept;

    /** Marks the coefficients dirty (any thread). */
    void markCoefficientsDirty() noexcept { mDirty = true; }

    /** The current instance (null before EffectInit). */
    IQRAPlugIn* getPlugIn() const noexcept override { return mPlugIn.load(); }

    /** The latency last reported with SetSignalLatency. */
    uint32_t getReportedLatency() const noexcept { return mReportedLatency.load(); }

    /** Whether the host is loading a session (chunk loads then take the instance group). */
    bool isSessionLoading() const noexcept { return mSessionLoading.load(); }

    /** The meter read-out area (one word per meter packet word of the instance). */
    std::vector<uint32_t>& getMeterWords() noexcept { return mMeterWords; }

    /** The instance index of an AAX parameter id; -1 when unknown or without an instance. */
    int32_t findParameterIndex (AAX_CParamID id) const;

protected:
    /** Makes the instance of the track's channel count; an unsupported count answers
        AAX_ERROR_INVALID_ARGUMENT and leaves the effect as it was. */
    AAX_Result EffectInit() override;

    bool buildStateChunkData (std::vector<uint8_t>& bytes) const override;

private:
    void installTempoSource();
    /** Touch, set request (normalised, in 0..1) and release of index, at once on this thread;
        inside a KX::KXHeldLock hold the instance takes the value first (see Threads). */
    void requestValue (int32_t index, double normalized);
    /** The host's touch (begin) or release of index, at once on this thread. */
    void requestGesture (int32_t index, bool begin);
    /** Counts a touch made or ended, so that Uninitialize releases what is still touched. */
    void noteGesture (int32_t index, bool begin);
    /** Stores a value the host set (normalised; held as the host's float). */
    void storeHostValue (int32_t index, double value);
    AAX_Result generateLocked (IQRAPlugIn* plugIn);
    /** SetChunk without its exception guard. */
    AAX_Result readChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk);
    /** Reads a preset stream out of a chunk; false when it does not parse. */
    static bool readChunkPreset (const AAX_SPlugInChunk& chunk, class KXGenericPreset& preset);

    IQRAPlugInEnvironment& mEnvironment;
    IQRAPlugInTypeGroup* mTypeGroup;

    /** The instance's processing host (heap: it goes with the instance, see the destructor). */
    std::unique_ptr<KXShellPlugInProcessingHost> mProcessingHost;
    std::atomic<IQRAPlugIn*> mPlugIn { nullptr };
    std::unique_ptr<KXShellAAXPH> mParameterHandler;
    std::unique_ptr<KXShellAAXInstanceParameterController> mParameterController;
    std::vector<uint32_t> mMeterWords;
    std::atomic<uint32_t> mReportedLatency { 0 };
    std::atomic<bool> mSessionLoading { false };
    std::atomic<bool> mEditorViewMade { false };

    /** Touches made and not yet released, per parameter index. */
    std::mutex mTouchLock;
    std::vector<int> mTouches;

    /** Serialises GenerateCoefficients (recursive: a generation may cause a nested one). */
    std::recursive_mutex mGenerateLock;

    KX::KXMessageThread::ScopedUse mMessageThread;
    std::shared_ptr<QRATransportSource<KXShell_EffectParameters>> mTempoSource;
    KXPostedWorkGuard<KXShell_EffectParameters> mPostedWork { *this };
};
