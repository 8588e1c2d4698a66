#include "adapters/vst3/KXVST3Globals.h"

#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/widgetui/KXPlugInGenericUI.h"

#include <memory>

// Both live in this one file so that the group is made after the environment and, at exit,
// deleted before it.
QRAPlugInEnvironment gVST3Environment;

namespace
{
struct TypeGroupHolder
{
    TypeGroupHolder() : group (createPlugInTypeGroup (&gVST3Environment)) {}
    std::unique_ptr<IQRAPlugInTypeGroup> group;
};

TypeGroupHolder gTypeGroupHolder;

// The product's own editor panel, which the product's types make for their instances.
const bool gProductEditorRegistered = (registerSorvikSoundStudiosDIUI(), true);

// The editor of every kind of editor the product's types do not make themselves.
const bool gGenericEditorRegistered = (registerGenericPlugInUI(), true);
} // namespace

IQRAPlugInTypeGroup* gVST3TypeGroup = gTypeGroupHolder.group.get();
