#pragma once

#include "core/parameters/QRAParameterChangeList.h"
#include "core/parameters/links/ILinkParameterAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

/**
    Ties groups of parameters together by offset.

    Every group lists the same number of parameters; position k of one group corresponds to
    position k of every other (the same control of several channels or bands, for example). Each
    member has a reference value. When a member of a group moves, the corresponding members of
    the other enabled groups move by the same amount, each from its own reference:
    target = reference(target) + (value - reference(source)).

    Which changes propagate: with link-all set, a change in any enabled group; otherwise only a
    change in the selected group. A change in another enabled group while a group is selected
    does not propagate but rebases that member's reference, so that its distance to the selected
    group is kept from then on.

    A selector parameter picks the selected group (value 1..number of groups; 0 selects none);
    each group may have a switch parameter that enables it (any value but 0 is on). Selecting a
    group, and switching one on, first takes the current values as references.

    The parameter values report their stores through parameterChanged, on the thread that
    stores; the manager takes no lock of its own.
*/
class LinkManager
{
public:
    /** A user change, which propagates. */
    static constexpr uint8_t kModeUser = 0;

    /** A value applied from elsewhere (preset, automation); it never propagates. */
    static constexpr uint8_t kModeApplied = 1;

    /** One group as configured. */
    struct GroupSetup
    {
        /** The linked parameters, in corresponding order. */
        std::vector<uint32_t> members;

        /** The parameter that switches the group on and off, if any. */
        std::optional<uint32_t> switchParameter;

        /** Whether the group follows from the start. */
        bool enabled = false;
    };

    /** `access` (owned) may be null; every operation that needs it then throws
        std::runtime_error. The manager has no groups until configure() succeeds. */
    explicit LinkManager (std::unique_ptr<ILinkParameterAccess> access);

    ~LinkManager();

    LinkManager (const LinkManager&) = delete;
    LinkManager& operator= (const LinkManager&) = delete;

    /** Replaces the groups, the selector parameter and the link-all flag; references start at
        0.0 and no group is selected. Refuses (false, nothing changed) groups of unequal size
        and a parameter that occurs more than once among members, switches and the selector.
        Pass an index no parameter has as `selectorIndex` when nothing selects groups. */
    bool configure (const std::vector<GroupSetup>& groups, uint32_t selectorIndex, bool linkAll);

    /** Takes note of a stored value: kModeUser or kModeApplied (see the class description).
        Selector values that do not name a group or 0 are ignored. */
    void parameterChanged (uint32_t index, double value, uint8_t mode, QRAParameterChangeList* changes);

    /** Takes the current value of every member of `group` as its reference. Throws
        std::out_of_range for a group that does not exist and std::runtime_error without an
        access interface. */
    void CaptureParameterGroup (int32_t group);

    /** The members of `group`; throws std::out_of_range for a group that does not exist. */
    const std::vector<uint32_t>& GetParameterGroup (int32_t group) const;

    /** The selected group, counted from 1; 0 for none. */
    int32_t getSelectedGroup() const { return mSelectedGroup; }

    bool isGroupEnabled (int32_t group) const;

private:
    struct Membership
    {
        int32_t group;
        int32_t member; // -1: the group's switch
    };

    void propagateChange (const Membership& entry, uint32_t index, uint8_t mode, double value, QRAParameterChangeList* changes);
    void applyOffsetToLinkedGroups (const Membership& entry, double value, QRAParameterChangeList* changes);
    ILinkParameterAccess& access() const;
    int32_t getNumGroups() const { return static_cast<int32_t> (mGroups.size()); }

    std::unique_ptr<ILinkParameterAccess> mAccess;
    int32_t mSelectedGroup = 0;
    uint32_t mSelectorIndex = 0xFFFFFFFFu;
    std::vector<std::vector<uint32_t>> mGroups;
    std::map<uint32_t, Membership> mMembership;
    std::vector<std::vector<double>> mReferences;
    std::vector<bool> mEnabledGroups;
    bool mLinkAll = false;
    bool mPropagating = false;
};
