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
} // namespace KX
