#pragma once

#include "core/model/snapshot/QRAPlugInSnapshot.h"

#include <memory>

namespace KXTest
{
/** Frees a snapshot record the way the model made it. */
struct DestroySnapshotRecord
{
    void operator() (QRAPlugInSnapshot* record) const { QRAPlugInSnapshot::destroy (record); }
};

/** An owned snapshot record. */
using SnapshotRecordPtr = std::unique_ptr<QRAPlugInSnapshot, DestroySnapshotRecord>;
} // namespace KXTest
