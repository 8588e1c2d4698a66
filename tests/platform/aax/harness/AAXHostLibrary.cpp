/*
 * Opens a shared library, resolves its ACF entry points by name and forwards the host's calls to
 * them. The constructor reports failure through mError and a null mRegisterPlugin instead of
 * throwing, and the forwarding methods check isLoaded() first and answer AAX_ERROR_NULL_OBJECT
 * when it is false. A successful startup() sets mStarted, which tells the destructor that a
 * shutdown is still due before the library is closed.
 */
#include "tests/platform/aax/harness/AAXHostLibrary.h"

#include "platform/aax/AAX_ICollection.h"

#include <dlfcn.h>

namespace KXTest
{
namespace
{
    template <typename Proc>
    bool resolve (void* handle, const char* name, Proc& proc, std::string& error)
    {
        proc = reinterpret_cast<Proc> (dlsym (handle, name));
        // Keeps the name of the first missing entry point; later misses leave the text alone.
        if (proc == nullptr && error.empty())
            error = std::string ("missing entry point ") + name;
        return proc != nullptr;
    }
}

AAXHostLibrary::AAXHostLibrary (const std::string& path)
{
    mHandle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr)
    {
        const char* text = dlerror();
        mError = text != nullptr ? text : "dlopen failed";
        return;
    }

    bool all = resolve (mHandle, "ACFStartup", mStartup, mError);
    // resolve() stands left of && so that it still runs after an earlier miss.
    all = resolve (mHandle, "ACFShutdown", mShutdown, mError) && all;
    all = resolve (mHandle, "ACFRegisterComponent", mRegisterComponent, mError) && all;
    all = resolve (mHandle, "ACFGetClassFactory", mGetClassFactory, mError) && all;
    all = resolve (mHandle, "ACFGetSDKVersion", mGetSDKVersion, mError) && all;
    all = resolve (mHandle, "ACFCanUnloadNow", mCanUnloadNow, mError) && all;
    all = resolve (mHandle, "ACFRegisterPlugin", mRegisterPlugin, mError) && all;
    if (! all)
        mRegisterPlugin = nullptr; // isLoaded() is false: every entry point is required
}

AAXHostLibrary::~AAXHostLibrary()
{
    // Shutdown has to come before dlclose, which may unmap the code mShutdown points to.
    if (mStarted)
        shutdown();
    if (mHandle != nullptr)
        dlclose (mHandle);
}

AAX_Result AAXHostLibrary::startup (AAX_IHostServices* services)
{
    if (! isLoaded())
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = mStartup (services);
    mStarted = result == AAX_SUCCESS;
    return result;
}

AAX_Result AAXHostLibrary::shutdown()
{
    if (! isLoaded())
        return AAX_ERROR_NULL_OBJECT;
    // Cleared whatever the library answers, so the destructor does not shut it down a second time.
    mStarted = false;
    return mShutdown (nullptr);
}

AAX_Result AAXHostLibrary::registerPlugin (AAX_ICollection* collection, void** outCollection)
{
    if (! isLoaded())
        return AAX_ERROR_NULL_OBJECT;
    // Starts null, so the caller reads null when the library writes nothing.
    void* out = nullptr;
    const AAX_Result result = mRegisterPlugin (collection, &out);
    if (outCollection != nullptr)
        *outCollection = out;
    return result;
}

AAX_Result AAXHostLibrary::registerComponent (uint32_t index, void** out)
{
    return isLoaded() ? mRegisterComponent (nullptr, index, out) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXHostLibrary::getClassFactory (void** out)
{
    return isLoaded() ? mGetClassFactory (nullptr, nullptr, nullptr, out) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXHostLibrary::getSDKVersion (uint64_t* version)
{
    return isLoaded() ? mGetSDKVersion (version) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAXHostLibrary::canUnloadNow()
{
    return isLoaded() ? mCanUnloadNow (nullptr) : AAX_ERROR_NULL_OBJECT;
}
} // namespace KXTest
