// The effect on the AAX build's own environment and type group, as the describe step creates it.
#include "adapters/aax/KXShell_EffectParameters.h"

#include <new>

#if __has_include("adapters/aax/KXAAXGlobals.h")
#include "adapters/aax/KXAAXGlobals.h"

KXShell_EffectParameters::KXShell_EffectParameters()
    : KXShell_EffectParameters (gAAXEnvironment, gAAXTypeGroup)
{
}

AAX_CEffectParameters* KXShell_EffectParameters::Create()
{
    return new (std::nothrow) KXShell_EffectParameters();
}
#else
// The build's statics are not part of the library yet: there is nothing to create an effect on.
AAX_CEffectParameters* KXShell_EffectParameters::Create()
{
    return nullptr;
}
#endif
