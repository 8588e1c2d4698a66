/*
 * Keeps groups of parameters moving together by offset. Each group holds one reference value per
 * member; when a member moves, its distance from its reference is added to the references of the
 * members at the same position in the other enabled groups. Changes arrive through
 * parameterChanged, which handles the selector itself and sends group switches and members to
 * propagateChange. Values are read and written through the ILinkParameterAccess given at
 * construction. configure must succeed before any group exists.
 */
#include "core/parameters/links/LinkManager.h"

#include <set>
#include <stdexcept>

namespace
{
const char* const kGroupOutOfRange = "LinkManager::GetParameterGroup index out of range";
const char* const kNoAccess = "LinkManager::CaptureParameterGroup: a parameter access interface must be provided";
} // namespace

LinkManager::LinkManager (std::unique_ptr<ILinkParameterAccess> access) : mAccess (std::move (access)) {}

LinkManager::~LinkManager() = default;

bool LinkManager::configure (const std::vector<GroupSetup>& groups, uint32_t selectorIndex, bool linkAll)
{
    // Offsets are applied member by member across all groups: a shorter group would be read
    // past its end.
    for (const auto& group : groups)
        if (group.members.size() != groups.front().members.size())
            return false;

    // Each parameter has one role; a second would be silently shadowed by the first.
    std::set<uint32_t> seen { selectorIndex };
    // Built aside, so that a rejected setup returns false with the previous one still in force.
    std::map<uint32_t, Membership> membership;

    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& members = groups[g].members;

        for (size_t k = 0; k < members.size(); ++k)
        {
            if (! seen.insert (members[k]).second)
                return false;
            membership[members[k]] = { static_cast<int32_t> (g), static_cast<int32_t> (k) };
        }

        if (const auto switchParameter = groups[g].switchParameter)
        {
            if (! seen.insert (*switchParameter).second)
                return false;
            // Member -1 marks the group's switch, which has no position among the members.
            membership[*switchParameter] = { static_cast<int32_t> (g), -1 };
        }
    }

    mGroups.clear();
    mReferences.clear();
    mEnabledGroups.clear();

    for (const auto& group : groups)
    {
        mGroups.push_back (group.members);
        // References start at 0.0 until a capture, so a group enabled by the setup at first
        // follows with the source's absolute value: a move to 3 gives 0 + 3.
        mReferences.emplace_back (group.members.size(), 0.0);
        mEnabledGroups.push_back (group.enabled);
    }

    mMembership = std::move (membership);
    mSelectorIndex = selectorIndex;
    mLinkAll = linkAll;
    mSelectedGroup = 0;
    return true;
}

const std::vector<uint32_t>& LinkManager::GetParameterGroup (int32_t group) const
{
    if (group < 0 || group >= getNumGroups())
        throw std::out_of_range (kGroupOutOfRange);

    // The reference points into mGroups and is valid only until the next successful configure.
    return mGroups[static_cast<size_t> (group)];
}

bool LinkManager::isGroupEnabled (int32_t group) const
{
    return group >= 0 && group < getNumGroups() && mEnabledGroups[static_cast<size_t> (group)];
}

ILinkParameterAccess& LinkManager::access() const
{
    // A manager may be built without an access; that surfaces here, at the first read or write of
    // a value.
    if (mAccess == nullptr)
        throw std::runtime_error (kNoAccess);

    return *mAccess;
}

void LinkManager::CaptureParameterGroup (int32_t group)
{
    const auto& members = GetParameterGroup (group);
    auto& source = access();
    auto& references = mReferences[static_cast<size_t> (group)];

    for (size_t k = 0; k < members.size(); ++k)
        references[k] = source.getValue (members[k]);
}

void LinkManager::parameterChanged (uint32_t index, double value, uint8_t mode, QRAParameterChangeList* changes)
{
    if (index == mSelectorIndex)
    {
        // Only 0 and the numbers of existing groups select anything; any other value (also a
        // NaN or one beyond the integer range) would leave a selection that every later change
        // trips over.
        if (! (value > -1.0 && value < getNumGroups() + 1.0))
            return;

        // Truncates toward zero: with two groups, 2.7 selects group 2, while -0.5 and 0.9 both
        // give 0, meaning no group. Selections count from 1, group indices from 0.
        const auto selected = static_cast<int32_t> (value);

        // A new selection takes the present values of the selected group and of every enabled one
        // as references, so nothing jumps. Selecting the same group again keeps the running
        // offsets.
        if (selected != 0 && selected != mSelectedGroup)
            for (int32_t g = 0; g < getNumGroups(); ++g)
                if (g == selected - 1 || mEnabledGroups[static_cast<size_t> (g)])
                    CaptureParameterGroup (g);

        mSelectedGroup = selected;
        return;
    }

    if (const auto found = mMembership.find (index); found != mMembership.end())
        propagateChange (found->second, index, mode, value, changes);
}

void LinkManager::propagateChange (const Membership& entry,
                                   uint32_t /*index*/,
                                   uint8_t mode,
                                   double value,
                                   QRAParameterChangeList* changes)
{
    const auto g = static_cast<size_t> (entry.group);

    if (entry.member == -1)
    {
        const bool on = value != 0.0;

        // Only a switch from off to on captures; a repeated "on" keeps the references. Capturing
        // comes before the flag is set, so if it throws, the group stays off.
        if (on && ! mEnabledGroups[g])
            CaptureParameterGroup (entry.group);

        mEnabledGroups[g] = on;
        return;
    }

    if (mode != kModeUser)
        return;

    const auto k = static_cast<size_t> (entry.member);

    if (mLinkAll)
    {
        // With mLinkAll the selection plays no part: any enabled group leads the others.
        if (mEnabledGroups[g])
            applyOffsetToLinkedGroups (entry, value, changes);
    }
    else if (entry.group == mSelectedGroup - 1)
    {
        // The selected group leads even when its own switch is off. With selection 0 this compares
        // with -1, which no group matches.
        applyOffsetToLinkedGroups (entry, value, changes);
    }
    else if (mEnabledGroups[g] && mSelectedGroup != 0)
    {
        // A user edit in a following group moves no other group; it shifts that member's reference
        // to keep the new distance. If the selected member is at 0.7 with reference 0.5, the
        // offset is 0.2; setting the follower to 0.6 makes its reference 0.4, so a later move of
        // the selected member to 0.8 puts the follower at 0.7.
        const auto selected = mSelectedGroup - 1;
        const double selectedOffset = access().getValue (GetParameterGroup (selected)[k])
                                      - mReferences[static_cast<size_t> (selected)][k];
        mReferences[g][k] = value - selectedOffset;
    }
}

void LinkManager::applyOffsetToLinkedGroups (const Membership& entry, double value, QRAParameterChangeList* changes)
{
    // Stores made below may come back through parameterChanged; without this check, linked groups
    // would drive each other in turn.
    if (mPropagating)
        return;

    auto& target = access();

    // Clears the flag on every way out, including an exception from setValue; left set, it would
    // stop all further linking.
    struct PropagatingScope
    {
        bool& flag;
        explicit PropagatingScope (bool& f) : flag (f) { flag = true; }
        ~PropagatingScope() { flag = false; }
    } scope (mPropagating);

    const auto g = static_cast<size_t> (entry.group);
    const auto k = static_cast<size_t> (entry.member);
    // Measured from the reference, not from the previous value, so repeated moves don't accumulate
    // rounding. With reference 0.5 and value 0.7, a linked member whose reference is 0.1 is set to
    // 0.3; no range limit is applied here.
    const double delta = value - mReferences[g][k];

    for (size_t h = 0; h < mGroups.size(); ++h)
        if (h != g && mEnabledGroups[h])
            target.setValue (mGroups[h][k], mReferences[h][k] + delta, changes);
}
