#pragma once

#include "Plugin.h"

#include <memory>
#include <string>

namespace KXTestHost
{
/** Loads a VST2 library as a Linux host does: dlopen, VSTPluginMain with the host's callback. */
std::unique_ptr<PluginLibrary> loadVst2 (const std::string& path, const HostOptions& options);
} // namespace KXTestHost
