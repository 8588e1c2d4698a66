#pragma once

/** The VST2 binary interface our effect classes speak.

    The effect record, the host callback, time information and speaker arrangements come from
    fst-dev's clean-room header. That header leaves a few opcodes unnamed (they are given
    placeholder values far outside the real range, and marked deprecated) and has no parameter
    properties record; the real values hosts send and expect are declared here, in the KXVST2
    namespace so that they never collide with fst's placeholders. Always name these through
    KXVST2:: (KXVST2::effSetBypass, KXVST2::audioMasterIOChanged): fst's global names of the same
    opcodes compile, but carry values no host ever sends.

    fst.h announces its open questions with #warning on GCC and clang. No GCC pragma silences
    that; hiding __GNUC__ for the include keeps every translation unit that uses VST2 free of
    that noise (only the header's own diagnostics depend on the macro). clang's own pragma does. */

#pragma push_macro("__GNUC__")
#undef __GNUC__
#if defined(__clang__)
 #pragma clang diagnostic push
 #pragma clang diagnostic ignored "-W#warnings"
#endif
#include <pluginterfaces/fst/aeffectx.h>
#if defined(__clang__)
 #pragma clang diagnostic pop
#endif
#pragma pop_macro("__GNUC__")

#include <cstddef>
#include <cstdint>

namespace KXVST2
{
/** Effect opcodes that fst-dev knows only by placeholder, or not at all. */
enum : int
{
    effSetBypass = 44,
    effProcessVarIo = 41,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
};

/** The editor's key opcodes, which fst-dev does not name: a key the user typed while the host's
    window had the keyboard, handed to the editor (index: the character, value: the virtual key,
    opt: the modifiers). The answer is 1 when the editor used the key; with 0 the host may use it
    itself. */
enum : int
{
    effEditKeyDown = 59,
    effEditKeyUp = 60,
};

/** The virtual keys of effEditKeyDown/effEditKeyUp (0: the key is a character). */
enum VstVirtualKey : int
{
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_CLEAR = 3,
    VKEY_RETURN = 4,
    VKEY_PAUSE = 5,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
    VKEY_NEXT = 8,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_PAGEUP = 15,
    VKEY_PAGEDOWN = 16,
    VKEY_SELECT = 17,
    VKEY_PRINT = 18,
    VKEY_ENTER = 19,
    VKEY_SNAPSHOT = 20,
    VKEY_INSERT = 21,
    VKEY_DELETE = 22,
    VKEY_HELP = 23,
    VKEY_NUMPAD0 = 24, // to VKEY_NUMPAD9 = 33
    VKEY_MULTIPLY = 34,
    VKEY_ADD = 35,
    VKEY_SEPARATOR = 36,
    VKEY_SUBTRACT = 37,
    VKEY_DECIMAL = 38,
    VKEY_DIVIDE = 39,
    VKEY_F1 = 40, // to VKEY_F12 = 51
    VKEY_NUMLOCK = 52,
    VKEY_SCROLL = 53,
    VKEY_SHIFT = 54,
    VKEY_CONTROL = 55,
    VKEY_ALT = 56,
    VKEY_EQUALS = 57,
};

/** The modifier bits of effEditKeyDown/effEditKeyUp's opt. */
enum VstModifierKey : int
{
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

/** A key as effEditKeyDown/effEditKeyUp hand it over. */
struct VstKeyCode
{
    int32_t character = 0; ///< the character typed (0 for a virtual key)
    int32_t virt = 0;      ///< a VstVirtualKey, 0 for a character
    int32_t modifier = 0;  ///< VstModifierKey bits
};

/** Host opcodes that fst-dev knows only by placeholder. */
enum : int
{
    audioMasterIOChanged = 13,
    audioMasterUpdateDisplay = 42,
};

/** VstParameterProperties::flags */
enum : int32_t
{
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

/** Sizes, terminator included, of the buffers hosts pass for the effect's texts. fst-dev's
    global constants of the same names differ for the program name (25) and the vendor and
    product strings (128); a host's buffers are these sizes, so the effect writes no more. */
enum : int
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
};

/** What a host passes with effGetParameterProperties for the effect to fill in (152 bytes). */
struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

/** Speakers that hosts expect inline in an arrangement: they size the record as if it held this
    many, so every arrangement we hand out has room for at least that. */
constexpr int kVstInlineSpeakers = 8;

/** Bytes of the record that hosts reserve behind the fields fst-dev declares; hosts built on the
    original layout may touch them, so our effect record carries them. */
constexpr size_t kAEffectReservedBytes = 56;

static_assert (sizeof (VstParameterProperties) == 152);
static_assert (offsetof (VstParameterProperties, flags) == 76);
static_assert (offsetof (VstParameterProperties, shortLabel) == 96);
static_assert (offsetof (VstParameterProperties, categoryLabel) == 112);

// The effect record is read by hosts at fixed offsets; fst-dev must keep them.
static_assert (sizeof (void*) == 8, "the VST2 layer is written for 64-bit hosts");
static_assert (offsetof (AEffect, dispatcher) == 8);
static_assert (offsetof (AEffect, numPrograms) == 40);
static_assert (offsetof (AEffect, flags) == 56);
static_assert (offsetof (AEffect, initialDelay) == 80);
static_assert (offsetof (AEffect, object) == 96);
static_assert (offsetof (AEffect, uniqueID) == 112);
static_assert (offsetof (AEffect, processReplacing) == 120);
static_assert (offsetof (AEffect, processDoubleReplacing) == 128);
static_assert (sizeof (VstSpeakerProperties) == 112);
static_assert (offsetof (VstSpeakerArrangement, speakers) == 8);
static_assert (offsetof (VstTimeInfo, tempo) == 32);
static_assert (offsetof (VstTimeInfo, flags) == 84);
} // namespace KXVST2
