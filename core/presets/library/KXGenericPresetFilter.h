#pragma once

#include "core/presets/library/IKXPresetFilter.h"

#include <cstdint>
#include <vector>

/**
    Accepts the preset files whose identity words 1, 2 and 3 (plug-in family code, plug-in code,
    '****') are among the accepted values, word by word; a word whose accept-any flag is set
    takes every value. A file that cannot be opened or is not a preset stream is never accepted.

    The editor's header bar builds one from the plug-in type's manufacturer code, its type code
    and '****', and sets all three flags, so that every preset stream is listed.
*/
class KXGenericPresetFilter : public IKXPresetFilter
{
public:
    /** Accepts the given value for each of words 1, 2 and 3; no accept-any flag is set. */
    KXGenericPresetFilter (uint32_t identity1, uint32_t identity2, uint32_t identity3);

    void setAcceptAnyIdentity1 (bool acceptAny) { mAcceptAny[0] = acceptAny; }
    void setAcceptAnyIdentity2 (bool acceptAny) { mAcceptAny[1] = acceptAny; }
    void setAcceptAnyIdentity3 (bool acceptAny) { mAcceptAny[2] = acceptAny; }

    /** Reads the file's header and checks words 1, 2 and 3. */
    bool accept (const std::string& path) override;

private:
    std::vector<uint32_t> mAccepted[3];
    bool mAcceptAny[3] = {};
};
