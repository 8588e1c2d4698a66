#pragma once

#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXCodes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace KXTest
{
/** Preset streams that read but that an instance refuses: another product's, a format newer
    than the instance reads, and a state whose nicknames are no parameter ids. Each is made from
    `plugIn`'s current preset with the parameter `id` set to `value`, so that a test can tell
    whether any of it was applied. */
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> refusedPresetStreams (IQRAPlugIn& plugIn, uint32_t id,
                                                                                       double value)
{
    auto streamOf = [&] (auto change) {
        KXGenericPreset preset;
        plugIn.getCurrentPreset (preset, true);
        preset.setValue (id, value);
        change (preset);
        MemoryStream stream (1024);
        EXPECT_TRUE (writeGenericPreset (preset, stream));
        return std::vector<uint8_t> (stream.getData(), stream.getData() + stream.getSize());
    };
    return {
        { "another product", streamOf ([] (KXGenericPreset& p) { p.setIdentity2 (KXFourCC ("Xplg")); }) },
        { "a newer format", streamOf ([] (KXGenericPreset& p) { p.mIdentity[0] = 0x7FFF; }) },
        { "nicknames that are no ids",
          streamOf ([] (KXGenericPreset& p) { p.getExtraState()["mParameterNicknames"] = { "x" }; }) },
    };
}
} // namespace KXTest
