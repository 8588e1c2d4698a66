/*
 * Answers layout and role queries from two constant tables built at compile time: one row of role
 * codes per layout, and one name per role. A row marks its own end with -1, and the channel count
 * is derived from that mark instead of being stored. The layout index picks the row and the role
 * code picks the name, so reordering either table changes what existing indexes mean. There is no
 * mutable state, so calls need no order or locking.
 */
#include "core/support/KXChannelLayouts.h"

#include <cstddef>
#include <initializer_list>

namespace
{
// The -1 fill is needed because 0 is a real role: zeroed spare entries would count as channels.
// makeOrder ({ 0, 2 }) gives 0, 2 and then fifteen entries of -1. More than 17 roles would index
// past the array, which the constexpr table turns into a compile error.
constexpr KXLayoutChannelOrder makeOrder (std::initializer_list<int32_t> roles)
{
    KXLayoutChannelOrder order {};
    for (auto& r : order)
        r = -1;
    std::size_t i = 0;
    for (auto r : roles)
        order[i++] = r;
    return order;
}

// Keep the number of rows equal to kNumChannelLayouts: a missing row would be zero-filled and
// count as 17 channels.
constexpr KXLayoutChannelOrder kLayouts[kNumChannelLayouts] = {
    makeOrder ({ 0 }),
    makeOrder ({ 0, 2 }),
    makeOrder ({ 0, 2, 1 }),
    makeOrder ({ 0, 2, 1, 8 }),
    makeOrder ({ 0, 2, 3, 4 }),
    makeOrder ({ 0, 2, 1, 3, 4 }),
    makeOrder ({ 0, 2, 1, 3, 4, 7 }),
    makeOrder ({ 0, 1, 2, 3, 4, 7 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4 }),
    makeOrder ({ 0, 2, 3, 4, 1, 7 }),
    makeOrder ({ 0, 5, 1, 6, 2, 3, 4 }),
    makeOrder ({ 0, 5, 1, 6, 2, 3, 4, 7 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4, 10, 11 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4, 10, 11, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 7 }),
    makeOrder ({ 0, 2, 7, 9 }),
    makeOrder ({ 0, 2, 1, 7, 12, 13, 3, 4, 10, 11, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 3, 4, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 3, 4, 10, 11, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 12, 13, 3, 4, 10, 11, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 12, 13, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 3, 4, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 7, 9, 12, 13, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 3, 4, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 3, 4, 10, 11, 14, 15, 16, 17 }),
    makeOrder ({ 0, 2, 1, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
    makeOrder ({ 0, 2, 1, 12, 13, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 }),
};

constexpr const char* kSpeakerNames[kNumSpeakerRoles] = {
    "Mono/Left", "Center", "Right", "Left Surround", "Right Surround", "Left Center", "Right Center",
    "LFE", "Rear Center", "LFE Right", "Left Rear", "Right Rear", "Left Wide", "Right Wide",
    "Left Front Overhead", "Right Front Overhead", "Left Back Overhead", "Right Back Overhead",
    "Left Middle Overhead", "Right Middle Overhead", "Mid", "Side", "SC", "Sum", "Diff", "Cntl",
    "Physical Input", "Physical Output",
};
} // namespace

int32_t getLayoutChannelCount (int32_t layout)
{
    if (layout < 0)
        return 1;
    if (layout >= kNumChannelLayouts)
        return 0;
    // Counted from the roles, so the two can never disagree (a 7.1.6 layout with a second LFE
    // has 15 channels, not 16).
    int32_t count = 0;
    // The bound matters for the 17-channel row, which fills the array and has no -1 to stop at.
    while (count < 17 && kLayouts[layout][static_cast<std::size_t> (count)] >= 0)
        ++count;
    return count;
}

const KXLayoutChannelOrder* getLayoutChannelOrder (uint32_t layout)
{
    // A negative index converted to unsigned is huge and gives null, although
    // getLayoutChannelCount returns 1 for it, so test the pointer before walking that many roles.
    return layout < static_cast<uint32_t> (kNumChannelLayouts) ? &kLayouts[layout] : nullptr;
}

const char* getSpeakerName (int32_t role)
{
    return role >= 0 && role < kNumSpeakerRoles ? kSpeakerNames[role] : "";
}
