/*
 * Decodes a JSON or MessagePack block in two passes over the same bytes. The first pass only
 * counts nesting and checks the syntax through DepthCheck; the second builds the value, and runs
 * only if the first went through. Failures, including exceptions from the library, come back as
 * false with a text in error.
 */
#include "core/support/KXOutsideJson.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace KX
{
namespace
{
/** Walks a block without building it and stops at the first level beyond the limit. Keeps
    the parser's own error text. */
class DepthCheck : public nlohmann::json_sax<nlohmann::json>
{
public:
    // Scalars and keys leave the depth alone; returning true tells the parser to go on.
    bool null() override { return true; }
    bool boolean (bool) override { return true; }
    bool number_integer (number_integer_t) override { return true; }
    bool number_unsigned (number_unsigned_t) override { return true; }
    bool number_float (number_float_t, const string_t&) override { return true; }
    bool string (string_t&) override { return true; }
    bool binary (binary_t&) override { return true; }
    bool start_object (std::size_t) override { return enter(); }
    bool key (string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array (std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        // Returning false here makes sax_parse report failure instead of throwing, so the text has
        // to be kept for the caller.
        mError = error.what();
        return false;
    }

    const std::string& getError() const { return mError; }

private:
    bool enter()
    {
        // Objects and arrays share one counter, so [{"a": []}] reaches depth 3. Exactly
        // kMaxOutsideJsonDepth levels are still accepted.
        if (++mDepth <= kMaxOutsideJsonDepth)
            return true;

        mError = "nesting deeper than " + std::to_string (kMaxOutsideJsonDepth) + " levels";
        return false;
    }

    bool leave()
    {
        --mDepth;
        return true;
    }

    int mDepth = 0;
    std::string mError;
};
} // namespace

bool decodeOutsideJson (const uint8_t* bytes, size_t size, KXOutsideJsonFormat format, nlohmann::json& result,
                        std::string& error)
{
    static constexpr uint8_t kNothing = 0;
    if (bytes == nullptr && size == 0)
        bytes = &kNothing; // an empty block gets the parser's own "unexpected end" error
    // Only a null pointer with a nonzero size is left here, and its bytes could not be read.
    if (bytes == nullptr)
    {
        error = "no bytes";
        return false;
    }

    try
    {
        const uint8_t* end = bytes + size;
        const auto inputFormat = format == KXOutsideJsonFormat::kMessagePack ? nlohmann::json::input_format_t::msgpack
                                                                               : nlohmann::json::input_format_t::json;
        DepthCheck check;
        // The strict flag (true) refuses bytes left over after the value, and the last flag
        // (false) makes comments an error. Both passes need the same settings, or the second could
        // reject what the first let through.
        if (! nlohmann::json::sax_parse (bytes, end, &check, inputFormat, true, false))
        {
            error = check.getError().empty() ? "unreadable block" : check.getError();
            return false;
        }

        nlohmann::json decoded = format == KXOutsideJsonFormat::kMessagePack
                                     ? nlohmann::json::from_msgpack (bytes, end, true)
                                     : nlohmann::json::parse (bytes, end, nullptr, true, false);
        // Assigned only after the whole decode has succeeded, so a failed call leaves the caller's
        // result as it was.
        result = std::move (decoded);
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error = "unreadable block";
    }
    return false;
}
} // namespace KX
