#pragma once

#include "platform/aax/AAX_IComponentDescriptor.h"

/** Describes one effect: its components, names, category, create procedures, properties,
    resources and meters. */
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;

    /** A new component descriptor owned by this descriptor (null when it could not be made). */
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    /** Keeps a copy of the component as it is now. */
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
    /** Adds one display name (longest first by convention). */
    virtual AAX_Result AddName (const char* name) = 0;
    /** Adds category bits. */
    virtual AAX_Result AddCategory (uint32_t categoryBits) = 0;
    /** Registers a create procedure under its id (AAX_ProcPtrID_...). */
    virtual AAX_Result AddProcPtr (AAX_CreateObjectProc proc, AAX_CProcPtrID id) = 0;
    /** A new property map owned by this descriptor (null when it could not be made). */
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    /** Takes the effect's own properties (read when the call is made). */
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;
    /** Names a resource file of a type (1: the page-table file). */
    virtual AAX_Result AddResourceInfo (int32_t resourceType, const char* fileName) = 0;
    /** Declares one meter with its properties (read when the call is made). */
    virtual AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* name, AAX_IPropertyMap* properties) = 0;
};
