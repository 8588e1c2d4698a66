/*
 * Pins the text and code helpers: error texts, packing of four characters into an integer and
 * back, bounded string copies and a string that owns its memory. Much of it concerns edges, such
 * as null or short input, bytes above 0x7F and a buffer that is exactly full.
 */
#include "core/support/KXCodes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (Codes, ErrorTexts)
{
    // The known codes have gaps, so 14 is unknown between two neighbours that have texts. The
    // driver errors run downwards from -2000 to -2006, and the rows on both sides of that range
    // must stay unknown.
    const struct { QRAErrorCode code; const char* text; } cases[] = {
        { 0, "No Error" },
        { 1, "Invalid String" },
        { 7, "No enough slots available on remote host" },
        { 13, "Host Process Method Unsupported" },
        { 14, "Unknown Error" },
        { 15, "Box is Offline" },
        { 16, "Unknown Error" },
        { -1, "Unknown Error" },
        { -1999, "Unknown Error" },
        { -2000, "QRA Driver Error: Permission Error" },
        { -2006, "QRA Driver Error: Packet too large" },
        { -2007, "Unknown Error" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (getErrorText (c.code), c.text) << c.code;
}

TEST (Codes, FourCharacterCodes)
{
    char buffer[5] = { 'x', 'x', 'x', 'x', 'x' };
    // The first character sits in the highest byte: 0x6D, 0x62, 0x79, 0x70 read as m, b, y, p. The
    // fifth buffer byte is for the terminator.
    EXPECT_STREQ (fourCCToString (0x6D627970, buffer), "mbyp");
    EXPECT_EQ (fourCharCodeToString (0x6D627970), "mbyp");
    EXPECT_EQ (KXFourCC ("mbyp"), 0x6D627970u);

    const std::string middleZeros = fourCharCodeToString (0x41000042);
    ASSERT_EQ (middleZeros.size(), 4u);
    EXPECT_EQ (middleZeros, std::string ("A\0\0B", 4));

    // This full name maps to a code of its own. Other names, like the two below, give their first
    // four characters.
    EXPECT_EQ (fourCCFromString ("MasterBypassID"), KXFourCC ("mbyp"));
    EXPECT_EQ (fourCCFromString ("Master"), KXFourCC ("Mast"));
    EXPECT_EQ (fourCCFromString ("drive"), KXFourCC ("driv"));
    EXPECT_EQ (fourCCFromString ("\xff\x80zz"), 0xFF807A7Au); // bytes count as unsigned
    EXPECT_EQ (fourCCFromString (nullptr), 0u);
}

TEST (Codes, ShortTextIsPaddedNotOverread)
{
    // The buffer after the terminator holds garbage that must not leak into the code.
    const char text[] = { 'a', 'b', 0, 'Z', 'Z' };
    EXPECT_EQ (fourCCFromString (text), 0x61620000u);
    EXPECT_EQ (fourCCFromString (""), 0u);
}

TEST (Codes, CopyStringTruncatedModes)
{
    // The size includes the terminator, so 5 leaves room for four characters. Mode 1 keeps the end
    // of the text, modes 0, 2 and 3 keep its start, and an unknown mode leaves the destination
    // untouched.
    const struct { const char* source; int size; int mode; const char* expected; } cases[] = {
        { "Parameter", 5, 0, "Para" },
        { "Parameter", 5, 1, "eter" },
        { "Parameter", 5, 2, "Para" },
        { "Parameter", 5, 3, "Para" },
        { "Parameter", 5, 4, "keep" },
        { "Parameter", 5, -1, "keep" },
        { "Gain", 5, 1, "Gain" },
        { "Gain", 5, 0, "Gain" },
        { "Gain", 1, 0, "" },
        { "", 5, 1, "" },
    };
    for (const auto& c : cases)
    {
        char dest[16];
        std::memset (dest, 0x7F, sizeof (dest));
        std::strcpy (dest, "keep");
        EXPECT_EQ (copyStringTruncated (dest, c.source, c.size, c.mode), dest);
        EXPECT_STREQ (dest, c.expected) << c.source << " size " << c.size << " mode " << c.mode;
        if (c.mode >= 0 && c.mode <= 3)
            EXPECT_EQ (dest[c.size - 1], 0);
    }
}

TEST (Codes, BoundedCopyFillsTheRestWithZeros)
{
    char dest[8];
    std::memset (dest, 0x7F, sizeof (dest));
    copyStringTruncated (dest, "ab", 8, 0);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ (dest[i], 0) << i;
    clearMemory (dest, 8);
    for (char c : dest)
        EXPECT_EQ (c, 0);
}

TEST (Codes, PortableStringOwnsACopy)
{
    KX::PortableString s;
    EXPECT_EQ (s.get(), nullptr);
    char source[] = "Drive";
    s.assign (source);
    source[0] = 'X';
    EXPECT_STREQ (s.get(), "Drive");
    EXPECT_EQ (&s.assign ("Comp"), &s);
    EXPECT_STREQ (s.get(), "Comp");
    KX::PortableString copy (s);
    // The copy needs its own buffer, or a later assign to one string would disturb the other.
    EXPECT_NE (copy.get(), s.get());
    EXPECT_STREQ (copy.get(), "Comp");
    s.assign (nullptr);
    EXPECT_EQ (s.get(), nullptr);
}
