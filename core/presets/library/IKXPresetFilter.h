#pragma once

#include <string>

/**
    Decides which files of the preset folders the preset library lists (known to the library
    as KXGenericPresetManager::Filter). KXGenericPresetFilter is the implementation that reads
    each file's identity words.
*/
class IKXPresetFilter
{
public:
    virtual ~IKXPresetFilter() = default;

    /** Whether the file at `path` belongs in the library. */
    virtual bool accept (const std::string& path) = 0;
};
