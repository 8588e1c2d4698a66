/*
 * Records the layout of a context record, one field per slot index, together with the native
 * callbacks that will use it. The Add methods for fields build a Field and pass it through
 * addField, which holds the range and duplicate checks in one place. Callbacks are kept with a
 * bare pointer to their property map, and copying the descriptor is the step that turns those
 * pointers into stored values. A caller therefore fills the maps before the copy is taken.
 */
#include "platform/aax/AAX_CComponentDescriptor.h"

#include <algorithm>

namespace
{
    AAX_CComponentDescriptor::Field makeField (AAX_CComponentDescriptor::FieldKind kind, AAX_CFieldIndex index,
                                               uint32_t size = 0, int32_t option = 0)
    {
        AAX_CComponentDescriptor::Field field;
        field.kind = kind;
        field.index = index;
        field.size = size;
        field.option = option;
        return field;
    }
}

AAX_CComponentDescriptor::AAX_CComponentDescriptor (const AAX_CComponentDescriptor& other)
    : AAX_IComponentDescriptor(), mFields (other.mFields), mProcessProcs (other.mProcessProcs)
{
    // The values are taken now: the original's maps belong to the original and may be reused.
    for (auto& proc : mProcessProcs)
    {
        // In a copy of a copy the source is already null, so the cast yields null and the values
        // copied along with the list are kept.
        if (auto* map = dynamic_cast<const AAX_CPropertyMap*> (proc.source))
            proc.properties = *map;
        proc.source = nullptr;
    }
}

AAX_Result AAX_CComponentDescriptor::Clear()
{
    // mOwnedMaps is left alone, so maps handed out earlier by NewPropertyMap stay valid after a
    // clear.
    mFields.clear();
    mProcessProcs.clear();
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::addField (Field field)
{
    // Both limits are inclusive: indices 0 to 255 pass, and so does a size of exactly
    // kMaxFieldSize. Kinds without a size arrive here with 0.
    if (field.index < 0 || field.index > kMaxFieldIndex || field.size > kMaxFieldSize)
        return AAX_ERROR_INVALID_ARGUMENT;

    // Two declarations of one slot would leave the record's meaning to chance.
    if (FindField (field.index) != nullptr)
        return AAX_ERROR_DUPLICATE;

    mFields.push_back (std::move (field));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddAudioIn (AAX_CFieldIndex field) { return addField (makeField (FieldKind::audioIn, field)); }
AAX_Result AAX_CComponentDescriptor::AddAudioOut (AAX_CFieldIndex field) { return addField (makeField (FieldKind::audioOut, field)); }
AAX_Result AAX_CComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex field) { return addField (makeField (FieldKind::bufferLength, field)); }
AAX_Result AAX_CComponentDescriptor::AddClock (AAX_CFieldIndex field) { return addField (makeField (FieldKind::clock, field)); }
AAX_Result AAX_CComponentDescriptor::AddSideChainIn (AAX_CFieldIndex field) { return addField (makeField (FieldKind::sideChainIn, field)); }

AAX_Result AAX_CComponentDescriptor::AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, int32_t portType)
{
    if (packetSize == 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    return addField (makeField (FieldKind::dataInPort, field, packetSize, portType));
}

AAX_Result AAX_CComponentDescriptor::AddPrivateData (AAX_CFieldIndex field, int32_t size, int32_t options)
{
    if (size <= 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    // The size is known to be positive here; a negative one would turn into a huge unsigned number
    // in this cast.
    return addField (makeField (FieldKind::privateData, field, static_cast<uint32_t> (size), options));
}

AAX_Result AAX_CComponentDescriptor::AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t count)
{
    if (meterIds == nullptr && count != 0)
        return AAX_ERROR_NULL_OBJECT;

    auto f = makeField (FieldKind::meters, field);
    // A null pointer with a count of 0 forms an empty range, so a meter field without ids is
    // accepted.
    f.meterIds.assign (meterIds, meterIds + count);
    return addField (std::move (f));
}

std::unique_ptr<AAX_CPropertyMap> AAX_CComponentDescriptor::MakePropertyMap()
{
    return std::make_unique<AAX_CPropertyMap>();
}

AAX_IPropertyMap* AAX_CComponentDescriptor::NewPropertyMap()
{
    auto map = MakePropertyMap();
    if (map == nullptr)
        return nullptr;
    mOwnedMaps.push_back (std::move (map));
    return mOwnedMaps.back().get();
}

AAX_Result AAX_CComponentDescriptor::AddProcessProc_Native (AAX_NativeProcessProc processProc,
                                                            AAX_IPropertyMap* properties,
                                                            AAX_NativeInstanceInitProc instanceInitProc)
{
    if (processProc == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    ProcessProc proc;
    proc.process = processProc;
    proc.instanceInit = instanceInitProc;
    // Only the pointer is kept, so values set on the map after this call still count until the
    // descriptor is copied, and the map must live until then. Meanwhile proc.properties holds just
    // its defaults.
    proc.source = properties;
    mProcessProcs.push_back (std::move (proc));
    return AAX_SUCCESS;
}

const AAX_CComponentDescriptor::Field* AAX_CComponentDescriptor::FindField (AAX_CFieldIndex field) const
{
    const auto found = std::find_if (mFields.begin(), mFields.end(),
                                     [field] (const Field& f) { return f.index == field; });
    return found == mFields.end() ? nullptr : &*found;
}

int32_t AAX_CComponentDescriptor::GetFieldSlotCount() const
{
    int32_t count = 0;
    // The highest index decides, not the number of fields: indices 0 and 5 give 6 slots, because
    // gaps take up slots too. With no fields the result is 0.
    for (const auto& f : mFields)
        count = std::max (count, f.index + 1);
    return count;
}
