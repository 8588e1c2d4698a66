#pragma once

#include "platform/aax/AAX_IEffectDescriptor.h"

/** What a library describes to the host: its effects, maker and package names. */
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;

    /** A new effect descriptor owned by the collection (null when it could not be made). */
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    /** Adds a described effect under its unique id text. */
    virtual AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName (const char* name) = 0;
    virtual AAX_Result AddPackageName (const char* name) = 0;
};
