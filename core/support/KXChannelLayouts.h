#pragma once

#include <array>
#include <cstdint>

/** Speaker layouts: channel counts, the channel role at each position and the roles' names.
    Layout indexes run 0..30, role codes 0..27. Pure functions over constant tables. */

/** Roles of one layout in channel order; entries past the channel count are -1. */
using KXLayoutChannelOrder = std::array<int32_t, 17>;

/** The channel count of a layout; 1 for a negative index. */
int32_t getLayoutChannelCount (int32_t layout);

/** The layout's roles, or null for an index above 30. */
const KXLayoutChannelOrder* getLayoutChannelOrder (uint32_t layout);

/** The display name of a channel role ("Mono/Left", "Right", ...; "" outside 0..27). */
const char* getSpeakerName (int32_t role);

constexpr int32_t kNumChannelLayouts = 31;
constexpr int32_t kNumSpeakerRoles = 28;
