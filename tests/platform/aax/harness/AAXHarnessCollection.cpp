/*
 * Logs the calls a library makes on its collection, then leaves the work to the base class. Only
 * NewDescriptor can be made to fail from here; the other calls return the base's result.
 */
#include "tests/platform/aax/harness/AAXHarnessCollection.h"

#include "tests/platform/aax/harness/AAXHarnessEffectDescriptor.h"

namespace KXTest
{
AAX_IEffectDescriptor* AAXHarnessCollection::NewDescriptor()
{
    const bool fail = mLog.shouldFail ("Collection.NewDescriptor");
    mLog.add (std::string ("Collection.NewDescriptor()") + (fail ? " -> (null)" : ""));
    // A forced failure skips the base call, so no descriptor is created.
    return fail ? nullptr : AAX_CCollection::NewDescriptor();
}

AAX_Result AAXHarnessCollection::AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    // The descriptor is logged as a word, not an address, so the line is the same in every run.
    mLog.add ("Collection.AddEffect(" + AAXDescribeLog::quoted (effectId) + ", " + (descriptor ? "effect" : "(null)") + ")");
    return AAX_CCollection::AddEffect (effectId, descriptor);
}

AAX_Result AAXHarnessCollection::SetManufacturerName (const char* name)
{
    mLog.add ("Collection.SetManufacturerName(" + AAXDescribeLog::quoted (name) + ")");
    return AAX_CCollection::SetManufacturerName (name);
}

AAX_Result AAXHarnessCollection::AddPackageName (const char* name)
{
    mLog.add ("Collection.AddPackageName(" + AAXDescribeLog::quoted (name) + ")");
    return AAX_CCollection::AddPackageName (name);
}

// Gives each effect descriptor the collection's log to work with.
std::unique_ptr<AAX_CEffectDescriptor> AAXHarnessCollection::MakeEffectDescriptor()
{
    return std::make_unique<AAXHarnessEffectDescriptor> (mLog);
}
} // namespace KXTest
