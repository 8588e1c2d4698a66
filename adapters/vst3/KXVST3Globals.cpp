#include "adapters/vst3/KXVST3Globals.h"

#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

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
} // namespace

IQRAPlugInTypeGroup* gVST3TypeGroup = gTypeGroupHolder.group.get();
