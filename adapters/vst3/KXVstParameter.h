#pragma once

#include "public.sdk/source/vst/vstparameters.h"

#include <cstdint>

class IQRAPlugIn;

/**
    One parameter of a plug-in instance in the VST 3 SDK's parameter container.

    Its information is filled once, from the instance, when it is made: id (the index when host
    ids are indices, else the four-character id), title (at most 128 UTF-16 units), short title
    (the first 4 bytes of the name), no units, step count (max - min for a stepped parameter,
    else 0), default normalised value, root unit and flags: can-automate, is-list (the parameter
    has value names), is-hidden and is-bypass (for 'mbyp'). The normalised value starts at the
    default. Every virtual operation is the SDK's.
*/
class KXVstParameter : public Steinberg::Vst::Parameter
{
public:
    KXVstParameter (IQRAPlugIn* plugIn, uint32_t index, bool hostIdsAreIndices);

    uint32_t getParameterIndex() const { return mIndex; }
    uint32_t getParameterId() const { return mParameterId; }

    /** The four-character id of the bypass parameter. */
    static constexpr uint32_t kBypassParameterId = 0x6D627970; // 'mbyp'

private:
    IQRAPlugIn* mPlugIn;
    uint32_t mIndex;
    uint32_t mParameterId;
    bool mHostIdsAreIndices;
};

/** UTF-8 text into a UTF-16 buffer of capacity units (always terminated, cut to fit). */
void kxCopyUTF8ToUTF16 (const char* text, Steinberg::Vst::TChar* destination, int32_t capacity);
