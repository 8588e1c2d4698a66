#pragma once

#include <cstdint>
#include <string>

/** Status of the plug-in model: 0 is success, other values are listed in getErrorText(). */
using QRAErrorCode = int32_t;

enum : QRAErrorCode
{
    kQRANoError = 0,
    kQRAInvalidString = 1,
    kQRANoSuchPlugIn = 2,
    kQRANotEnoughCycles = 3,
    kQRANotEnoughRemoteMemory = 4,
    kQRANotEnoughMemory = 5,
    kQRANoHostAvailable = 6,
    kQRANotEnoughSlots = 7,
    kQRAUnsupportedISA = 8,
    kQRAPlugInInstanceNotFound = 9,
    kQRAPlugInDamaged = 10,
    kQRAUnsupportedIOConfiguration = 11,
    kQRAInvalidGraph = 12,
    kQRAHostProcessMethodUnsupported = 13,
    kQRABoxOffline = 15,
    kQRADriverPacketTooLarge = -2006,
    kQRADriverOutOfMemory = -2005,
    kQRADriverInvalidParameter = -2004,
    kQRADriverNoDevice = -2003,
    kQRADriverInvalidFirmwareCommand = -2002,
    kQRADriverInvalidSampleRate = -2001,
    kQRADriverPermissionError = -2000,
};

/** The static text of a status code; "Unknown Error" for codes not in the table. */
const char* getErrorText (QRAErrorCode code);

/** Writes the four bytes of code, most significant first, and a NUL into buffer (>= 5 bytes). */
char* fourCCToString (uint32_t code, char* buffer);

/** The four bytes of code, most significant first, as a string of exactly four characters (zero
    bytes included). */
std::string fourCharCodeToString (uint32_t code);

/** The first four bytes of text (unsigned), most significant first; "MasterBypassID" gives 'mbyp'.
    Stops at the terminator: a shorter text is padded with zero bytes. Null gives 0. */
uint32_t fourCCFromString (const char* text);

/** Compile-time four-character code: KXFourCC ("mbyp") == 0x6D627970. */
constexpr uint32_t KXFourCC (const char (&s)[5])
{
    return (uint32_t (uint8_t (s[0])) << 24) | (uint32_t (uint8_t (s[1])) << 16)
         | (uint32_t (uint8_t (s[2])) << 8) | uint32_t (uint8_t (s[3]));
}

/** Bounded copy into a caller's buffer of `size` bytes (size >= 1).
    Modes 0, 2, 3: at most size - 1 bytes, rest NUL-filled, destination[size - 1] always NUL.
    Mode 1: the text whole when it fits, else its last size - 1 characters (keeps the end).
    Other modes: nothing is copied. Returns destination. */
char* copyStringTruncated (char* destination, const char* source, int32_t size, int32_t mode);

/** Fills count bytes of buffer with zero. */
void clearMemory (void* buffer, int32_t count);

namespace KX
{
/** A small owned C string that crosses the plug-in model's interfaces. */
class PortableString
{
public:
    PortableString() = default;
    explicit PortableString (const char* text) { assign (text); }
    PortableString (const PortableString& other) { assign (other.get()); }
    PortableString& operator= (const PortableString& other)
    {
        if (this != &other)
            assign (other.get());
        return *this;
    }
    virtual ~PortableString();

    /** Replaces the held copy with a copy of text (null or empty holds nothing). */
    virtual PortableString& assign (const char* text);

    /** The held text, or null when empty. */
    virtual const char* get() const { return mText; }

private:
    char* mText = nullptr;
};
} // namespace KX
