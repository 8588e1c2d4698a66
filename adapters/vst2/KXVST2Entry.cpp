// Entry points of the VST2 format: the host calls VSTPluginMain (or its old name MAIN) once per
// effect it wants and owns the effect record it gets back.
#include "adapters/common/KXPluginFormatTag.h"
#include "adapters/vst2/KXShellVST.h"
#include "platform/KXExport.h"
#include "platform/vst2/KXVSTPluginMain.h"

#include <memory>

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    KX::setPluginFormatTag ("vst2");
    auto effect = std::make_unique<KXShellVST> (audioMaster);
    effect->finishSetup();
    return effect.release();
}

KX_EXPORT void* VSTPluginMain (void* hostCallback)
{
    return KX::runVSTPluginMain (reinterpret_cast<audioMasterCallback> (hostCallback), createEffectInstance);
}

KX_EXPORT void* MAIN (void* hostCallback)
{
    return VSTPluginMain (hostCallback);
}
