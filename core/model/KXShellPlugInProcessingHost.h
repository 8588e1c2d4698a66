#pragma once

#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/QRARemoteHeap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

/**
    The native processing host: instances process inside the library itself. Each host adapter
    owns one by value.

    Native mode (VST3, VST2) reports runtime architecture 13; remote mode (AAX, set right after
    construction) reports 14 and makes the word transfer and the capture read-out take their
    data from areas the owning adapter fills (mRemoteWordArea, mCaptureArea). Commands to a
    remote processor answer 6: there is none.

    Remote blocks are ordinary memory of the process, handed out by allocateRemoteBlock and
    addressed by their start. Every block access is checked against the block's size in 64-bit
    arithmetic: a write that would pass the end is refused (4), a read is cut short at the end.

    The scratch buffers hold the current block size in floats. They are (re)made by
    setBlockSize, which hosts call outside processing; the getters never allocate, so the audio
    thread may call them.

    The host takes no lock: its operations run on the adapter's threads. The word transfer and
    the capture read-out call the instance's receiveRequestPacket on the caller's thread.
*/
class KXShellPlugInProcessingHost : public IQRAPlugInProcessingHost
{
public:
    /** Samples in each channel's capture ring. */
    static constexpr uint32_t kCaptureRingSamples = 2176;

    /** Samples per channel a capture read-out answers. */
    static constexpr uint32_t kCaptureReadSamples = 2048;

    /** Bytes of one channel's block in the per-channel capture form: its write position, then
        its ring. */
    static constexpr uint32_t kCaptureChannelBlockBytes = 4 + 4 * kCaptureRingSamples;

    /** Channels the shared capture form can answer. */
    static constexpr uint32_t kMaxSharedCaptureChannels = 16;

    /** A host for environment (not owned, may be null). */
    explicit KXShellPlugInProcessingHost (IQRAPlugInEnvironment* environment);

    /** Disconnects every instance still in a slot, then frees the scratch buffers and any
        remote block still allocated. */
    ~KXShellPlugInProcessingHost() override;

    KXShellPlugInProcessingHost (const KXShellPlugInProcessingHost&) = delete;
    KXShellPlugInProcessingHost& operator= (const KXShellPlugInProcessingHost&) = delete;

    /** Remote mode (AAX): runtime architecture 14, transfers from the adapter's areas. */
    void setRemoteMode (bool remote) { mRemoteMode = remote; }
    bool isRemoteMode() const { return mRemoteMode; }

    /** The frees deferred until the outermost update ends. A heap attaches it as its deferral
        list for the length of an update. */
    std::vector<QRADeferredFree>& getDeferredFrees() { return mDeferredFrees; }

    /** Remote mode capture rings, set by the owning adapter: either one u32 write position
        followed by one ring of kCaptureRingSamples floats per channel (shared form), or one
        block of kCaptureChannelBlockBytes per channel, each with its own write position
        (per-channel form, when the instance's hasPerChannelCapture answers true). */
    uint32_t* mCaptureArea = nullptr;

    /** Bytes readable at mCaptureArea. A read-out never reads past them: channels that do not
        fit are not answered. */
    uint64_t mCaptureAreaSize = 0;

    /** Remote mode source of transferWords (the adapter's meter words). */
    uint32_t* mRemoteWordArea = nullptr;

    //==============================================================================
    int32_t plugInAdded (int32_t slot, IQRAPlugIn* plugIn) override;
    int32_t plugInRemoved (int32_t slot, IQRAPlugIn* plugIn) override;
    void beginBatch() override;
    void endBatch() override;
    int32_t reservedHostQueryA() override;
    void reservedHostHookA() override;
    void setEnvironment (IQRAPlugInEnvironment* environment) override;
    IQRAPlugInEnvironment* getEnvironment() override;
    void beginUpdate() override;
    void endUpdate() override;
    bool reservedHostQueryB() override;
    void reservedHostHookB() override;
    int32_t reservedHostQueryC() override;
    void setSampleRate (const double& sampleRate) override;
    int32_t reservedHostQueryD() override;
    const char* getPlatformName() override;
    uint32_t getDefaultInputSlot() override;
    uint32_t getDefaultOutputSlot() override;

    /** size bytes of process memory (not initialised), recorded under their address; 0 when
        the memory cannot be had. */
    uint64_t allocateRemoteBlock (uint32_t size, const char* name) override;

    /** Frees the block starting exactly at address; nothing otherwise. */
    void freeRemoteBlock (uint64_t address) override;

    /** 6 when no block starts at address; 4 (nothing copied) when offset + length passes the
        block's end; else copies and answers 0. */
    int32_t writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source) override;

    /** 6 when no block starts at address; otherwise copies what lies inside the block (logging
        the truncation when the request passes its end; nothing when offset is past it) and
        answers 0. */
    int32_t readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination) override;

    /** 9 when the instance exposes no memory. */
    int32_t readPlugInMemory (IQRAPlugIn* plugIn, void* slotRecord, int32_t offset, uint32_t length, void* destination) override;

    QRARuntimeArchitecture getRuntimeArchitecture() override;
    QRARuntimeArchitecture getRuntimeArchitectureAlt() override;
    int32_t reservedHostQueryE() override;
    uint32_t getRemoteByteOrderMarker() override;
    int32_t canInstantiatePlugIn (IQRAPlugIn* plugIn) override;
    int32_t instantiatePlugIn (IQRAPlugIn* plugIn) override;
    int32_t TestInstantiatePlugIn (IQRAPlugIn* plugIn) override;
    int32_t removePlugIn (IQRAPlugIn* plugIn) override;
    int32_t postWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) override;
    int32_t postRequestWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) override;
    int32_t postCommandWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) override;

    /** Remote mode: copies wordCount words from mRemoteWordArea. Native mode: asks the instance
        for its meter words (request kRequestMeterWords into words). Answers 6 either way. */
    int32_t transferWords (IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordOffset, uint32_t wordCount, uint32_t* words) override;

    int32_t reservedHostTransfer (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) override;
    int32_t readAnalysisData (IQRAPlugIn* plugIn, void* slotRecord, void* buffer) override;

    /** Always answers 0. Remote mode reads the capture area (see mCaptureArea); native mode
        asks the instance for its capture data (kRequestCaptureData) and copies at most
        kCaptureReadSamples samples per requested channel. */
    int32_t readCaptureBuffers (IQRAPlugIn* plugIn, void* slotRecord, uint32_t* buffer) override;

    int32_t reservedHostQueryF() override;
    int32_t reservedHostQueryG() override;
    int32_t reservedHostQueryH() override;
    int32_t reservedHostQueryI() override;
    int32_t getPlugInCount() override;
    void* getSlotRecord (int32_t slot) override;
    IQRAPlugIn* getPlugInInSlot (int32_t slot) override;
    void reservedHostHookC() override;
    void reservedHostHookD() override;
    void reservedHostHookE() override;
    void reservedHostHookF() override;
    bool reservedHostQueryJ() override;
    int32_t reservedHostQueryK() override;
    double getSampleRate() override;
    int32_t reservedHostQueryL() override;
    int32_t reservedHostQueryM() override;
    int32_t reservedHostQueryN() override;
    int32_t reservedHostQueryO() override;
    bool reservedHostQueryP() override;
    bool reservedHostQueryQ() override;
    bool reservedHostQueryR() override;
    double reservedHostValueA() override;
    double reservedHostValueB() override;
    double reservedHostValueC() override;
    double reservedHostValueD() override;
    double reservedHostValueE() override;
    double reservedHostValueF() override;

    /** Stores the size, remakes the scratch buffers (zeroed) when it changed, and tells every
        instance in a slot and, with an environment, its handlers. Call outside processing. */
    void setBlockSize (int32_t blockSize) override;

    float* getScratchBufferA() override;
    float* getScratchBufferB() override;
    int32_t reservedHostQueryS() override;
    void clearHostFlag() override;
    void setHostFlag() override;
    uint8_t getHostFlag() override;
    uint32_t getHostStatus() override;
    void printState (FILE* file) override;
    void reservedHostHookG() override;
    const char* getClassName() override;
    int32_t reservedHostQueryT() override;
    void reservedHostHookH() override;
    void reservedHostHookI() override;
    void reservedHostHookJ() override;

    /** The block size given last. */
    int32_t getBlockSize() const { return mBlockSize; }

private:
    struct RemoteBlock
    {
        uint64_t size = 0;
        std::string name;
        std::unique_ptr<uint8_t[]> memory;
    };

    void readRemoteCapture (IQRAPlugIn* plugIn, uint32_t* buffer);
    void readNativeCapture (IQRAPlugIn* plugIn, uint32_t* buffer);
    void disconnectSlot (size_t slot);

    IQRAPlugInEnvironment* mEnvironment;
    int32_t mSlotLimit = 0;
    int32_t mOccupiedCount = 0;
    std::vector<IQRAPlugIn*> mSlots;
    double mSampleRate = 44100.0;
    int32_t mBlockSize = 0;
    int32_t mUpdateNesting = 0;
    std::vector<QRADeferredFree> mDeferredFrees;
    std::unique_ptr<float[]> mScratchBufferA;
    std::unique_ptr<float[]> mScratchBufferB;
    int32_t mScratchBufferSize = 0;
    uint8_t mHostFlag = 0;
    bool mRemoteMode = false;
    uint32_t mHostStatus = 0;
    std::vector<uint8_t> mCaptureBuffer;
    std::map<uint64_t, RemoteBlock> mRemoteBlocks;
};
