#include "adapters/common/KXPluginFormatTag.h"

#include "shell/panels/KXPluginCheckForUpdateService.h"

namespace KX
{
std::atomic<const char*> gPluginFormatTag { nullptr };

void setPluginFormatTag (const char* tag)
{
    gPluginFormatTag.store (tag, std::memory_order_release);
}

const char* getPluginFormatTag()
{
    const char* tag = gPluginFormatTag.load (std::memory_order_acquire);
    return tag != nullptr ? tag : "";
}

std::atomic<const char*> gPluginPlatformName { "aax" };

void setPluginPlatformName (const char* name)
{
    if (name != nullptr)
        gPluginPlatformName.store (name, std::memory_order_release);
}

const char* getPluginPlatformName()
{
    return gPluginPlatformName.load (std::memory_order_acquire);
}

namespace
{
// The editor's update check sends the tags; it sits below the adapters, so they hand it their
// readers when the library is loaded (plain function pointers, set before anything runs).
const bool updateCheckKnowsTheFormat = [] {
    KXPluginCheckForUpdateService::setFormatTagSource (getPluginFormatTag);
    KXPluginCheckForUpdateService::setPlatformNameSource (getPluginPlatformName);
    return true;
}();
} // namespace
} // namespace KX
