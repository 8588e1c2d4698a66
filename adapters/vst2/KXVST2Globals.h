#pragma once

#include "core/model/QRAPlugInEnvironment.h"

#include <atomic>

class IQRAPlugInTypeGroup;

/**
    Statics of the VST2 build, made by static initialisers when the library is loaded (before a
    host calls anything) and destroyed at process exit: the environment first, then the type
    group made in it, then the environment of the effects' processing hosts.

    The group is not registered with its environment; effects find their types through
    gVST2TypeGroup alone.
*/

/** The environment the VST2 instances are created in: instance registry, transport (with the
    tempo getter of the latest effect), parameter handlers. */
extern QRAPlugInEnvironment gVST2Environment;

/** The product's type group, made by createPlugInTypeGroup (gVST2Environment) at load; owned by
    the globals' translation unit and deleted at exit before the environment. Null only when it
    could not be allocated. */
extern IQRAPlugInTypeGroup* gVST2TypeGroup;

/** The environment (without a type group) of every VST2 effect's processing host. */
extern QRAPlugInEnvironment gVST2EffectEnvironment;

/** Number of VST2 effects alive in the process. */
extern std::atomic<int> gVST2LiveEffects;
