#include "adapters/vst2/KXVST2Globals.h"

#include "core/model/IQRAPlugInTypeGroup.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/widgetui/KXPlugInGenericUI.h"

#include <memory>

// One translation unit for all of them, so that their construction order is the order written
// here and destruction runs the other way round: the group dies before its environment.
QRAPlugInEnvironment gVST2Environment;

namespace
{
std::unique_ptr<IQRAPlugInTypeGroup> gVST2TypeGroupOwner { createPlugInTypeGroup (&gVST2Environment) };

// The product's own editor panel, which the product's types make for their instances.
const bool gProductEditorRegistered = (registerSorvikSoundStudiosDIUI(), true);

// The editor of every kind of editor the product's types do not make themselves.
const bool gGenericEditorRegistered = (registerGenericPlugInUI(), true);
}

IQRAPlugInTypeGroup* gVST2TypeGroup = gVST2TypeGroupOwner.get();

QRAPlugInEnvironment gVST2EffectEnvironment;

std::atomic<int> gVST2LiveEffects { 0 };
