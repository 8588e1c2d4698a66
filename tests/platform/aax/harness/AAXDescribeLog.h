#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace KXTest
{
/** The calls a library made while describing itself, one line each, and the calls the host
    makes fail on purpose (by the name at the start of their line, e.g. "Component.AddMeters"). */
class AAXDescribeLog
{
public:
    void add (std::string line) { mLines.push_back (std::move (line)); }
    const std::vector<std::string>& lines() const noexcept { return mLines; }
    void clear() { mLines.clear(); }

    /** Makes every later call of this name fail (null objects, or an error result). */
    void failCall (const std::string& name) { mFailing.insert (name); }
    bool shouldFail (const std::string& name) const { return mFailing.count (name) != 0; }

    /** Numbers the property maps in the order they are made, from 1. */
    int nextMapNumber() noexcept { return ++mMaps; }

    /** Four characters when all are printable, else hex. */
    static std::string code (uint32_t value);
    /** A value as four characters when all are printable, else in decimal. */
    static std::string number (int32_t value);
    /** A text in double quotes ("(null)" for null). */
    static std::string quoted (const char* text);

private:
    std::vector<std::string> mLines;
    std::set<std::string> mFailing;
    int mMaps = 0;
};
} // namespace KXTest
