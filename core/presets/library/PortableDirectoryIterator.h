#pragma once

#include "core/presets/library/KXDirectoryIterator.h"

#include <memory>

namespace juce
{
class RangedDirectoryIterator;
}

/**
    KXDirectoryIterator over the file system: every file and directory directly inside a path
    (not recursive, pattern "*", hidden entries included, "." and ".." left out). An entry is a
    directory when it is one or links to one; the library's scan decides what to do with links.
*/
class PortableDirectoryIterator : public KXDirectoryIterator
{
public:
    PortableDirectoryIterator();
    ~PortableDirectoryIterator() override;

    void open (const std::string& path) override;
    bool next() override;
    void getCurrent (std::string& name, bool& isDirectory) const override;

private:
    std::unique_ptr<juce::RangedDirectoryIterator> mIterator;
    bool mStarted = false;
    bool mHasCurrent = false;
};

/** A new PortableDirectoryIterator: the directory-iterator factory the editor gives the
    preset library. */
std::unique_ptr<KXDirectoryIterator> createPortableDirectoryIterator();
