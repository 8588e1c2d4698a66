#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <string>

/** The SDK version text that our classes report in their class information.

    The interfaces we compile against are the 3.7.2 subset that ships with JUCE; the layer in
    this folder supplies what 3.7.6 adds and that our plug-ins use, so they report 3.7.6. The
    build defines kVstVersionString for every user of the layer, so that the SDK's own headers
    and ours agree; this header fails the build if some target missed that definition.
*/
namespace KX
{
inline constexpr const char* kVST3SdkVersionString = "VST 3.7.6";
}

static_assert (std::char_traits<char>::compare (kVstVersionString, "VST 3.7.6", 10) == 0,
               "kVstVersionString must be defined as \"VST 3.7.6\" by the build");
