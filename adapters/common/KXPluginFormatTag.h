#pragma once

#include <atomic>

namespace KX
{
/** The format of the adapter that created the latest plug-in instance: "vst3", "vst2" or "aax"
    (null until an adapter has created one). The update check sends it along.

    Each adapter's create function stores its tag; the editor reads it on the message thread
    while another host thread may be creating an instance, hence the atomic. The texts are
    string literals, so a pointer read at any time stays valid for the life of the process.
*/
extern std::atomic<const char*> gPluginFormatTag;

/** Stores the tag of the adapter that is creating an instance (a string literal). */
void setPluginFormatTag (const char* tag);

/** The latest tag stored, or "" when none has been stored yet. */
const char* getPluginFormatTag();

/** The platform the update check names beside the format: "aax" from load on and again from
    each AAX describe step, "vst" once a VST 2 effect exists. Atomic for the same reason as the
    tag; the texts are string literals. */
extern std::atomic<const char*> gPluginPlatformName;

/** Stores the platform name (a string literal). */
void setPluginPlatformName (const char* name);

/** The platform name stored last ("aax" until something else is stored). */
const char* getPluginPlatformName();
} // namespace KX
