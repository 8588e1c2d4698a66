#pragma once

#include "platform/aax/AAX_ACF.h"

#include <string>

namespace KXTest
{
class AAXHarnessCollection;

/** A library loaded the way an AAX host loads one: dlopen, the exported ACF entry points
    resolved by name, startup with the host's services, registration (the describe step) into
    a host collection. Shutdown runs (when started) and the library is closed on destruction. */
class AAXHostLibrary
{
public:
    explicit AAXHostLibrary (const std::string& path);
    ~AAXHostLibrary();
    AAXHostLibrary (const AAXHostLibrary&) = delete;
    AAXHostLibrary& operator= (const AAXHostLibrary&) = delete;

    /** True when the library opened and exports every entry point. */
    bool isLoaded() const noexcept { return mHandle != nullptr && mRegisterPlugin != nullptr; }
    /** Why loading failed (empty when it did not). */
    const std::string& error() const noexcept { return mError; }

    AAX_Result startup (AAX_IHostServices* services);
    AAX_Result shutdown();
    /** ACFRegisterPlugin with the collection; outCollection (may be null) receives what the
        library answered. */
    AAX_Result registerPlugin (AAX_ICollection* collection, void** outCollection = nullptr);
    AAX_Result registerComponent (uint32_t index, void** out);
    AAX_Result getClassFactory (void** out);
    AAX_Result getSDKVersion (uint64_t* version);
    AAX_Result canUnloadNow();

private:
    void* mHandle = nullptr;
    std::string mError;
    bool mStarted = false;
    ACFStartupProc mStartup = nullptr;
    ACFShutdownProc mShutdown = nullptr;
    ACFRegisterPluginProc mRegisterPlugin = nullptr;
    ACFRegisterComponentProc mRegisterComponent = nullptr;
    ACFGetClassFactoryProc mGetClassFactory = nullptr;
    ACFGetSDKVersionProc mGetSDKVersion = nullptr;
    ACFCanUnloadNowProc mCanUnloadNow = nullptr;
};
} // namespace KXTest
