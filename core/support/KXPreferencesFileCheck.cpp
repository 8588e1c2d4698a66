/*
 * Walks a settings text twice without changing it: readEncoding first proves that the bytes are
 * well-formed UTF-8, then readDocument goes over them again as XML. The parsing methods share one
 * cursor, mAt, and leave it just behind what they accepted. At the first fault, fail records a
 * message with the cursor's offset, and false travels up through the callers to
 * checkPreferencesText. Open elements are kept in a vector rather than on the call stack.
 */
#include "core/support/KXPreferencesFileCheck.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace KX
{
namespace
{
bool isBlank (uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart (uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

// The characters JUCE's reader takes into a name, so that a name ends where its name ends.
bool isNameChar (uint8_t c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/** The length of the well-formed UTF-8 sequence at `p`, or 0. */
size_t sequenceLength (const uint8_t* p, const uint8_t* end)
{
    // Needs at least one byte at `p`; readEncoding ensures that by testing atEnd() before each
    // call.
    const uint8_t lead = p[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    uint32_t character = 0, smallest = 0;
    // `smallest` is the lowest character that needs this many bytes. It exposes overlong forms: C0
    // AF decodes to 0x2F, below 0x80, and is refused.
    if ((lead & 0xE0) == 0xC0)
        length = 2, character = lead & 0x1Fu, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, character = lead & 0x0Fu, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, character = lead & 0x07u, smallest = 0x10000;
    else
        return 0;

    // Must come before the loop, which would otherwise read past the end when the text stops in
    // mid-sequence.
    if (static_cast<size_t> (end - p) < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is
        // at least 0x800 and so a valid length of 3.
        character = (character << 6) | (p[i] & 0x3Fu);
    }
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    return length;
}

/** Reads the whole text once, without recursion; stops at the first fault. */
class Reader
{
public:
    // Keeps pointers only, so the bytes must outlive the Reader.
    Reader (const uint8_t* bytes, size_t size) : mBegin (bytes), mAt (bytes), mEnd (bytes + size) {}

    bool read (std::string& reason)
    {
        if (! readEncoding() || ! readDocument())
        {
            reason = mReason;
            return false;
        }
        return true;
    }

private:
    struct Element
    {
        // A view into the text being checked, not a copy; the end tag is compared with it.
        std::string_view name;
        // Whichever of the two flags is set first bars the other kind of content for the rest of
        // the element.
        bool hasText = false;
        bool hasElements = false;
    };

    bool fail (const char* what)
    {
        // The offset is where the cursor stands now, so callers fail before moving past the
        // offending byte.
        mReason = std::string (what) + " at byte " + std::to_string (mAt - mBegin);
        return false;
    }

    bool atEnd() const { return mAt >= mEnd; }

    bool lookingAt (const char* text) const
    {
        // The length is compared first, so memcmp never reads beyond the end of the text.
        const size_t length = std::strlen (text);
        return static_cast<size_t> (mEnd - mAt) >= length && std::memcmp (mAt, text, length) == 0;
    }

    /** Skips blanks; answers whether there were any. */
    bool skipBlanks()
    {
        const uint8_t* start = mAt;
        while (! atEnd() && isBlank (*mAt))
            ++mAt;
        return mAt != start;
    }

    bool readEncoding()
    {
        for (mAt = mBegin; ! atEnd();)
        {
            if (*mAt < 0x20 && ! isBlank (*mAt))
                return fail ("a control character");
            const size_t length = sequenceLength (mAt, mEnd);
            if (length == 0)
                return fail ("invalid UTF-8");
            mAt += length;
        }
        // Rewinds for readDocument, which relies on this pass having finished: it may then step
        // through text byte by byte without checking sequences again.
        mAt = mBegin;
        return true;
    }

    bool readDocument()
    {
        if (atEnd())
            return fail ("an empty file");
        // The size test guards mAt[5]. Without a blank there, as in "<?xmlfoo", this is no
        // declaration, and readStartTag then refuses the '?' as a name.
        if (lookingAt ("<?xml") && mEnd - mAt > 5 && isBlank (mAt[5]) && ! readDeclaration())
            return false;
        skipBlanks();

        std::vector<Element> open;
        if (! readStartTag (open))
            return false;
        // The cursor is already behind the start tag, so the whole tag has to fit within the
        // limit, leading blanks and declaration included.
        if (static_cast<size_t> (mAt - mBegin) > kMaxPreferencesRootOffset)
            return fail ("the PROPERTIES element starts too late");

        // A root written as "<PROPERTIES/>" was never pushed, so the loop is skipped and only
        // trailing blanks may follow.
        while (! open.empty())
        {
            if (atEnd())
                return fail ("an element that is not closed");

            // This reference dies when readStartTag pushes and the vector reallocates; hence the
            // flag is set before that call and the element is not touched after it.
            Element& element = open.back();
            if (*mAt == '<')
            {
                if (mEnd - mAt > 1 && mAt[1] == '/')
                {
                    if (! readEndTag (element.name))
                        return false;
                    open.pop_back();
                    continue;
                }
                if (element.hasText)
                    return fail ("an element after text");
                element.hasElements = true;
                if (! readStartTag (open))
                    return false;
                continue;
            }
            // Blanks count as neither text nor element, so indentation between child elements is
            // accepted.
            if (skipBlanks())
                continue;

            if (open.size() == 1)
                return fail ("text in PROPERTIES");
            if (element.hasElements)
                return fail ("text after an element");
            element.hasText = true;
            if (*mAt == '&')
            {
                // The decoded character is not needed here; only the validity of the reference
                // matters.
                uint32_t character = 0;
                if (! readReference (character))
                    return false;
            }
            else
            {
                ++mAt;
            }
        }

        skipBlanks();
        if (! atEnd())
            return fail ("something after the PROPERTIES element");
        return true;
    }

    /** "<?xml", a blank, then printable ASCII up to the first "?>". */
    bool readDeclaration()
    {
        constexpr ptrdiff_t kMaxLength = 256;
        const uint8_t* start = mAt;
        for (mAt += 5; ! atEnd() && mAt - start < kMaxLength; ++mAt)
        {
            // Tested before the character check below, which would refuse the '>' of the closing
            // "?>".
            if (lookingAt ("?>"))
            {
                mAt += 2;
                return true;
            }
            if ((*mAt < 0x20 && ! isBlank (*mAt)) || *mAt > 0x7E || *mAt == '<' || *mAt == '>')
                return fail ("an XML declaration that is not plain");
        }
        return fail ("an XML declaration that does not end");
    }

    bool readName (std::string_view& name)
    {
        if (atEnd() || ! isNameStart (*mAt))
            return fail ("a name expected");
        const uint8_t* start = mAt;
        while (! atEnd() && isNameChar (*mAt))
            ++mAt;
        name = std::string_view (reinterpret_cast<const char*> (start), static_cast<size_t> (mAt - start));
        return true;
    }

    /** One of the five entities of XML or a character reference; the character it stands for. */
    bool readReference (uint32_t& character)
    {
        static constexpr struct
        {
            const char* text;
            char character;
        } kEntities[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };
        for (const auto& entity : kEntities)
        {
            if (lookingAt (entity.text))
            {
                mAt += std::strlen (entity.text);
                character = static_cast<uint8_t> (entity.character);
                return true;
            }
        }

        if (! lookingAt ("&#"))
            return fail ("an unknown entity");
        mAt += 2;
        const bool hex = ! atEnd() && (*mAt == 'x' || *mAt == 'X');
        if (hex)
            ++mAt;
        const int base = hex ? 16 : 10;
        // Leading zeros count as digits too: "&#00000065;" has eight and is refused, though its
        // value would be 65.
        const int maxDigits = hex ? 6 : 7; // enough for U+10FFFF, never enough to overflow
        int digits = 0;
        character = 0;
        for (; ! atEnd() && *mAt != ';'; ++mAt, ++digits)
        {
            const uint8_t c = *mAt;
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0 || digits == maxDigits)
                return fail ("a character reference that is not a number");
            // For "&#x41;" this gives 4, then 4 * 16 + 1 = 65, the letter A.
            character = character * static_cast<uint32_t> (base) + static_cast<uint32_t> (value);
        }
        // Covers a reference cut off by the end of the text as well as the empty "&#;".
        if (atEnd() || digits == 0)
            return fail ("a character reference that is not a number");
        if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            return fail ("a character reference to no character");
        ++mAt; // ';'
        return true;
    }

    /** A double-quoted attribute value. For a VALUE's "val", the first character that is
        printable ASCII must not be '<' (anything else JUCE's reader might skip as blank is
        passed over too). */
    bool readAttributeValue (bool isValue)
    {
        if (atEnd() || *mAt != '"')
            return fail ("an attribute value without double quotes");
        ++mAt;
        bool leading = isValue;
        for (;;)
        {
            if (atEnd())
                return fail ("an attribute value that does not end");
            uint32_t character = *mAt;
            // Tested on the raw byte, before references are decoded, so "&quot;" does not end the
            // value.
            if (character == '"')
            {
                ++mAt;
                return true;
            }
            if (character == '<')
                return fail ("'<' in an attribute value");
            if (character == '&')
            {
                if (! readReference (character))
                    return false;
            }
            else
            {
                ++mAt;
            }
            // Catches a '<' that came in as a reference, since a raw one has already failed. "
            // &lt;A" is refused: the blank leaves `leading` set. "a&lt;b" passes, because the 'a'
            // clears it. Bytes of 0x80 and above leave it set.
            if (leading && character > 0x20 && character < 0x80)
            {
                if (character == '<')
                    return fail ("a value that reads as XML");
                leading = false;
            }
        }
    }

    /** An element's start tag; pushes the element unless the tag closes it at once. */
    bool readStartTag (std::vector<Element>& open)
    {
        // The level this element would have, counted before it is pushed, so self-closing elements
        // obey the limits as well.
        const size_t depth = open.size() + 1;
        if (atEnd() || *mAt != '<')
            return fail ("an element expected");
        if (depth > static_cast<size_t> (kMaxPreferencesDepth))
            return fail ("elements nested too deep");
        ++mAt;
        Element element;
        if (! readName (element.name))
            return false;

        if (depth == 1 && element.name != "PROPERTIES")
            return fail ("an outer element that is not PROPERTIES");
        if (depth == 2 && element.name != "VALUE")
            return fail ("an element in PROPERTIES that is not VALUE");
        // Counts before comparing: entry 1024 passes and entry 1025 is refused. Deeper elements
        // are not counted.
        if (depth == 2 && ++mEntries > kMaxPreferencesEntries)
            return fail ("too many entries");

        for (;;)
        {
            // Blanks are optional before the tag's end but required before each attribute, so
            // a="1"b="2" is refused.
            const bool blanks = skipBlanks();
            if (lookingAt ("/>"))
            {
                mAt += 2;
                return true;
            }
            if (lookingAt (">"))
            {
                ++mAt;
                // Only the start tag is done here; readDocument's loop reads the content and pops
                // the element at its end tag.
                open.push_back (element);
                return true;
            }
            if (! blanks)
                return fail ("a start tag that is not well formed");
            if (depth == 1)
                return fail ("an attribute on PROPERTIES");

            std::string_view attribute;
            if (! readName (attribute))
                return false;
            skipBlanks();
            if (! lookingAt ("="))
                return fail ("an attribute without a value");
            ++mAt;
            skipBlanks();
            if (! readAttributeValue (depth == 2 && attribute == "val"))
                return false;
        }
    }

    // `name` is that of the innermost open element, so crossed tags such as "<a><b></a>" fail
    // here.
    bool readEndTag (std::string_view name)
    {
        mAt += 2; // "</"
        std::string_view closing;
        if (! readName (closing))
            return false;
        if (closing != name)
            return fail ("a closing tag that does not match");
        skipBlanks();
        if (! lookingAt (">"))
            return fail ("a closing tag that is not well formed");
        ++mAt;
        return true;
    }

    const uint8_t* const mBegin;
    // Stays between mBegin and mEnd; code that looks ahead checks the remaining length first.
    const uint8_t* mAt;
    const uint8_t* const mEnd;
    int mEntries = 0;
    std::string mReason;
};
} // namespace

bool checkPreferencesText (const uint8_t* bytes, size_t size, std::string& reason)
{
    // Refuses oversized input before a byte is looked at; exactly the maximum is allowed. `reason`
    // is written only on refusal.
    if (size > kMaxPreferencesFileBytes)
    {
        reason = "larger than " + std::to_string (kMaxPreferencesFileBytes) + " bytes";
        return false;
    }
    return Reader (bytes, size).read (reason);
}
} // namespace KX
