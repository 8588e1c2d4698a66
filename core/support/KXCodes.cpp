/*
 * Turns status codes into fixed texts, packs and unpacks four-character codes, and copies or
 * clears raw buffers for callers. The four-character functions share one byte order, most
 * significant byte first, so a code made from a text of four nonzero bytes unpacks to the same
 * text. The buffer functions check their pointers and sizes and do nothing when these are
 * unusable. PortableString keeps its text in malloc memory that it alone frees.
 */
#include "core/support/KXCodes.h"

#include <cstdlib>
#include <cstring>

const char* getErrorText (QRAErrorCode code)
{
    switch (code)
    {
        case 0: return "No Error";
        case 1: return "Invalid String";
        case 2: return "No Such Plug In";
        case 3: return "Not enough cycles available on remote host";
        case 4: return "Not enough memory available on remote host";
        case 5: return "Not enough memory available";
        case 6: return "No host available";
        case 7: return "No enough slots available on remote host";
        case 8: return "ISA of remote host not supported by plugin";
        case 9: return "Plugin Instance not found";
        case 10: return "Plugin is damaged and DSP code was not found";
        case 11: return "Unsupported I/O Configuration for Plugin";
        case 12: return "Attempt to instantiate plugin on an invalid Graph";
        case 13: return "Host Process Method Unsupported";
        case 15: return "Box is Offline";
        case -2006: return "QRA Driver Error: Packet too large";
        case -2005: return "QRA Driver Error: Out of Memory";
        case -2004: return "QRA Driver Error: Invalid Parameter";
        case -2003: return "QRA Driver Error: No Device Available";
        case -2002: return "QRA Driver Error: Invalid Firmware Command";
        case -2001: return "QRA Driver Error: Invalid Sample Rate";
        case -2000: return "QRA Driver Error: Permission Error";
        // Code 14 has no text of its own and ends here with the other unlisted values.
        default: return "Unknown Error";
    }
}

char* fourCCToString (uint32_t code, char* buffer)
{
    buffer[0] = static_cast<char> ((code >> 24) & 0xFF);
    buffer[1] = static_cast<char> ((code >> 16) & 0xFF);
    buffer[2] = static_cast<char> ((code >> 8) & 0xFF);
    buffer[3] = static_cast<char> (code & 0xFF);
    buffer[4] = 0;
    return buffer;
}

std::string fourCharCodeToString (uint32_t code)
{
    char buffer[5];
    fourCCToString (code, buffer);
    // The explicit length keeps zero bytes in the string; built from the pointer alone it would
    // end at the first one.
    return std::string (buffer, 4);
}

uint32_t fourCCFromString (const char* text)
{
    if (text == nullptr)
        return 0;

    // This whole-name match has to come before the packing, which would reduce the name to its
    // first four bytes, "Mast".
    if (std::strcmp (text, "MasterBypassID") == 0)
        return KXFourCC ("mbyp");

    // A text shorter than four bytes is padded with zeros rather than read past its terminator.
    uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i)
    {
        // After the terminator no further byte of text is read: "ab" gives 0x61620000. The cast to
        // uint8_t keeps bytes above 0x7F from being sign-extended over the bytes already packed.
        const auto byte = ended ? uint8_t (0) : static_cast<uint8_t> (text[i]);
        ended = ended || byte == 0;
        code = (code << 8) | byte;
    }
    return code;
}

char* copyStringTruncated (char* destination, const char* source, int32_t size, int32_t mode)
{
    if (destination == nullptr || size < 1 || mode < 0 || mode > 3)
        return destination;
    if (source == nullptr)
        source = "";

    if (mode == 1)
    {
        const size_t length = std::strlen (source);
        // Strictly less, because the terminator needs a byte too. "Reverb" has 6 characters: size
        // 7 takes it whole, size 4 keeps "erb", where the other modes would keep "Rev". Bytes
        // after the terminator are left as they were.
        if (length < static_cast<size_t> (size))
        {
            std::memcpy (destination, source, length + 1);
        }
        else
        {
            // Keep the end of the text: paths and names are told apart by their tails.
            std::memcpy (destination, source + (length - static_cast<size_t> (size - 1)), static_cast<size_t> (size - 1));
            destination[size - 1] = 0;
        }
        return destination;
    }

    std::strncpy (destination, source, static_cast<size_t> (size - 1));
    // strncpy writes no terminator when the source has size - 1 characters or more, so the last
    // byte is set here.
    destination[size - 1] = 0;
    return destination;
}

void clearMemory (void* buffer, int32_t count)
{
    // A negative count would become a huge size_t in the cast, so it is refused first.
    if (buffer != nullptr && count > 0)
        std::memset (buffer, 0, static_cast<size_t> (count));
}

namespace KX
{
PortableString::~PortableString()
{
    std::free (mText);
}

// The copy is made before the old text is freed, so text may point into the string already held.
// If malloc fails the old text is still dropped and get() returns null.
PortableString& PortableString::assign (const char* text)
{
    char* copy = nullptr;
    if (text != nullptr)
    {
        const size_t length = std::strlen (text);
        copy = static_cast<char*> (std::malloc (length + 1));
        if (copy != nullptr)
            std::memcpy (copy, text, length + 1);
    }
    std::free (mText);
    mText = copy;
    return *this;
}
} // namespace KX
