#pragma once

#include "core/model/QRAPlugInEnvironment.h"

class IQRAPlugInTypeGroup;

/**
    Statics of the VST3 adapter, built by static initialisers before a host calls anything and
    destroyed at process exit.

    gVST3Environment is the environment every VST3 instance of this library lives in; the
    product's type group is made for it once (createPlugInTypeGroup) and deleted at exit, after
    every adapter has gone and before the environment itself dies.
*/
extern QRAPlugInEnvironment gVST3Environment;

/** The product's type group for gVST3Environment; null only when it could not be allocated. */
extern IQRAPlugInTypeGroup* gVST3TypeGroup;
