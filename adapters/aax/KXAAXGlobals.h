#pragma once

#include "core/model/QRAPlugInEnvironment.h"

#include <cstdint>
#include <map>
#include <vector>

class IQRAPlugInTypeGroup;

/**
    Statics of the AAX build, made by static initialisers when the library is loaded (before a
    host calls anything) and destroyed at process exit: the environment first, then the type
    group made in it, and the channel orders of the AAX stem formats.

    The group is not registered with the environment; effects find their types through
    gAAXTypeGroup alone.

    There is no DllMain: on Linux a library has no entry routine of that kind, nothing needs
    the module handle here (the framework finds the library's own path through dladdr), and
    there is no debugger channel for its "AAX_DllMain." line. Static initialisers take its
    place for everything else.
*/

/** The AAX adapter's environment: instance registry, transport, parameter handlers. */
extern QRAPlugInEnvironment gAAXEnvironment;

/** The product's type group, made by createPlugInTypeGroup (gAAXEnvironment) at load; owned by
    this translation unit and deleted at exit before the environment. Null only when it could
    not be allocated. */
extern IQRAPlugInTypeGroup* gAAXTypeGroup;

/** Speaker codes (the channel roles of KXChannelLayouts) in channel order, by AAX stem format
    ((layout index << 16) | channel count). 27 rows; every row has as many codes as the low 16
    bits of its key. */
extern const std::map<int32_t, std::vector<uint8_t>> kAAXStemChannelOrders;
