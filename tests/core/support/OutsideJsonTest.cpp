// The one decoder of outside JSON and MessagePack: its nesting limit, refusals that leave the
// result alone, and the guard that keeps exceptions from reaching a host.
#include "core/support/KXOutsideJson.h"
#include "core/support/KXRefuseOnException.h"

#include "tests/core/model/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using KX::KXOutsideJsonFormat;

/** `depth` arrays, each holding the next, around a null: "[[...null...]]" or its MessagePack. */
std::vector<uint8_t> nested (KXOutsideJsonFormat format, int depth)
{
    std::vector<uint8_t> bytes;
    if (format == KXOutsideJsonFormat::kJson)
    {
        // For depth 2 this is "[[null]]". The brackets have to balance, or the text could be
        // refused for its syntax instead of its depth.
        const std::string text = std::string (size_t (depth), '[') + "null" + std::string (size_t (depth), ']');
        bytes.assign (text.begin(), text.end());
    }
    else
    {
        // An 0x91 byte opens a level and needs no closing byte, so depth 2 is 91 91 C0 and the
        // whole value takes depth + 1 bytes.
        bytes.assign (size_t (depth), 0x91); // an array of one element
        bytes.push_back (0xC0);              // nil
    }
    return bytes;
}

std::vector<uint8_t> textBytes (const std::string& text)
{
    return { text.begin(), text.end() };
}

struct Decoded
{
    bool ok;
    nlohmann::json value;
    std::string error;
};

Decoded decode (const std::vector<uint8_t>& bytes, KXOutsideJsonFormat format)
{
    // The value starts as a string that none of the inputs decodes to, so a decoder that cleared
    // or half filled it before refusing would show up in the comparison.
    Decoded result { false, "untouched", {} };
    result.ok = KX::decodeOutsideJson (bytes.data(), bytes.size(), format, result.value, result.error);
    return result;
}
} // namespace

TEST (OutsideJson, NestingUpToTheLimitDecodesAndOneLevelMoreIsRefused)
{
    for (const auto format : { KXOutsideJsonFormat::kJson, KXOutsideJsonFormat::kMessagePack })
    {
        SCOPED_TRACE (format == KXOutsideJsonFormat::kJson ? "JSON" : "MessagePack");

        const auto atLimit = decode (nested (format, KX::kMaxOutsideJsonDepth), format);
        ASSERT_TRUE (atLimit.ok) << atLimit.error;
        EXPECT_TRUE (atLimit.value.is_array());

        // 10,000 levels used to recurse until the stack ran out.
        for (const int depth : { KX::kMaxOutsideJsonDepth + 1, 10000 })
        {
            const auto deep = decode (nested (format, depth), format);
            EXPECT_FALSE (deep.ok) << depth;
            EXPECT_EQ (deep.value, "untouched");
            // The expected text spells out the limit, so it has to change together with
            // kMaxOutsideJsonDepth.
            EXPECT_EQ (deep.error, "nesting deeper than 256 levels");
        }
    }
}

TEST (OutsideJson, BytesThatAreNotOneWholeValueAreRefusedAndLeaveTheResult)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        KXOutsideJsonFormat format;
    };
    // "{} {}" and C0 C0 begin with a complete value, so decoding the first value and stopping
    // there is not enough. 0x93 announces three elements but one follows. 0xDB takes its string
    // length from the next four bytes, here 0xFFFFFFFF or 4,294,967,295, while a single byte is
    // left in the block.
    const Case cases[] = {
        { "empty JSON", {}, KXOutsideJsonFormat::kJson },
        { "empty MessagePack", {}, KXOutsideJsonFormat::kMessagePack },
        { "JSON with trailing bytes", textBytes ("{} {}"), KXOutsideJsonFormat::kJson },
        { "JSON cut short", textBytes ("{\"a\":[1,2"), KXOutsideJsonFormat::kJson },
        { "JSON with a comment", textBytes ("// x\n1"), KXOutsideJsonFormat::kJson },
        { "MessagePack array cut short", { 0x93, 0x01 }, KXOutsideJsonFormat::kMessagePack },
        { "MessagePack with trailing bytes", { 0xC0, 0xC0 }, KXOutsideJsonFormat::kMessagePack },
        { "MessagePack's unused byte", { 0xC1 }, KXOutsideJsonFormat::kMessagePack },
        { "MessagePack string longer than the block", { 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0x61 }, KXOutsideJsonFormat::kMessagePack },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = decode (c.bytes, c.format);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.value, "untouched");
        EXPECT_FALSE (result.error.empty());
    }

    // This case stands apart from the table because decode() passes a vector's own data and size,
    // which cannot pair a null pointer with a length of 4.
    nlohmann::json value = 1;
    std::string error;
    EXPECT_FALSE (KX::decodeOutsideJson (nullptr, 4, KXOutsideJsonFormat::kJson, value, error));
    EXPECT_EQ (value, 1);
}

TEST (OutsideJson, BothFormatsGiveTheSameValue)
{
    // 1.5 and -2.0 are exact in binary, so neither format rounds them and plain equality is
    // enough.
    const nlohmann::json value = { { "mSnapshots", { { 1.5, -2.0 } } }, { "grp", 3u }, { "s", "text" } };
    const auto pack = nlohmann::json::to_msgpack (value);
    const auto text = textBytes (value.dump());

    // Neither comparison needs to look at ok: a refused input would leave "untouched", which
    // differs from the value.
    EXPECT_EQ (decode (pack, KXOutsideJsonFormat::kMessagePack).value, value);
    EXPECT_EQ (decode (text, KXOutsideJsonFormat::kJson).value, value);
}

TEST (RefuseOnException, AnExceptionBecomesTheRefusalAndOneLogLine)
{
    KXTest::LogCapture log;

    EXPECT_EQ (KX::refuseOnException ("Entry::fine", -1, [] { return 7; }), 7);
    EXPECT_EQ (log.take(), "");

    // The lambda needs its explicit int return type: with nothing but a throw in its body it would
    // be deduced as void and not match the fallback -1.
    EXPECT_EQ (KX::refuseOnException ("Entry::throws", -1, []() -> int { throw std::runtime_error ("bad state"); }), -1);
    const auto line = log.take();
    EXPECT_NE (line.find ("Error: Entry::throws refused the state: bad state\n"), std::string::npos) << line;

    // An int is not a std::exception and has no what() to quote, so the log line carries a fixed
    // text instead.
    EXPECT_EQ (KX::refuseOnException ("Entry::throwsInt", -1, []() -> int { throw 3; }), -1);
    EXPECT_NE (log.take().find ("Error: Entry::throwsInt refused the state: unknown exception\n"), std::string::npos);
}
