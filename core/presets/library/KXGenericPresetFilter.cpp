/*
 * Decides whether a file belongs in the preset list by opening it, reading its header and
 * comparing three identity words in turn, stopping at the first mismatch.
 */
#include "core/presets/library/KXGenericPresetFilter.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/StdFileStream.h"

#include <algorithm>

KXGenericPresetFilter::KXGenericPresetFilter (uint32_t identity1, uint32_t identity2, uint32_t identity3)
    : mAccepted { { identity1 }, { identity2 }, { identity3 } }
{
}

bool KXGenericPresetFilter::accept (const std::string& path)
{
    StdFileStream stream (path, StdFileStream::Mode::read);
    if (! stream.isOpen())
        return false;

    KXGenericPreset header;
    if (! readGenericPresetHeader (header, stream))
        return false;

    const uint32_t words[3] = { header.getIdentity1(), header.getIdentity2(), header.getIdentity3() };

    for (int i = 0; i < 3; ++i)
    {
        // A flagged word is not compared; with all three flags set, a readable header is enough to
        // pass.
        if (mAcceptAny[i])
            continue;

        if (std::find (mAccepted[i].begin(), mAccepted[i].end(), words[i]) == mAccepted[i].end())
            return false;
    }

    return true;
}
