#pragma once

#include "platform/aax/AAX_Types.h"

#include <cstdint>

class IQRAPlugIn;

/**
    The native algorithm of the AAX effect: the layout of its context record and the two
    callbacks the host calls per algorithm instance.

    A context record is an array of pointer-sized slots, one per declared field index. The
    describe step declares the fields below for every component; a slot exists only for the
    fields declared, so kAAXFieldSideChain exists only for types with a side input.

    The engine runs from fields 0 to 5 (SorvikSoundStudiosDI::ContextRecord); field 6 holds
    the owning instance, written by the effect's ResetFieldData, so a record belongs to exactly
    one effect and its instance.
*/
enum KXAAXField : AAX_CFieldIndex
{
    kAAXFieldAudioIn = 0,       ///< float* const*: input channels
    kAAXFieldAudioOut = 1,      ///< float* const*: output channels
    kAAXFieldBufferLength = 2,  ///< const int32_t*: frames of the block
    kAAXFieldClock = 3,         ///< the host's sample clock (not read)
    kAAXFieldCoefficients = 4,  ///< data-in port: the newest coefficient block
    kAAXFieldDSPState = 5,      ///< private data: the engine, built in place
    kAAXFieldPlugIn = 6,        ///< private data, 8 bytes: the IQRAPlugIn* of the owning instance
    kAAXFieldSpare = 7,         ///< private data, 56 bytes, zero-filled, unused
    kAAXFieldMeters = 8,        ///< float* per meter, in aux-entry order
    kAAXFieldSideChain = 9      ///< side-chain input (types with a side input only)
};

/** Bytes of the private data of kAAXFieldPlugIn and kAAXFieldSpare. */
constexpr int32_t kAAXPlugInFieldSize = 8;
constexpr int32_t kAAXSpareFieldSize = 56;

/** The instance stored in a record's kAAXFieldPlugIn; null for a null record or an empty field. */
IQRAPlugIn* getAAXContextPlugIn (const void* contextRecord) noexcept;

/**
    The render callback: for every non-null record in [begin, end) whose instance field is set,
    IQRAPlugIn::processContext (record). Flush-to-zero and denormals-are-zero are on for the
    call; the caller's floating-point control state is restored before it returns.

    Runs on the host's audio thread; takes no lock and allocates nothing.
*/
void algorithmProcess (void* const* begin, void* const* end);

/**
    The instance-initialisation callback: for AAX_InitAction_Adding and _Resetting the record's
    instance, when there is one, gets IQRAPlugIn::hostNotification (record); a record without an
    instance (for example of an effect whose initialisation found no plug-in type for the track's
    channel count) and every other action are left alone. Answers 0.
*/
int32_t algorithmInstanceInit (const void* contextRecord, int32_t action);
