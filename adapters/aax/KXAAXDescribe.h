#pragma once

#include "platform/aax/AAX_Types.h"

#include <cstdint>

class AAX_ICollection;
class AAX_IComponentDescriptor;
class AAX_IPropertyMap;
class IQRAPlugInType;

/**
    The AAX describe step: the product's plug-in types become one AAX effect with one native
    algorithm component per type (mono 'ZKD1', stereo 'ZKD2'), with their context-record fields
    (KXAAXAlgorithm.h), stem formats, channel orders, plug-in ids, meters, names, category and
    the create procedures of the effect's objects.

    Describing works on a temporary type group of its own, so it creates no plug-in instance
    and leaves gAAXTypeGroup alone. It runs on the host's registration thread.

    Failing calls of the component description (and AddComponent and the direct-data and editor
    AddProcPtr) are reported to the host through AAX_ASSERT and describing goes on; only a null
    collection, a null effect descriptor and a null meter property map change the result.
*/

/** Prefix of the effect id when the type gives none; the package name and ".v4" follow. */
constexpr const char* kAAXEffectIdPrefix = "com.vorlund.aax.KXShell.";

/** The format tag of this adapter, sent with the update check. */
constexpr const char* kAAXFormatTag = "aax";

/** The describe entry handed to AAX_RegisterPlugin: stores "aax" as the format tag (always,
    first), answers AAX_ERROR_NULL_OBJECT for a null collection, else
    describeEffect (collection). */
AAX_Result GetEffectDescriptions (AAX_ICollection* collection);

/** Describes the one effect into collection; 0 on success. */
AAX_Result describeEffect (AAX_ICollection* collection);

/** Declares the fields, private data and properties of the component of one type. */
void describeAlgorithmComponent (IQRAPlugInType* type, AAX_IComponentDescriptor* component);

/** Stem formats, channel orders (stored in the type's data blocks A and B), meters, plug-in ids
    and the process procedure of one component; error receives the results of AddMeters and
    AddProcessProc_Native. */
void describeAlgorithmProperties (IQRAPlugInType* type, AAX_IComponentDescriptor* component,
                                  AAX_IPropertyMap* properties, AAX_Result& error);

/** AAX stem format of a channel layout code; AAX_eStemFormat_None for codes without one. */
int32_t toAAXStemFormat (int32_t layout) noexcept;

/** AAX category bits of the type's own category bits. */
uint32_t toAAXCategoryBits (uint32_t bits) noexcept;

/** AAX meter type of an aux entry's kind word (0..8); 0 for a kind outside the table. */
int32_t toAAXMeterType (uint32_t kind) noexcept;

/** AAX meter orientation of an aux entry's kind word: 2 for kind 5, else 0. */
int32_t toAAXMeterOrientation (uint32_t kind) noexcept;

/** The effect-parameters create procedure (procedure id 0): a new KXShell_EffectParameters
    as its AAX_IEffectParameters interface; null when it cannot be allocated. */
void* createEffectParameters();

/** The direct-data create procedure (procedure id 5): a new KXShell_DirectData as its
    AAX_IEffectDirectData interface; null when it cannot be allocated. */
void* createDirectData();

/** The editor's create procedure (procedure id 1). The editor shell has no AAX editor object
    yet, so it answers null and the host shows its own parameter view. */
void* createEffectGUI();
