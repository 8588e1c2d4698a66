#include "adapters/common/KXPluginFormatTag.h"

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
} // namespace KX
