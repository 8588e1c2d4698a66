// The check that settings files pass before JUCE reads them: what JUCE writes passes and reads
// back the same, the inputs that crashed or hung JUCE's readers are refused, and each rule has
// its edge.
#include "core/support/KXPreferencesFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A namespace of its own: the sanitizer builds compile test files in batches.
namespace PreferencesFileCheckTests
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Adds no terminating NUL, and a literal converted to std::string ends at its first NUL. That is
// why the NUL case below appends its byte through Bytes { 0 }.
Bytes textBytes (const std::string& text)
{
    return { text.begin(), text.end() };
}

// The left operand is taken by value, so the append works on a copy. atSizeLimit relies on this:
// it is a case itself and also the base of the case that is one byte larger.
Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::string repeated (const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

/** A file of the form JUCE writes around `values` (the lines between the PROPERTIES tags). */
Bytes settings (const std::string& values)
{
    // The text before `values` is 56 bytes: 38 for the declaration, 4 for two line ends, 12 for
    // <PROPERTIES> and 2 for its line end. The byte offsets expected in the refusals count from
    // there, so a change to this wrapper shifts them.
    return textBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n");
}

/** `depth` elements nested inside one VALUE, so that the file nests depth + 2 levels. */
Bytes nestedValue (int depth)
{
    // With depth 1 the levels are PROPERTIES, VALUE and A, which makes three. The first <A> starts
    // at byte 74, which is 56 for the wrapper plus 18 for the VALUE tag, and each further one
    // starts 3 bytes later.
    return settings ("  <VALUE name=\"x\">" + repeated ("<A>", depth) + repeated ("</A>", depth) + "</VALUE>\r\n");
}

// The entries share the name "k", so the limit tested with them counts elements and not distinct
// keys.
Bytes entries (int count)
{
    return settings (repeated ("  <VALUE name=\"k\" val=\"1\"/>\r\n", count));
}

/** JUCE's binary form: magic, entry count, then count key/value strings. */
Bytes binaryForm (const char* magic, uint32_t count)
{
    juce::MemoryOutputStream out;
    // The length 4 leaves out the literal's terminating NUL, so the count starts at byte 4.
    out.write (magic, 4);
    // JUCE writes the int in little-endian order. 0x80000000 becomes 00 00 00 80, so byte 4 is a
    // NUL, and that is the control character the refusal names. Just one pair follows, whatever
    // the count claims.
    out.writeInt (static_cast<int> (count));
    out.writeString ("key");
    out.writeString ("value");
    const auto* data = static_cast<const uint8_t*> (out.getData());
    return { data, data + out.getDataSize() };
}

/** JUCE's compressed binary form of entries whose values unpack to many megabytes. */
Bytes compressedBinaryForm()
{
    juce::MemoryOutputStream out;
    out.write ("CPRP", 4);
    {
        // The block ends before `out` is read because the compressor writes its remaining data
        // when it is destroyed; without it the bytes would be cut short.
        juce::GZIPCompressorOutputStream zipped (out, 9);
        // The entry count comes first inside the compressed data and has to match the loop below.
        // Eight values of 1 << 20 characters unpack to 8 MiB, while the repeated letter packs into
        // a small file.
        zipped.writeInt (8);
        const juce::String big = juce::String::repeatedString ("A", 1 << 20);
        for (int i = 0; i < 8; ++i)
        {
            zipped.writeString ("key" + juce::String (i));
            zipped.writeString (big);
        }
    }
    const auto* data = static_cast<const uint8_t*> (out.getData());
    return { data, data + out.getDataSize() };
}

// `reason` is filled on refusal. The callers pass it in empty, and the edge cases below also
// require it to stay empty when the bytes pass.
bool check (const Bytes& bytes, std::string& reason)
{
    return KX::checkPreferencesText (bytes.data(), bytes.size(), reason);
}

/** What JUCE's PropertiesFile writes for `values`, and what it reads back from that. */
struct Written
{
    Bytes bytes;
    juce::StringPairArray readBack;
};

Written writeWithJuce (const juce::StringPairArray& values)
{
    // The temporary file is deleted when this function returns, so both the bytes and the values
    // read back have to be copied into the result before that.
    const juce::TemporaryFile temp (".settings");
    juce::PropertiesFile::Options options;
    // A negative delay turns off JUCE's timed saving, so the file is written by the explicit
    // save() below.
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        // This object is gone before the file is read, so nothing it does later can change the
        // bytes under test.
        juce::PropertiesFile out (temp.getFile(), options);
        for (const auto& key : values.getAllKeys())
            out.setValue (key, values[key]);
        EXPECT_TRUE (out.save());
    }
    juce::MemoryBlock block;
    EXPECT_TRUE (temp.getFile().loadFileAsData (block));
    const auto* data = static_cast<const uint8_t*> (block.getData());
    Written written { { data, data + block.getSize() }, {} };
    // A second PropertiesFile is opened so that the values come from the file and not from the
    // memory of the object that wrote them.
    written.readBack = juce::PropertiesFile (temp.getFile(), options).getAllProperties();
    return written;
}
} // namespace

TEST (PreferencesFileCheck, WhatJuceWritesPassesAndReadsBackTheSame)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
    };
    const std::vector<Case> cases = {
        { "no values", {} },
        { "numbers and flags", { { "WQKL_SML", "150" }, { "useAsync", "1" }, { "auto_apply_selected_preset", "0" } } },
        { "escapes", { { "text", "a \"quoted\" <b> & 'c' > d" }, { "lines", "one\ntwo\r\nthree\tfour" } } },
        { "non-ASCII", { { "n\xc3\xa4me", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb8" } } },
        { "long names wrap their attributes",
          { { "a key long enough to push the value attribute past the wrap length of sixty", "and a value as long as that too" } } },
        { "a value that is XML is stored as an element", { { "layout", "<LAYOUT w=\"3\"><ROW a=\"1\"/><ROW a=\"2\"><CELL/></ROW></LAYOUT>" } } },
        { "an XML value holding only text", { { "note", "<NOTE>some &amp; text</NOTE>" } } },
        { "text that only starts like XML stays a value", { { "heart", "I <3 it" }, { "lt", "a < b" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The values go through fromUTF8 because juce::String's plain char pointer constructor is
        // meant for ASCII, and one case holds multi-byte characters.
        juce::StringPairArray values;
        for (const auto& [key, value] : c.values)
            values.set (juce::String::fromUTF8 (key), juce::String::fromUTF8 (value));
        const Written written = writeWithJuce (values);

        std::string reason;
        EXPECT_TRUE (check (written.bytes, reason)) << reason << "\n" << std::string (written.bytes.begin(), written.bytes.end());
        // Comparing the sizes catches extra entries, which the loop below would miss because it
        // walks just the keys that were written.
        EXPECT_EQ (written.readBack.size(), values.size());
        for (const auto& key : values.getAllKeys())
        {
            // JUCE reads an element back as single-line XML; compare that as JUCE parses it.
            if (values[key].startsWithChar ('<'))
                EXPECT_TRUE (juce::parseXML (written.readBack[key])->isEquivalentTo (juce::parseXML (values[key]).get(), false)) << key;
            else
                EXPECT_EQ (written.readBack[key], values[key]) << key;
        }
    }
}

// The inputs that crashed, hung or exhausted JUCE's readers, each refused for its own reason.
TEST (PreferencesFileCheck, InputsThatBrokeJucesReadersAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Offsets count from zero. In the first case <B> follows 12 + 16 + 3 + 1 bytes, hence 32. With
    // the wrapper a name starts at 56 + 15 = 71 and the value after name "k" at 79. For the deep
    // nesting, 74 + 30 * 3 = 164 is the 31st <A>, which is level 33. The compressed form has
    // "CPRP", then the zlib header 78 DA: 0x78 is plain ASCII, and 0xDA at byte 5 is a lead byte
    // without its continuation.
    const std::vector<Case> cases = {
        { "a value's element with text before a child element (crashed turning it back into text)",
          textBytes ("<PROPERTIES><VALUE name=\"x\"><A>t<B><C/></B></A></VALUE></PROPERTIES>"), "an element after text at byte 32" },
        { "PROPERTIES then 0xFF (read past the buffer)", textBytes ("<PROPERTIES>") + Bytes { 0xFF }, "invalid UTF-8 at byte 12" },
        { "lead bytes without their sequences (read past the buffer)", textBytes ("<PROPERTIES>\xE4\xF8RTIES>\xE4"), "invalid UTF-8 at byte 12" },
        { "a lead byte cut short in a value", settings ("  <VALUE name=\"k\" val=\"\xE2\x82\"/>\r\n"), "invalid UTF-8 at byte 79" },
        { "a lone continuation byte", settings ("  <VALUE name=\"\x80\" val=\"1\"/>\r\n"), "invalid UTF-8 at byte 71" },
        { "an overlong '/'", settings ("  <VALUE name=\"\xC0\xAF\" val=\"1\"/>\r\n"), "invalid UTF-8 at byte 71" },
        { "a surrogate", settings ("  <VALUE name=\"\xED\xA0\x80\" val=\"1\"/>\r\n"), "invalid UTF-8 at byte 71" },
        { "beyond U+10FFFF", settings ("  <VALUE name=\"\xF4\x90\x80\x80\" val=\"1\"/>\r\n"), "invalid UTF-8 at byte 71" },
        { "a five-byte lead", settings ("  <VALUE name=\"\xF8\x88\x80\x80\x80\" val=\"1\"/>\r\n"), "invalid UTF-8 at byte 71" },
        { "elements nested 35,000 deep (exhausted the stack)", nestedValue (35000), "elements nested too deep at byte 164" },
        { "the compressed binary form (8.7 s and 516 MB to read)", compressedBinaryForm(), "invalid UTF-8 at byte 5" },
        { "the binary form with 0x80000000 entries (overflowed a signed int)", binaryForm ("PROP", 0x80000000u), "a control character at byte 4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string reason;
        EXPECT_FALSE (check (c.bytes, reason));
        // The exact text is compared, so an input that is refused by a different rule, or at a
        // different place, fails the test too.
        EXPECT_EQ (reason, c.reason);
    }
}

TEST (PreferencesFileCheck, EachRuleAtItsEdge)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool passes;
    };
    const std::string value = "  <VALUE name=\"k\" val=\"1\"/>\r\n";
    // The spaces go between the VALUE line and the closing tag, where blanks are accepted. The
    // file without them is 56 + 29 + 15 = 100 bytes, so a limit of 262,144 needs 262,044 spaces.
    const Bytes atSizeLimit = settings (value + std::string (KX::kMaxPreferencesFileBytes - settings (value).size(), ' '));
    // "<PROPERTIES/>" is 13 bytes, so with kMaxPreferencesRootOffset - 13 newlines before it the
    // tag ends exactly at the limit, and one more newline pushes it over. Among the references,
    // 1114111 is 0x10FFFF, the last code point, and 55296 is 0xD800, the first surrogate.
    // "&#00000065;" would be a plain "A" and is refused for its eight digits. The test for XML
    // looks at the decoded value: "&#10; &#60;A/&gt;" becomes a line end, a blank and <A/>. It
    // covers val and not name, so "&lt;k" passes as a name.
    const std::vector<Case> cases = {
        { "the largest file", atSizeLimit, true },
        { "one byte larger", atSizeLimit + Bytes { ' ' }, false },
        { "nested as deep as allowed", nestedValue (KX::kMaxPreferencesDepth - 2), true },
        { "one level deeper", nestedValue (KX::kMaxPreferencesDepth - 1), false },
        { "as many entries as allowed", entries (KX::kMaxPreferencesEntries), true },
        { "one entry more", entries (KX::kMaxPreferencesEntries + 1), false },
        { "PROPERTIES as late as allowed", textBytes (std::string (KX::kMaxPreferencesRootOffset - 13, '\n') + "<PROPERTIES/>"), true },
        { "one byte later", textBytes (std::string (KX::kMaxPreferencesRootOffset - 12, '\n') + "<PROPERTIES/>"), false },
        { "no declaration", textBytes ("<PROPERTIES><VALUE name=\"k\" val=\"1\"/></PROPERTIES>"), true },
        { "an empty file", {}, false },
        { "a byte order mark", Bytes { 0xEF, 0xBB, 0xBF } + textBytes ("<PROPERTIES/>"), false },
        { "an XML declaration that never ends", textBytes ("<?xml version=\"1.0\" <PROPERTIES/>"), false },
        { "a control character", settings ("  <VALUE name=\"k\x01\" val=\"1\"/>\r\n"), false },
        { "a NUL byte", settings ("  <VALUE name=\"k\" val=\"1\"/>\r\n") + Bytes { 0 }, false },
        { "another outer element", textBytes ("<SETTINGS/>"), false },
        { "an attribute on PROPERTIES", textBytes ("<PROPERTIES a=\"1\"/>"), false },
        { "another element in PROPERTIES", settings ("  <ENTRY name=\"k\" val=\"1\"/>\r\n"), false },
        { "text in PROPERTIES", settings ("  x\r\n"), false },
        { "something after PROPERTIES", textBytes ("<PROPERTIES/><PROPERTIES/>"), false },
        { "blanks after PROPERTIES", textBytes ("<PROPERTIES/>\r\n\t \n"), true },
        { "a comment", settings ("  <!-- note -->\r\n"), false },
        { "a processing instruction", settings ("  <?pi x?>\r\n"), false },
        { "a DOCTYPE", textBytes ("<!DOCTYPE a [<!ENTITY x \"&x;\">]><PROPERTIES/>"), false },
        { "CDATA in a value's element", settings ("  <VALUE name=\"k\"><A><![CDATA[x]]></A></VALUE>\r\n"), false },
        { "a closing tag that does not match", settings ("  <VALUE name=\"k\"><A></B></VALUE>\r\n"), false },
        { "an element that is not closed", textBytes ("<PROPERTIES><VALUE name=\"k\">"), false },
        { "an attribute in single quotes", settings ("  <VALUE name='k' val='1'/>\r\n"), false },
        { "attributes without a blank between them", settings ("  <VALUE name=\"k\"val=\"1\"/>\r\n"), false },
        { "'<' in an attribute", settings ("  <VALUE name=\"k\" val=\"a<b\"/>\r\n"), false },
        { "text after a value's child element", settings ("  <VALUE name=\"k\"><A><B/>t</A></VALUE>\r\n"), false },
        { "text alone in a value's element", settings ("  <VALUE name=\"k\"><A>t &amp; u&#10;</A></VALUE>\r\n"), true },
        { "text alone in a VALUE", settings ("  <VALUE name=\"k\">t</VALUE>\r\n"), true },
        { "the five entities and references", settings ("  <VALUE name=\"&amp;&lt;&gt;&quot;&apos;\" val=\"&#233;&#x1F3B8;&#1114111;\"/>\r\n"), true },
        { "an unknown entity", settings ("  <VALUE name=\"k\" val=\"&nbsp;\"/>\r\n"), false },
        { "a reference to U+0000", settings ("  <VALUE name=\"k\" val=\"&#0;\"/>\r\n"), false },
        { "a reference beyond U+10FFFF", settings ("  <VALUE name=\"k\" val=\"&#x110000;\"/>\r\n"), false },
        { "a reference to a surrogate", settings ("  <VALUE name=\"k\" val=\"&#55296;\"/>\r\n"), false },
        { "a reference with too many digits", settings ("  <VALUE name=\"k\" val=\"&#00000065;\"/>\r\n"), false },
        { "a reference without digits", settings ("  <VALUE name=\"k\" val=\"&#;\"/>\r\n"), false },
        { "a value that reads as XML", settings ("  <VALUE name=\"k\" val=\"&lt;A/&gt;\"/>\r\n"), false },
        { "a value that reads as XML after blanks", settings ("  <VALUE name=\"k\" val=\"&#10; &#60;A/&gt;\"/>\r\n"), false },
        { "a value with '<' later", settings ("  <VALUE name=\"k\" val=\"a &lt; b\"/>\r\n"), true },
        { "'<' first in another attribute", settings ("  <VALUE name=\"&lt;k\" val=\"1\"/>\r\n"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string reason;
        EXPECT_EQ (check (c.bytes, reason), c.passes) << reason;
        // A reason must be present exactly when the file is refused, so a pass that leaves a
        // message behind fails as well.
        EXPECT_EQ (reason.empty(), c.passes) << reason;
    }
}
} // namespace PreferencesFileCheckTests
