#include "platform/vst2/KXVSTPluginMain.h"

namespace KX
{
AEffect* runVSTPluginMain (audioMasterCallback audioMaster, VSTEffectFactory factory)
{
    if (audioMaster == nullptr || factory == nullptr)
        return nullptr;

    // A host too old to answer its version cannot drive a 2.4 effect.
    if (audioMaster (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    try
    {
        auto* effect = factory (audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace KX
