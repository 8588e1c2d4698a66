#include "adapters/aax/KXAAXGlobals.h"

#include "core/model/IQRAPlugInTypeGroup.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/widgetui/KXPlugInGenericUI.h"

#include <memory>

// One translation unit for all three, so that their construction order is the order written
// here and destruction runs the other way round: the group dies before its environment.
const std::map<int32_t, std::vector<uint8_t>> kAAXStemChannelOrders {
    { 0x00000001, { 0 } },
    { 0x00010002, { 0, 2 } },
    { 0x00020003, { 0, 1, 2 } },
    { 0x00030004, { 0, 1, 2, 8 } },
    { 0x00040004, { 0, 2, 3, 4 } },
    { 0x00050005, { 0, 1, 2, 3, 4 } },
    { 0x00060006, { 0, 1, 2, 3, 4, 7 } },
    { 0x00070006, { 0, 1, 2, 3, 8, 4 } },
    { 0x00080007, { 0, 1, 2, 3, 8, 4, 7 } },
    { 0x00090007, { 0, 5, 1, 6, 2, 3, 4 } },
    { 0x000A0008, { 0, 5, 1, 6, 2, 3, 4, 7 } },
    { 0x000B0007, { 0, 1, 2, 12, 13, 10, 11 } },
    { 0x000C0008, { 0, 1, 2, 12, 13, 10, 11, 7 } },
    { 0x00140009, { 0, 1, 2, 12, 13, 10, 11, 18, 19 } },
    { 0x000D000A, { 0, 1, 2, 12, 13, 10, 11, 7, 18, 19 } },
    { 0x00150007, { 0, 1, 2, 3, 4, 14, 15 } },
    { 0x00160008, { 0, 1, 2, 3, 4, 7, 14, 15 } },
    { 0x00170009, { 0, 1, 2, 3, 4, 14, 15, 16, 17 } },
    { 0x0018000A, { 0, 1, 2, 3, 4, 7, 14, 15, 16, 17 } },
    { 0x0019000B, { 0, 1, 2, 12, 13, 10, 11, 14, 15, 16, 17 } },
    { 0x001A000C, { 0, 1, 2, 12, 13, 10, 11, 7, 14, 15, 16, 17 } },
    { 0x0023000D, { 0, 1, 2, 12, 13, 10, 11, 14, 15, 18, 19, 16, 17 } },
    { 0x0024000E, { 0, 1, 2, 12, 13, 10, 11, 7, 14, 15, 18, 19, 16, 17 } },
    { 0x001B000D, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 14, 15, 16, 17 } },
    { 0x001C000E, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 7, 14, 15, 16, 17 } },
    { 0x001D000F, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 } },
    { 0x001E0010, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 7, 14, 15, 18, 19, 16, 17 } },
};

QRAPlugInEnvironment gAAXEnvironment;

namespace
{
std::unique_ptr<IQRAPlugInTypeGroup> gAAXTypeGroupOwner { createPlugInTypeGroup (&gAAXEnvironment) };

// The product's own editor panel, which the product's types make for their instances.
const bool gProductEditorRegistered = (registerSorvikSoundStudiosDIUI(), true);

// The editor of every kind of editor the product's types do not make themselves.
const bool gGenericEditorRegistered = (registerGenericPlugInUI(), true);
}

IQRAPlugInTypeGroup* gAAXTypeGroup = gAAXTypeGroupOwner.get();
