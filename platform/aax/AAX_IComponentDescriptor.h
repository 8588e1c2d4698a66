#pragma once

#include "platform/aax/AAX_IPropertyMap.h"

/** Describes one algorithm component: the fields of its context record and its callbacks.

    The effect descriptor copies a component when it is added, so one descriptor object can be
    cleared and reused for the next component.
*/
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;

    /** Forgets every field and callback (property maps made earlier stay valid). */
    virtual AAX_Result Clear() = 0;
    /** Field: the input channel pointers. */
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;
    /** Field: the output channel pointers. */
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;
    /** Field: pointer to the i32 block length. */
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;
    /** Field: pointer to the host's sample clock. */
    virtual AAX_Result AddClock (AAX_CFieldIndex field) = 0;
    /** Field: pointer to the i32 side-chain channel index. */
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;
    /** Field: pointer to the newest packet posted to this port (packetSize bytes). */
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) = 0;
    /** Field: pointer to size bytes of private data, filled by the effect's ResetFieldData. */
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, int32_t options) = 0;
    /** Field: pointer to one float* per meter id, in the order given. */
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t count) = 0;
    /** A new property map owned by this descriptor (null when it could not be made). */
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    /** The native callbacks with the properties of this processing variant. */
    virtual AAX_Result AddProcessProc_Native (AAX_NativeProcessProc processProc, AAX_IPropertyMap* properties,
                                              AAX_NativeInstanceInitProc instanceInitProc) = 0;
};
