#pragma once

#include <cstdint>

/** Runtime architecture codes (QRARuntimeArchitecture): where an instance's processing runs.

    1 and 9 are the remote signal-processor architectures, 10 and 11 the native-object
    architectures, 12 a further native-object code; 13 is the native host of the VST3 and VST2
    adapters and 14 the same host in remote mode (AAX).
*/
using QRARuntimeArchitecture = int32_t;

enum : QRARuntimeArchitecture
{
    kQRAArchitectureSharc = 1,
    kQRAArchitectureSharcAlt = 9,
    kQRAArchitectureNativeObject = 10,
    kQRAArchitectureNativeObject3d = 11,
    kQRAArchitectureNativeObjectAlt = 12,
    kQRAArchitectureNativeHost = 13,
    kQRAArchitectureNativeHostRemote = 14,
};

/** An implementation loaded for one runtime architecture; null means none is available. */
using QRAImplementationHandle = void*;

/** Parsed metadata of a plug-in type; null means none. */
using QRAMetadataHandle = void*;
