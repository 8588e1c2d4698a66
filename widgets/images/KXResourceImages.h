#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

/** Pictures and other files from the plug-in bundle's "Contents/Resources/" folder.

    The bundle is found from this library's own file (dladdr), never from the host's executable.
    A resource name is a relative path of clean components ("knobs/dark.webp"): an empty name, an
    absolute path, an empty, "." or ".." component, a backslash or a control character is refused,
    so no name reaches a file outside the folder. */

/** The bundle folder: the folder that holds "Contents/". */
juce::File getBundleFolder();

/** The file `name` in the bundle's resources folder; a default (empty) juce::File, with one log
    line, for a refused name or when the library's own path is unknown. */
juce::File getResourceFile (const std::string& name);

/** The picture `name` from the resources folder in any of KXDefaultImageFormats' formats, kept
    once per file in JUCE's image cache. A null image when the name is refused, the file is
    missing or it cannot be decoded; callers then draw nothing. */
juce::Image loadResourceImage (const std::string& name);

/** True when `name` is a resource name getResourceFile accepts. */
bool isAcceptableResourceName (const std::string& name);
