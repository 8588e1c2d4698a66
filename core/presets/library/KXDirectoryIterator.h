#pragma once

#include <string>

/**
    Lists the entries directly inside one directory; the preset library's scan walks the
    preset folders with it. PortableDirectoryIterator is the implementation over the file
    system; tests may give the library their own.
*/
class KXDirectoryIterator
{
public:
    virtual ~KXDirectoryIterator() = default;

    /** Starts listing `path`, dropping any previous listing. A path that is not a readable
        directory lists nothing. */
    virtual void open (const std::string& path) = 0;

    /** Moves to the next entry; false at the end (and before the first open). */
    virtual bool next() = 0;

    /** The current entry's name (no path) and whether it is a directory; leaves both alone
        when there is no current entry. */
    virtual void getCurrent (std::string& name, bool& isDirectory) const = 0;
};
