#pragma once

#include "platform/aax/AAX_CPropertyMap.h"
#include "platform/aax/AAX_IComponentDescriptor.h"

#include <memory>
#include <vector>

/** A component descriptor that keeps its fields and callbacks for the host side to read back.

    Copies (what the effect descriptor keeps) hold the property values as they were when the
    copy was taken, so reusing the original afterwards changes nothing in a copy.
*/
class AAX_CComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    /** What a context-record field holds. */
    enum class FieldKind
    {
        audioIn, audioOut, bufferLength, clock, sideChainIn, dataInPort, privateData, meters
    };

    /** One declared field. */
    struct Field
    {
        FieldKind kind = FieldKind::audioIn;
        AAX_CFieldIndex index = 0;
        uint32_t size = 0;          // packet or private-data bytes
        int32_t option = 0;         // port type or private-data options
        std::vector<AAX_CTypeID> meterIds;
    };

    /** One registered pair of native callbacks with its properties. */
    struct ProcessProc
    {
        AAX_NativeProcessProc process = nullptr;
        AAX_NativeInstanceInitProc instanceInit = nullptr;
        AAX_CPropertyMap properties;
        const AAX_IPropertyMap* source = nullptr; // map the values are taken from until copied
    };

    AAX_CComponentDescriptor() = default;
    /** Copies fields and callbacks; the copy owns no property maps and reads none later. */
    AAX_CComponentDescriptor (const AAX_CComponentDescriptor& other);
    AAX_CComponentDescriptor& operator= (const AAX_CComponentDescriptor&) = delete;

    AAX_Result Clear() override;
    AAX_Result AddAudioIn (AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override;
    AAX_Result AddClock (AAX_CFieldIndex field) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, int32_t options) override;
    AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t count) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native (AAX_NativeProcessProc processProc, AAX_IPropertyMap* properties,
                                      AAX_NativeInstanceInitProc instanceInitProc) override;

    const std::vector<Field>& GetFields() const noexcept { return mFields; }
    const std::vector<ProcessProc>& GetProcessProcs() const noexcept { return mProcessProcs; }
    /** The declared field with this index, or null. */
    const Field* FindField (AAX_CFieldIndex field) const;
    /** One more than the highest declared field index (the slots a context record needs). */
    int32_t GetFieldSlotCount() const;

    /** Largest field index a component may declare; the context record is an array of slots. */
    static constexpr AAX_CFieldIndex kMaxFieldIndex = 255;
    /** Largest private-data or packet size accepted (a context record is no place for more). */
    static constexpr uint32_t kMaxFieldSize = 64u * 1024u * 1024u;

protected:
    /** Makes the maps NewPropertyMap hands out; a host side may make its own kind. */
    virtual std::unique_ptr<AAX_CPropertyMap> MakePropertyMap();

private:
    AAX_Result addField (Field field);

    std::vector<Field> mFields;
    std::vector<ProcessProc> mProcessProcs;
    std::vector<std::unique_ptr<AAX_CPropertyMap>> mOwnedMaps;
};
