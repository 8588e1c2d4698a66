#pragma once

#include "core/model/IQRAPlugIn.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace KXTest
{
/** How a test reaches one format's effect as its host would: set a parameter's normalised value
    by row (host automation), and wait until what the editor edited has reached the instance (a
    VST2 editor's edit travels the host's way, handed over; nothing to wait for elsewhere). */
struct HostValueSetter
{
    std::function<void (int32_t index, double normalized)> set;
    std::function<void()> settleEdits = [] {};
};

/** One way the plug-in changes values by itself, as the editor or the instance does it: the
    host has set the values before (prepare, through the host) and the change comes after. */
struct OwnChange
{
    const char* name;
    std::function<void (IQRAPlugIn&, const HostValueSetter&)> prepare;
    std::function<void (IQRAPlugIn&)> change;
    bool changesLatency; ///< oversampling differs before and after
};

inline double normalizedOf (IQRAPlugIn& plugIn, int32_t index, double plain)
{
    return plugIn.parameterValueToNormalized (index, plain);
}

/** The host puts oversampling at 4x and Drive at 6 dB. */
inline void hostSetsFourTimesAndDrive (IQRAPlugIn& plugIn, const HostValueSetter& host)
{
    host.set (Product::kOversamplingIndex, normalizedOf (plugIn, Product::kOversamplingIndex, 2.0));
    host.set (Product::kDriveIndex, normalizedOf (plugIn, Product::kDriveIndex, 6.0));
}

/** Register A holds Drive at 0.2, register B (the active one) at 0.8, both set by the host. */
inline void hostSetsABApart (IQRAPlugIn& plugIn, const HostValueSetter& host)
{
    host.set (Product::kDriveIndex, 0.2);
    plugIn.selectSnapshot (0, 1);
    plugIn.selectSnapshot (1, 1);
    host.set (Product::kDriveIndex, 0.8);
}

/** A user's gesture in the editor: an undoable edit of one value. */
inline void editInEditor (IQRAPlugIn& plugIn, const HostValueSetter& host, int32_t index, double plain)
{
    plugIn.beginParameterGesture (index);
    plugIn.setParameterValue (index, plain, true);
    plugIn.endParameterGesture (index);
    host.settleEdits();
}

/** The paths by which values change without the host: each leaves Drive (and, where it says so,
    oversampling and with it the latency) different from what the host set or was told. */
inline std::vector<OwnChange> ownChanges()
{
    using namespace Product;
    static KXGenericPreset preset;
    return {
        { "preset",
          [] (IQRAPlugIn& plugIn, const HostValueSetter& host) {
              plugIn.getCurrentPreset (preset, false); // defaults: no oversampling, Drive 0
              hostSetsFourTimesAndDrive (plugIn, host);
          },
          [] (IQRAPlugIn& plugIn) { ASSERT_TRUE (plugIn.loadPreset (preset, 0, nullptr)); }, true },
        { "factory default", hostSetsFourTimesAndDrive,
          [] (IQRAPlugIn& plugIn) {
              QRAPlugInSnapshot* snapshot = plugIn.createDefaultSnapshotRecord();
              ASSERT_NE (snapshot, nullptr);
              ASSERT_TRUE (plugIn.restoreSnapshot (snapshot, 1));
              QRAPlugInSnapshot::destroy (snapshot);
          },
          true },
        { "undo",
          [] (IQRAPlugIn& plugIn, const HostValueSetter& host) { editInEditor (plugIn, host, kOversamplingIndex, 2.0); },
          [] (IQRAPlugIn& plugIn) {
              ASSERT_TRUE (plugIn.canUndo());
              plugIn.undo();
          },
          true },
        { "redo",
          [] (IQRAPlugIn& plugIn, const HostValueSetter& host) {
              editInEditor (plugIn, host, kOversamplingIndex, 2.0);
              plugIn.undo();
              host.settleEdits();
          },
          [] (IQRAPlugIn& plugIn) {
              ASSERT_TRUE (plugIn.canRedo());
              plugIn.redo();
          },
          true },
        { "A/B switch",
          hostSetsABApart,
          [] (IQRAPlugIn& plugIn) { plugIn.selectSnapshot (0, 1); }, false },
        { "blend",
          hostSetsABApart,
          [] (IQRAPlugIn& plugIn) { plugIn.setSnapshotBlend (0.25f, 0.25f); }, false },
    };
}
} // namespace KXTest
