// ACF entry points of the AAX format. Until the AAX adapter lands every call reports failure.
#include "platform/KXExport.h"
#include <cstdint>

namespace { constexpr int32_t kNotImplemented = -1; }

KX_EXPORT int32_t ACFStartup (void*) { return kNotImplemented; }
KX_EXPORT int32_t ACFShutdown (void*) { return 0; }
KX_EXPORT int32_t ACFRegisterPlugin (void*, void**) { return kNotImplemented; }
KX_EXPORT int32_t ACFRegisterComponent (void*, uint32_t, void**) { return kNotImplemented; }
KX_EXPORT int32_t ACFGetClassFactory (void*, const void*, const void*, void**) { return kNotImplemented; }
KX_EXPORT int32_t ACFGetSDKVersion (uint64_t* version) { if (version) *version = 0; return kNotImplemented; }
KX_EXPORT int32_t ACFCanUnloadNow (void*) { return 0; }
