#pragma once

#include "core/model/QRAModelTypes.h"

#include <cstdint>
#include <cstdio>

class IQRAPlugIn;
class IQRAPlugInEnvironment;

/**
    The place where plug-in instances' processing runs, as instances see it: sample rate and
    block size, runtime architecture, memory blocks on the processing side, words and packets
    to the processing code, and read-out of captured audio.

    The interface is written for a processing side that may be a separate signal processor;
    KXShellPlugInProcessingHost is the native host that runs the processing inside the library.
    An instance connects with IQRAPlugIn::setProcessingHost; the host never owns instances.

    slotRecord arguments are the instance's host slot record (IQRAPlugIn::getHostSlotRecord),
    passed through unchanged. "Reserved" operations are called by nothing in this system.
*/
class IQRAPlugInProcessingHost
{
public:
    /** Hooks around placing an instance into / taking it out of a slot. */
    virtual int32_t plugInAdded (int32_t slot, IQRAPlugIn* plugIn) = 0;
    virtual int32_t plugInRemoved (int32_t slot, IQRAPlugIn* plugIn) = 0;

    /** Hooks at the start / end of the outermost update bracket. */
    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;

    virtual ~IQRAPlugInProcessingHost() = default;

    virtual int32_t reservedHostQueryA() { return 0; }
    virtual void reservedHostHookA() = 0;

    virtual void setEnvironment (IQRAPlugInEnvironment* environment) = 0;
    virtual IQRAPlugInEnvironment* getEnvironment() = 0;

    /** An update bracket (they nest); frees deferred inside it run when the outermost ends. */
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

    virtual bool reservedHostQueryB() { return true; }
    virtual void reservedHostHookB() = 0;
    virtual int32_t reservedHostQueryC() = 0;

    /** A new sample rate for every instance in a slot (nothing when it equals the current). */
    virtual void setSampleRate (const double& sampleRate) = 0;

    virtual int32_t reservedHostQueryD() = 0;

    virtual const char* getPlatformName() = 0;

    /** The slot numbers that count as "not connected" for inputs and outputs. */
    virtual uint32_t getDefaultInputSlot() = 0;
    virtual uint32_t getDefaultOutputSlot() = 0;

    /** A block of size bytes on the processing side, named for diagnostics; its address, or
        all bits set when the host has no memory to offer. */
    virtual uint64_t allocateRemoteBlock (uint32_t size, const char* name)
    {
        (void) size;
        (void) name;
        return ~uint64_t (0);
    }

    /** Frees a block made by allocateRemoteBlock; nothing for an unknown address. */
    virtual void freeRemoteBlock (uint64_t address) { (void) address; }

    /** Copies length bytes into / out of the block starting at address, from byte offset. */
    virtual int32_t writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source)
    {
        (void) address, (void) offset, (void) length, (void) source;
        return 0;
    }
    virtual int32_t readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination)
    {
        (void) address, (void) offset, (void) length, (void) destination;
        return 0;
    }

    /** Copies length bytes from the instance's exposed memory (IQRAPlugIn::getExposedMemory),
        starting at offset. */
    virtual int32_t readPlugInMemory (IQRAPlugIn* plugIn, void* slotRecord, int32_t offset, uint32_t length, void* destination)
    {
        (void) plugIn, (void) slotRecord, (void) offset, (void) length, (void) destination;
        return 0;
    }

    /** The architecture instances run on (QRARuntimeArchitecture). */
    virtual QRARuntimeArchitecture getRuntimeArchitecture() = 0;
    virtual QRARuntimeArchitecture getRuntimeArchitectureAlt() = 0;

    virtual int32_t reservedHostQueryE() = 0;

    /** The byte-order marker written into default snapshot records. */
    virtual uint32_t getRemoteByteOrderMarker() = 0;

    /** Placing an instance into a slot: the check, the placement and the removal. */
    virtual int32_t canInstantiatePlugIn (IQRAPlugIn* plugIn) = 0;
    virtual int32_t instantiatePlugIn (IQRAPlugIn* plugIn) = 0;
    virtual int32_t TestInstantiatePlugIn (IQRAPlugIn* plugIn) = 0;
    virtual int32_t removePlugIn (IQRAPlugIn* plugIn) = 0;

    /** Commands to a remote processor (channel is always 0). */
    virtual int32_t postWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) = 0;
    virtual int32_t postRequestWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) = 0;
    virtual int32_t postCommandWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) = 0;

    /** Moves a packet's words between the instance and its processing side: wordCount words at
        wordOffset. The instance's packet send goes through here. */
    virtual int32_t transferWords (IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordOffset, uint32_t wordCount, uint32_t* words) = 0;

    virtual int32_t reservedHostTransfer (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words) = 0;

    /** Read-out of analysis data into buffer. */
    virtual int32_t readAnalysisData (IQRAPlugIn* plugIn, void* slotRecord, void* buffer) = 0;

    /** Read-out of captured audio. buffer word 0 holds the channel count N on entry; on return
        word 0 = N, word 1 = samples per channel, then the samples of channel c from
        word 2 + c * (word 1). The buffer must hold 2 + N * 2048 words. */
    virtual int32_t readCaptureBuffers (IQRAPlugIn* plugIn, void* slotRecord, uint32_t* buffer) = 0;

    virtual int32_t reservedHostQueryF() = 0;
    virtual int32_t reservedHostQueryG() = 0;
    virtual int32_t reservedHostQueryH() = 0;
    virtual int32_t reservedHostQueryI() = 0;

    /** The number of occupied slots. */
    virtual int32_t getPlugInCount() = 0;

    /** The slot record of the instance in a slot; null outside the table or for a free slot. */
    virtual void* getSlotRecord (int32_t slot) = 0;

    /** The instance in a slot; null for a slot at or past the occupied count. */
    virtual IQRAPlugIn* getPlugInInSlot (int32_t slot) = 0;

    virtual void reservedHostHookC() = 0;
    virtual void reservedHostHookD() = 0;
    virtual void reservedHostHookE() = 0;
    virtual void reservedHostHookF() = 0;

    virtual bool reservedHostQueryJ() = 0;
    virtual int32_t reservedHostQueryK() = 0;

    virtual double getSampleRate() = 0;

    virtual int32_t reservedHostQueryL() = 0;
    virtual int32_t reservedHostQueryM() = 0;
    virtual int32_t reservedHostQueryN() = 0;
    virtual int32_t reservedHostQueryO() = 0;
    virtual bool reservedHostQueryP() = 0;
    virtual bool reservedHostQueryQ() = 0;
    virtual bool reservedHostQueryR() = 0;
    virtual double reservedHostValueA() = 0;
    virtual double reservedHostValueB() = 0;
    virtual double reservedHostValueC() = 0;
    virtual double reservedHostValueD() = 0;
    virtual double reservedHostValueE() = 0;
    virtual double reservedHostValueF() = 0;

    /** A new block size for every instance in a slot. */
    virtual void setBlockSize (int32_t blockSize) = 0;

    /** Two work buffers of block-size floats, sized by setBlockSize; null while the block size
        is not positive (or the memory could not be had). */
    virtual float* getScratchBufferA() = 0;
    virtual float* getScratchBufferB() = 0;

    virtual int32_t reservedHostQueryS() = 0;

    /** A flag of the host for its owner: clear (0), set (1), read. */
    virtual void clearHostFlag() = 0;
    virtual void setHostFlag() = 0;
    virtual uint8_t getHostFlag() = 0;

    /** The host's status word. */
    virtual uint32_t getHostStatus() = 0;

    /** Writes the host's state to file, for diagnostics. */
    virtual void printState (FILE* file) = 0;

    virtual void reservedHostHookG() {}

    virtual const char* getClassName() = 0;

    virtual int32_t reservedHostQueryT() = 0;
    virtual void reservedHostHookH() = 0;
    virtual void reservedHostHookI() = 0;
    virtual void reservedHostHookJ() = 0;
};
