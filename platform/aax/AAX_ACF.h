#pragma once

#include "platform/aax/AAX_Types.h"

class AAX_ICollection;

/** Plumbing behind the library's exported ACF entry points.

    A host loads the library, calls ACFStartup with its services, then ACFRegisterPlugin with
    a collection of its own that the library's describe step fills, and later creates effects
    through the create procedures the describe step registered. The exported functions live
    with the adapter; each forwards to the function of the same role here, which the adapter
    hands its describe step.

    Signatures of the exported entry points (what a host resolves by name):
*/
using ACFStartupProc          = int32_t (*) (void* hostServices);
using ACFShutdownProc         = int32_t (*) (void* hostServices);
using ACFRegisterPluginProc   = int32_t (*) (void* hostCollection, void** outCollection);
using ACFRegisterComponentProc = int32_t (*) (void* host, uint32_t index, void** outComponent);
using ACFGetClassFactoryProc  = int32_t (*) (void* host, const void* classId, const void* interfaceId, void** out);
using ACFGetSDKVersionProc    = int32_t (*) (uint64_t* version);
using ACFCanUnloadNowProc     = int32_t (*) (void* host);

/** The describe step of a library: fills the collection (null when the host gave none). */
using AAX_GetEffectDescriptionsProc = AAX_Result (*) (AAX_ICollection* collection);

/** What a host offers the library at startup: where failed checks are reported. */
class AAX_IHostServices
{
public:
    virtual ~AAX_IHostServices() = default;

    /** A check inside the library failed; the library goes on. */
    virtual void HandleAssertionFailure (const char* condition, const char* file, int32_t line) = 0;
};

/** Version word of this layer, answered by ACFGetSDKVersion. */
constexpr uint64_t kAAXLayerVersion = 0x0002000800010000ull;
/** ACFCanUnloadNow's answer while objects of the library are alive. */
constexpr int32_t kAAXCannotUnload = 1;

/** ACFStartup: keeps the host's services (an AAX_IHostServices*, may be null). */
AAX_Result AAX_Startup (void* hostServices);
/** ACFShutdown: forgets the host's services. */
AAX_Result AAX_Shutdown (void* hostServices);
/** ACFRegisterPlugin: runs describe on the host's collection (an AAX_ICollection*, null passed
    on as null) and answers its result; on success outCollection receives the collection. */
AAX_Result AAX_RegisterPlugin (void* hostCollection, void** outCollection, AAX_GetEffectDescriptionsProc describe);
/** ACFRegisterComponent and ACFGetClassFactory: objects are made through the create
    procedures instead; both answer AAX_ERROR_UNIMPLEMENTED and clear their output. */
AAX_Result AAX_RegisterComponent (void* host, uint32_t index, void** outComponent);
AAX_Result AAX_GetClassFactory (void* host, const void* classId, const void* interfaceId, void** out);
/** ACFGetSDKVersion: kAAXLayerVersion. */
AAX_Result AAX_GetSDKVersion (uint64_t* version);
/** ACFCanUnloadNow: 0 when no effect-parameters, editor or direct-data object of the library
    is alive, else kAAXCannotUnload. */
AAX_Result AAX_CanUnloadNow (void* host);

/** Counting of the library's live host objects (their base classes call these). */
void AAX_ObjectCreated() noexcept;
void AAX_ObjectDestroyed() noexcept;
int32_t AAX_LiveObjectCount() noexcept;

/** Reports a failed check to the host's services, or to standard error without a host. */
void AAX_ReportAssertion (const char* condition, const char* file, int32_t line) noexcept;

/** Checks a condition; a failure is reported with the condition's text and execution goes on. */
#define AAX_ASSERT(condition) \
    do { if (! (condition)) AAX_ReportAssertion (#condition, __FILE__, __LINE__); } while (false)
