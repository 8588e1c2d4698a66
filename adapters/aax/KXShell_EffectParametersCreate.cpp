// The effect on the AAX build's own environment and type group, as the describe step creates it.
#include "adapters/aax/KXShell_EffectParameters.h"

#include "adapters/aax/KXAAXGlobals.h"

#include <new>

KXShell_EffectParameters::KXShell_EffectParameters()
    : KXShell_EffectParameters (gAAXEnvironment, gAAXTypeGroup)
{
}

AAX_CEffectParameters* KXShell_EffectParameters::Create()
{
    return new (std::nothrow) KXShell_EffectParameters();
}
