/*
 * Picks the loader for a plug-in format and tells whether a library is still in the process.
 */
#include "Plugin.h"

#include "Output.h"
#include "Vst2Host.h"
#include "Vst3Host.h"

#include <dlfcn.h>

namespace KXTestHost
{
std::unique_ptr<PluginLibrary> PluginLibrary::load (const std::string& format, const std::string& path, const HostOptions& options)
{
    if (format == "vst3")
        return loadVst3 (path, options);
    if (format == "vst2")
        return loadVst2 (path, options);
    line ("unknown format '%s'", format.c_str());
    return nullptr;
}

bool PluginLibrary::stillMapped() const
{
    // RTLD_NOLOAD never maps the file itself, but success adds a reference, which dlclose must
    // give back or the check would keep the library loaded.
    void* handle = dlopen (libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose (handle);
    return true;
}
} // namespace KXTestHost
