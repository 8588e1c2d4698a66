/*
 * Lists the direct entries of one folder through JUCE, in the order open, next, getCurrent;
 * mStarted and mHasCurrent carry the position between the calls.
 */
#include "core/presets/library/PortableDirectoryIterator.h"

#include <juce_core/juce_core.h>

PortableDirectoryIterator::PortableDirectoryIterator() = default;

PortableDirectoryIterator::~PortableDirectoryIterator() = default;

void PortableDirectoryIterator::open (const std::string& path)
{
    // Dropping the old listing first means that a refused path leaves next returning false, not
    // the previous folder's entries.
    mIterator.reset();
    mStarted = false;
    mHasCurrent = false;

    // juce::File takes absolute paths only; a relative one would name some other folder.
    if (path.empty() || path[0] != '/')
        return;

    mIterator = std::make_unique<juce::RangedDirectoryIterator> (juce::File (juce::String::fromUTF8 (path.c_str())),
                                                                 false,
                                                                 "*",
                                                                 juce::File::findFilesAndDirectories);
}

// The first call after open reports the entry already under the iterator, and later calls advance
// first. Two entries give true, true, false, and then false again, because the end is not advanced
// past.
bool PortableDirectoryIterator::next()
{
    if (mIterator == nullptr)
        return false;

    // The ranged iterator already stands on the first entry when it is made.
    if (mStarted && *mIterator != juce::RangedDirectoryIterator())
        ++(*mIterator);

    mStarted = true;
    mHasCurrent = *mIterator != juce::RangedDirectoryIterator();
    return mHasCurrent;
}

void PortableDirectoryIterator::getCurrent (std::string& name, bool& isDirectory) const
{
    // Without a current entry both outputs keep the caller's values.
    if (mIterator == nullptr || ! mHasCurrent)
        return;

    const auto& entry = **mIterator;
    name = entry.getFile().getFileName().toStdString();
    isDirectory = entry.isDirectory();
}

std::unique_ptr<KXDirectoryIterator> createPortableDirectoryIterator()
{
    return std::make_unique<PortableDirectoryIterator>();
}
