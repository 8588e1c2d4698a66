/*
 * Keeps the process-wide state of the fuzz targets and the checks they run on an instance.
 * startProcess() sets up MIDI, the message thread and the exit handler once; objects made later
 * add their teardowns to one list, which tearDownProcess() empties from the back. The checks
 * compare byte dumps or scan the values, and end the process through fail().
 */
#include "fuzz/support/KXFuzzProcess.h"

#include "core/control/midi/IKXMidiDeviceBackend.h"
#include "core/control/midi/KXMidiDeviceManager.h"
#include "core/messaging/KXMessageThread.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <utility>

namespace KXFuzz
{
namespace
{
// Lists no devices and opens no port, so runs do not depend on the MIDI hardware of the machine.
class NoMidiDevices : public IKXMidiDeviceBackend
{
public:
    std::vector<KXMidiDeviceInfo> getInputDevices() override { return {}; }
    std::vector<KXMidiDeviceInfo> getOutputDevices() override { return {}; }
    std::unique_ptr<IKXMidiInputPort> openInput (const KXMidiDeviceInfo&, KXMidiInputCallback&) override { return nullptr; }
};

struct Product
{
    // The deletion that release() may post has to run while the group still exists, hence the
    // flush between the two.
    ~Product()
    {
        plugIn->release();
        flushMessageThread();
        group.reset();
    }

    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    IQRAPlugIn* plugIn = group->getPlugInType (1)->createPlugInInstance();
};

// Allocated and never deleted, so no static destructor can take the list away before the exit
// handler reads it.
std::vector<std::function<void()>>& teardowns()
{
    static auto* list = new std::vector<std::function<void()>>(); // read by the exit handler
    return *list;
}

void tearDownProcess()
{
    static bool done = false;
    // The flag is set on entry, so stopProcess() followed by the exit handler tears down once.
    if (std::exchange (done, true))
        return;

    auto& list = teardowns();
    while (! list.empty())
    {
        // Taken off the list before it runs, so a teardown may register another one; the loop then
        // runs that too.
        const auto teardown = std::move (list.back());
        list.pop_back();
        teardown();
    }
    flushMessageThread();
    KX::KXMessageThread::release();
}

// Raw bytes make the comparison exact: 0.0 and -0.0 differ, while a NaN with the same bits counts
// as equal.
void appendBits (std::string& dump, const void* bytes, size_t size)
{
    dump.append (static_cast<const char*> (bytes), size);
}
} // namespace

void startProcess()
{
    static std::once_flag once;
    std::call_once (once, [] {
        KXMidiDeviceManager::getInstance().setBackend (std::make_unique<NoMidiDevices>());

        // JUCE's list of objects to delete at shutdown is a function's static, made by the first
        // such object. Made now, it outlives the exit handler below, whose shutdown empties it;
        // made later (a font cache on first drawing), it would be gone before the handler ran.
        struct FirstDeletedAtShutdown : juce::DeletedAtShutdown {};
        delete new FirstDeletedAtShutdown();

        KX::KXMessageThread::acquire();
        // Registered last: exit() runs handlers and static destructors in reverse order, so
        // statics completed before this point are still alive in the handler.
        std::atexit (tearDownProcess);
    });
}

void stopProcess()
{
    tearDownProcess();
}

void atExit (std::function<void()> teardown)
{
    teardowns().push_back (std::move (teardown));
}

IQRAPlugIn& instance()
{
    startProcess();
    static Product* product = [] {
        auto* made = new Product();
        atExit ([made] { delete made; });
        return made;
    }();
    return *product->plugIn;
}

std::vector<uint8_t> currentPresetStream (IQRAPlugIn& plugIn)
{
    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, true);
    MemoryStream stream (1024);
    if (! writeGenericPreset (preset, stream))
        fail ("state dump", "the current preset cannot be written");
    return { stream.getData(), stream.getData() + stream.getSize() };
}

std::string stateDump (IQRAPlugIn& plugIn)
{
    const auto preset = currentPresetStream (plugIn);
    std::string dump (preset.begin(), preset.end());

    // Counted in so that a refused input that left an undo step behind shows up even when all the
    // values are the same.
    const int32_t undo = plugIn.getUndoCount();
    appendBits (dump, &undo, sizeof (undo));
    for (int32_t i = 0; i < plugIn.getNumParameters(); ++i)
    {
        const double value = plugIn.getParameterValue (i);
        appendBits (dump, &value, sizeof (value));
    }
    return dump;
}

void fail (const char* what, const char* message)
{
    std::fprintf (stderr, "\n*** %s: %s\n", what, message);
    std::fflush (stderr);
    // abort() skips the exit handlers and raises a signal, which a fuzzer records as a crash.
    std::abort();
}

void requireUnchanged (const std::string& before, IQRAPlugIn& plugIn, const char* what)
{
    if (stateDump (plugIn) != before)
        fail (what, "a refused input changed the instance's state");
}

void requireFiniteValues (IQRAPlugIn& plugIn, const char* what)
{
    for (int32_t i = 0; i < plugIn.getNumParameters(); ++i)
        if (! std::isfinite (plugIn.getParameterValue (i)))
            fail (what, "a parameter holds a value that is not a finite number");
}

// Posts a marker and waits for it. It must not be called on the message thread, which would then
// wait for itself.
void flushMessageThread()
{
    // Shared with the callback, which may still be inside set_value() when the waiting thread
    // wakes up and returns.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // A refused post would never run, and the wait below would not end.
    if (! juce::MessageManager::callAsync ([done] { done->set_value(); }))
        fail ("message thread", "a post was refused");
    future.wait();
}
} // namespace KXFuzz
