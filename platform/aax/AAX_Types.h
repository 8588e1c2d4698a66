#pragma once

#include <cstdint>

/** Plain types, result codes and fixed numbers of our AAX layer.

    No AAX SDK exists on this platform; this layer carries exactly the types, calls and result
    codes that our AAX adapter uses, and our host harness drives them. Numbers that the adapter
    sends to a host (result codes, procedure ids, property numbers) keep the values hosts expect.
*/

/** Status of every AAX call: 0 success, negative an error. */
using AAX_Result = int32_t;
/** A four-character code (chunk ids, notification types, curve types, plug-in ids). */
using AAX_CTypeID = uint32_t;
/** A parameter id: a NUL-terminated text, four characters for our parameters. */
using AAX_CParamID = const char*;
/** Value of a property in a property map. */
using AAX_CPropertyValue = int32_t;
/** Number of a property in a property map. */
using AAX_EProperty = int32_t;
/** Index of a data field of an algorithm's context record. */
using AAX_CFieldIndex = int32_t;
/** Id of a create procedure registered by an effect descriptor. */
using AAX_CProcPtrID = int32_t;
/** Stem format: (layout index << 16) | channel count. */
using AAX_EStemFormat = int32_t;
/** Source of a host value delivery. */
using AAX_EUpdateSource = int32_t;

enum : AAX_Result
{
    AAX_SUCCESS                       = 0,
    AAX_ERROR_INVALID_PARAMETER_ID    = -20001,
    AAX_ERROR_NULL_OBJECT             = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX     = -20006,
    AAX_ERROR_INVALID_CHUNK_ID        = -20007,
    AAX_ERROR_UNKNOWN_CURVE_TYPE      = -20009,
    AAX_ERROR_INVALID_PARAMETER_INDEX = -20010,
    // Codes of our own layer, outside the range the adapter answers with.
    AAX_ERROR_INVALID_ARGUMENT        = -20100,
    AAX_ERROR_DUPLICATE               = -20101,
    AAX_ERROR_UNIMPLEMENTED           = -20102
};

/** Ids of the create procedures an effect registers. */
enum : AAX_CProcPtrID
{
    AAX_ProcPtrID_Create_EffectParameters = 0,
    AAX_ProcPtrID_Create_EffectGUI        = 1,
    AAX_ProcPtrID_Create_EffectDirectData = 5
};

/** Parameter types. */
enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete   = 0,
    AAX_eParameterType_Continuous = 1
};

/** Sources of a host value delivery (UpdateParameterNormalizedValue). */
enum : AAX_EUpdateSource
{
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter   = 1,
    AAX_eUpdateSource_Chunk       = 2
};

/** Actions passed to an algorithm's instance-initialisation callback. */
enum : int32_t
{
    AAX_InitAction_Adding    = 0,
    AAX_InitAction_Removing  = 1,
    AAX_InitAction_Resetting = 2
};

/** Stem formats the layer itself needs; every other one is built by the caller. */
enum : AAX_EStemFormat
{
    AAX_eStemFormat_Mono   = 0x00000001,
    AAX_eStemFormat_Stereo = 0x00010002,
    AAX_eStemFormat_None   = -6553600 // index -100, no channels
};

/** Kinds of view container handed to an editor. */
enum : int32_t
{
    AAX_eViewContainer_Type_NULL   = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND   = 3
};

/** Modifier bit the host reads as the secondary mouse button. */
constexpr uint32_t AAX_eModifiers_SecondaryButton = 16;

/** Notifications a host sends to effect-parameters and editor objects (NotificationReceived),
    with the data each carries. */
constexpr AAX_CTypeID AAX_Notification_InsertPosition = 0x41586970u; // 'AXip': i32, size 4
constexpr AAX_CTypeID AAX_Notification_TrackName      = 0x4158746Eu; // 'AXtn': data points at an AAX_IString
constexpr AAX_CTypeID AAX_Notification_SessionOpened  = 0x4158736Fu; // 'AXso': no data
constexpr AAX_CTypeID AAX_Notification_SessionLoaded  = 0x4158706Fu; // 'AXpo': no data
constexpr AAX_CTypeID AAX_Notification_WindowSize     = 0x41587773u; // 'AXws': two f32, vertical then horizontal

/** Chunk id of the controls chunk that every effect-parameters object offers. */
constexpr AAX_CTypeID AAX_ControlsChunkID = 0x656C636Bu; // 'elck'

/** Channel count of a stem format (its low 16 bits). */
constexpr int32_t AAX_StemFormatChannelCount (AAX_EStemFormat format) noexcept
{
    return static_cast<int32_t> (static_cast<uint32_t> (format) & 0xFFFFu);
}

/** Four characters, most significant first, as one code. */
constexpr AAX_CTypeID AAX_FourCC (const char (&text)[5]) noexcept
{
    return (static_cast<uint32_t> (static_cast<uint8_t> (text[0])) << 24)
         | (static_cast<uint32_t> (static_cast<uint8_t> (text[1])) << 16)
         | (static_cast<uint32_t> (static_cast<uint8_t> (text[2])) << 8)
         |  static_cast<uint32_t> (static_cast<uint8_t> (text[3]));
}

/** One plug-in id of an effect: maker, product and the id of one processing variant. */
struct AAX_IdentifierTriad
{
    uint32_t mManufacturerId = 0;
    uint32_t mProductId = 0;
    uint32_t mPlugInId = 0;

    friend bool operator== (const AAX_IdentifierTriad&, const AAX_IdentifierTriad&) = default;
};

/** A size or position in an editor's view: vertical first. */
struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

/** The native render callback: one call per audio block over the context records
    [instancesBegin, instancesEnd). Each record is an array of pointer-sized field slots. */
using AAX_NativeProcessProc = void (*) (void* const* instancesBegin, void* const* instancesEnd);

/** The native instance-initialisation callback (context record, AAX_InitAction_...). */
using AAX_NativeInstanceInitProc = int32_t (*) (const void* contextRecord, int32_t action);

/** A create procedure. It answers the new object as the interface pointer of its kind
    (AAX_IEffectParameters*, AAX_IEffectGUI* or AAX_IEffectDirectData*) converted to void*,
    or null when it could not be made. */
using AAX_CreateObjectProc = void* (*) ();
