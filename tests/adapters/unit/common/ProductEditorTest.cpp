// Every shipped library makes the product's own panel for kind 0: the adapters register it when
// the library starts.
#include "adapters/aax/KXAAXGlobals.h"
#include "adapters/vst2/KXVST2Globals.h"
#include "adapters/vst3/KXVST3Globals.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "support/GuiTestHelpers.h"

#include <gtest/gtest.h>

// Goes through the type groups of the three formats and asks an instance of each type for its kind
// 0 panel.
TEST (ProductEditor, EachFormatsTypesMakeTheProductPanel)
{
    KXTest::onMessageThread ([] {
        for (auto* group : { gVST3TypeGroup, gVST2TypeGroup, gAAXTypeGroup })
        {
            ASSERT_NE (group, nullptr);
            for (int32_t t = 0; t < group->getPlugInTypeCount(); ++t)
            {
                auto* plugIn = group->getPlugInType (t)->createPlugInInstance();
                ASSERT_NE (plugIn, nullptr);
                auto* ui = plugIn->createPlugInUI (0);
                // The cast also gives null for a null panel, so a panel that was not made fails
                // here too. EXPECT lets the loop go on to delete the panel and then release the
                // plug-in that made it.
                EXPECT_NE (dynamic_cast<SorvikSoundStudiosDIUI*> (ui), nullptr) << t;
                delete ui;
                plugIn->release();
            }
        }
    });
}
