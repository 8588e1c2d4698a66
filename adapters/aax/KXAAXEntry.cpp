// The ACF entry points of the AAX format, resolved by name by an AAX host. Each forwards to the
// AAX layer, which hands the describe step to registration. An exception never leaves the
// library: the host gets a failure code instead.
#include "adapters/aax/KXAAXDescribe.h"
#include "platform/KXExport.h"
#include "platform/aax/AAX_ACF.h"

#include <cstdint>
#include <exception>

namespace
{
template <typename Call>
int32_t guarded (Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return AAX_ERROR_NULL_OBJECT;
    }
}
} // namespace

KX_EXPORT int32_t ACFStartup (void* host)
{
    return guarded ([&] { return AAX_Startup (host); });
}

KX_EXPORT int32_t ACFShutdown (void* host)
{
    return guarded ([&] { return AAX_Shutdown (host); });
}

KX_EXPORT int32_t ACFRegisterPlugin (void* host, void** out)
{
    return guarded ([&] { return AAX_RegisterPlugin (host, out, GetEffectDescriptions); });
}

KX_EXPORT int32_t ACFRegisterComponent (void* host, uint32_t index, void** out)
{
    return guarded ([&] { return AAX_RegisterComponent (host, index, out); });
}

KX_EXPORT int32_t ACFGetClassFactory (void* host, const void* classId, const void* interfaceId, void** out)
{
    return guarded ([&] { return AAX_GetClassFactory (host, classId, interfaceId, out); });
}

KX_EXPORT int32_t ACFGetSDKVersion (uint64_t* version)
{
    return guarded ([&] { return AAX_GetSDKVersion (version); });
}

KX_EXPORT int32_t ACFCanUnloadNow (void* host)
{
    return guarded ([&] { return AAX_CanUnloadNow (host); });
}
