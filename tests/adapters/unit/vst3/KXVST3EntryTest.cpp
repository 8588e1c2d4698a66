// The library's VST3 module entry points beside the other formats' uses of the message thread.
#include "core/messaging/KXMessageThread.h"
#include "platform/KXExport.h"

#include <gtest/gtest.h>

KX_EXPORT bool ModuleEntry (void* libraryHandle);
KX_EXPORT bool ModuleExit();

TEST (Vst3ModuleEntry, AnUnmatchedExitCannotTakeTheUseOfAnotherFormatsEffect)
{
    // A live VST 2 or AAX effect of the same library holds a use of its own.
    KX::KXMessageThread::ScopedUse otherFormatsEffect;
    const int uses = KX::KXMessageThread::getUseCount();

    EXPECT_FALSE (ModuleExit()) << "an exit without an entry is refused";
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses);

    int handle = 0;
    EXPECT_TRUE (ModuleEntry (&handle));
    EXPECT_TRUE (ModuleEntry (&handle));
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses + 1) << "entries share one use";
    EXPECT_TRUE (ModuleExit());
    EXPECT_TRUE (ModuleExit());
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses);

    EXPECT_FALSE (ModuleExit());
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses);
    EXPECT_TRUE (KX::KXMessageThread::isRunning());
}
