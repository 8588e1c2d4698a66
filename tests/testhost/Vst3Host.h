#pragma once

#include "Plugin.h"

#include <memory>
#include <string>

namespace KXTestHost
{
/** Loads a VST3 bundle as a Linux host does: dlopen, ModuleEntry, GetPluginFactory, the audio
    effect class; instances are single-component effects or component plus controller. */
std::unique_ptr<PluginLibrary> loadVst3 (const std::string& path, const HostOptions& options);
} // namespace KXTestHost
