/*
 * Implements the entry-point functions around two atomics: the host's services and a count of live
 * objects. Startup stores the services and shutdown clears them; in between, failed checks are
 * reported through them. Registration only passes the host's collection to the describe step, and
 * the count decides the answer on unloading.
 */
#include "platform/aax/AAX_ACF.h"

#include "platform/aax/AAX_ICollection.h"

#include <atomic>
#include <cstdio>

namespace
{
    // Each library that carries this layer has its own copy: the host reaches it only through
    // the exported entry points.
    std::atomic<AAX_IHostServices*> gHostServices { nullptr };
    // Raised and lowered in pairs by AAX_ObjectCreated and AAX_ObjectDestroyed; a missed decrement
    // would make AAX_CanUnloadNow refuse for good.
    std::atomic<int32_t> gLiveObjects { 0 };
}

AAX_Result AAX_Startup (void* hostServices)
{
    gHostServices.store (static_cast<AAX_IHostServices*> (hostServices));
    return AAX_SUCCESS;
}

AAX_Result AAX_Shutdown (void*)
{
    gHostServices.store (nullptr);
    return AAX_SUCCESS;
}

AAX_Result AAX_RegisterPlugin (void* hostCollection, void** outCollection, AAX_GetEffectDescriptionsProc describe)
{
    // Cleared first, so the host finds null after any failure below.
    if (outCollection != nullptr)
        *outCollection = nullptr;
    if (describe == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // A cast from void* adjusts nothing: the host has to pass exactly an AAX_ICollection pointer.
    auto* collection = static_cast<AAX_ICollection*> (hostCollection);
    const AAX_Result result = describe (collection);
    if (result == AAX_SUCCESS && outCollection != nullptr)
        *outCollection = collection;
    return result;
}

AAX_Result AAX_RegisterComponent (void*, uint32_t, void** outComponent)
{
    if (outComponent != nullptr)
        *outComponent = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_GetClassFactory (void*, const void*, const void*, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_GetSDKVersion (uint64_t* version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *version = kAAXLayerVersion;
    return AAX_SUCCESS;
}

AAX_Result AAX_CanUnloadNow (void*)
{
    return gLiveObjects.load() == 0 ? AAX_SUCCESS : kAAXCannotUnload;
}

void AAX_ObjectCreated() noexcept { gLiveObjects.fetch_add (1); }
void AAX_ObjectDestroyed() noexcept { gLiveObjects.fetch_sub (1); }
int32_t AAX_LiveObjectCount() noexcept { return gLiveObjects.load(); }

void AAX_ReportAssertion (const char* condition, const char* file, int32_t line) noexcept
{
    // Null texts become empty ones, because printing a null with %s is undefined.
    condition = condition != nullptr ? condition : "";
    file = file != nullptr ? file : "";
    // Loaded once, so the pointer tested is the pointer used even if a shutdown clears it
    // meanwhile.
    if (auto* host = gHostServices.load())
        host->HandleAssertionFailure (condition, file, line);
    else
        std::fprintf (stderr, "AAX assertion failed: %s (%s:%d)\n", condition, file, static_cast<int> (line));
}
