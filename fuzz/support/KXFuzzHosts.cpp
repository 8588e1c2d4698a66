/*
 * Makes one effect per plug-in format on first use and hands out the same object from then on.
 * Each accessor starts the process first, since making and deleting an effect needs the message
 * thread, and then registers the teardown with atExit(). The statics are plain pointers without
 * destructors, so those teardowns alone decide when an effect goes.
 */
#include "fuzz/support/KXFuzzHosts.h"

#include "fuzz/support/KXFuzzProcess.h"

#include "adapters/aax/KXShell_EffectParameters.h"
#include "adapters/vst2/KXShellVST.h"
#include "adapters/vst3/KXShellVST3.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "tests/platform/aax/harness/AAXHarnessAutomation.h"
#include "tests/platform/aax/harness/AAXHarnessController.h"
#include "tests/platform/aax/harness/AAXHarnessTransport.h"

#include <memory>

namespace KXFuzz
{
namespace
{
// Answers 0 to every request, so the effect gets no information from its host.
VstIntPtr silentHost (AEffect*, int, int, VstIntPtr, void*, float)
{
    return 0;
}

struct AAXInsert
{
    AAXInsert()
    {
        // The port and the automation's link to the effect have to be in place before Initialize
        // is given both objects.
        controller.declarePort (KXShell_EffectParameters::kCoefficientField, 256);
        automation.setEffect (&effect);
        if (effect.Initialize (&controller, &automation, &transport) != AAX_SUCCESS)
            fail ("AAX effect", "the effect does not initialise");
    }

    ~AAXInsert()
    {
        effect.Uninitialize();
        automation.setEffect (nullptr);
        // The replaced instances are deleted on the message thread, before their group goes.
        flushMessageThread();
    }

    // The order of the members matters: the effect is built from the environment and the group, so
    // it stands last and is destroyed first.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    KXTest::AAXHarnessController controller { AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f };
    KXTest::AAXHarnessAutomation automation;
    KXTest::AAXHarnessTransport transport;
    KXShell_EffectParameters effect { environment, group.get() };
};
} // namespace

KXShellVST3& vst3Effect()
{
    startProcess();
    static KXShellVST3* effect = [] {
        auto* made = new KXShellVST3();
        made->initialize (nullptr);
        // Undoes initialize() before giving up the reference that new returned.
        atExit ([made] {
            made->terminate();
            made->release();
        });
        return made;
    }();
    return *effect;
}

KXShellVST& vst2Effect()
{
    startProcess();
    static KXShellVST* effect = [] {
        auto* made = new KXShellVST (&silentHost);
        made->finishSetup();
        atExit ([made] { delete made; });
        return made;
    }();
    return *effect;
}

KXShell_EffectParameters& aaxEffect()
{
    startProcess();
    static AAXInsert* insert = [] {
        auto* made = new AAXInsert();
        atExit ([made] { delete made; });
        return made;
    }();
    return insert->effect;
}
} // namespace KXFuzz
