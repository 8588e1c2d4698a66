// Snapshot records from outside: the header check on bytes of any alignment, the record's own
// operations, and the instance's restore.
#include "fuzz/support/KXFuzzProcess.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
struct Free
{
    void operator() (QRAPlugInSnapshot* record) const { QRAPlugInSnapshot::destroy (record); }
};
using Record = std::unique_ptr<QRAPlugInSnapshot, Free>;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // libFuzzer's buffer is aligned; a host's need not be.
    std::unique_ptr<uint8_t[]> shifted (new uint8_t[size + 1]);
    std::memcpy (shifted.get() + 1, data, size);
    if (QRAPlugInSnapshot::isValid (shifted.get() + 1, size) != QRAPlugInSnapshot::isValid (data, size))
        KXFuzz::fail ("snapshot record", "the header check depends on the bytes' alignment");

    if (! QRAPlugInSnapshot::isValid (data, size))
        return 0;

    // A record of our own allocation, as an adapter would make from the host's bytes.
    Record record (static_cast<QRAPlugInSnapshot*> (std::malloc (size)));
    if (record == nullptr)
        return 0;
    std::memcpy (record.get(), data, size);

    const Record copy (QRAPlugInSnapshot::clone (record.get()));
    if (copy == nullptr || copy->isForeign() || ! QRAPlugInSnapshot::isValid (copy.get()))
        KXFuzz::fail ("snapshot record", "a valid record does not clone into a valid native record");
    QRAPlugInSnapshot::loadJson (copy.get());

    IQRAPlugIn& plugIn = KXFuzz::instance();
    plugIn.clearUndoHistory();
    const std::string before = KXFuzz::stateDump (plugIn);
    if (! plugIn.restoreSnapshot (record.get(), 1))
        KXFuzz::requireUnchanged (before, plugIn, "snapshot record");

    KXFuzz::requireFiniteValues (plugIn, "snapshot record");
    return 0;
}
