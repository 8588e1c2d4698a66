// What idle instances cost: a host without JUCE (as tests/testhost, by dlopen) loads the built
// VST3 bundle or the VST2 library, makes 8 instances, loads a state into each as a session load
// does, resumes them (VST3 setActive and setProcessing, VST2 effMainsChanged and
// effStartProcess) and then leaves them alone: no editor, no audio. Each iteration sleeps one
// second; the counters are the process's processor time over that second (cpu_pct, % of one
// core; the time column is the same in microseconds of processor time per second of idle) and
// its context switches per second (wakeups, voluntary and involuntary, all threads). Idle
// instances should cost next to nothing: cpu_pct well under 0.5 and a handful of wakeups.
//
// The "first_seconds" runs measure from the moment the instances are resumed, the others after
// a second of settling. After the run the processor time of each thread of the plug-in over
// the measured seconds is printed, by thread name, with its wake-ups per second.
//
// The playing phase ("Play8/<format>") is the same 8 instances with audio running and nothing
// changing, as in a session at rest with the transport stopped: a thread of the bench's
// ("bench-audio") calls process on silence in blocks of 512 at the real-time rate (48 kHz),
// every instance one after another. Besides cpu_pct and wakeups it reports plugin_wakeups, the
// wake-ups per second of the plug-in's own threads (all but the bench's main and audio threads),
// per instance. Targets: the VST2 within 0.05 % of a core of the VST3, and plugin_wakeups under
// 15 for both.
//
// The editor phase ("Editor/<format>/shown" and ".../hidden") opens one instance's editor in the
// test host's window and loop (kx_test_host_support: an X top-level, a run loop that selects for
// reading as a careful host does, effEditIdle at 50 Hz for VST2), lets it settle with nothing
// moving, and measures the same way; "hidden" first hides the host's window as GTK hosts do when
// the user closes a plug-in window (the editor stays open). "Editor/none/host_loop" is the host's
// loop alone (with a 50 Hz timer that does nothing): the host's own share of those figures. It
// runs first, and each editor phase after it also reports plugin_pct, its cpu_pct less the
// loop's: the editor's own share. Targets, on plugin_pct: hidden under 0.3 % of a core, shown
// under 2 % (JUCE's repaint timer at the display's refresh rate is most of that while shown).
// It needs an X display (xvfb-run).
//
//   kx_idle_bench [--benchmark_filter=...]
//
// KX_IDLE_BENCH_VST3 (a .vst3 bundle) and KX_IDLE_BENCH_VST2 (a .so) name other builds of the same
// plug-ins than the ones this bench was built beside, to compare two builds.
#include "platform/vst2/KXVst2Abi.h"
#include "tests/testhost/HostThreads.h"
#include "tests/testhost/Output.h"
#include "tests/testhost/Plugin.h"
#include "tests/testhost/RunLoop.h"
#include "tests/testhost/XWindows.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr int kInstances = 8;
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr auto kSettle = std::chrono::seconds (1);
constexpr auto kIdleStep = std::chrono::seconds (1);
constexpr const char* kAudioThreadName = "bench-audio";

std::string pathOf (const char* variable, const char* built)
{
    const char* given = std::getenv (variable);
    return given != nullptr && *given != 0 ? given : built;
}

//==============================================================================
/** What one thread had used by a moment: its name, processor seconds, context switches. */
struct ThreadSample
{
    std::string name;
    double seconds = 0.0;
    long switches = 0; // voluntary and involuntary
};

/** Processor time and context switches of the whole process, and of each live thread. */
struct ProcessSample
{
    double cpuSeconds = 0.0;
    long switches = 0;
    std::chrono::steady_clock::time_point when;
    std::map<int, ThreadSample> threads; // by tid

    static ProcessSample take (bool withThreads)
    {
        ProcessSample s;
        timespec ts {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
        s.cpuSeconds = (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        s.switches = usage.ru_nvcsw + usage.ru_nivcsw;
        s.when = std::chrono::steady_clock::now();
        if (withThreads)
            s.threads = threadTimes();
        return s;
    }

    static std::map<int, ThreadSample> threadTimes()
    {
        std::map<int, ThreadSample> result;
        const double tick = (double) sysconf (_SC_CLK_TCK);
        DIR* dir = opendir ("/proc/self/task");
        if (dir == nullptr)
            return result;
        while (const dirent* e = readdir (dir))
        {
            if (e->d_name[0] == '.')
                continue;
            const std::string base = std::string ("/proc/self/task/") + e->d_name;
            std::string name;
            std::getline (std::ifstream (base + "/comm"), name);
            std::string stat;
            std::getline (std::ifstream (base + "/stat"), stat);
            // Fields after the name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
            const auto close = stat.rfind (')');
            if (close == std::string::npos)
                continue;
            unsigned long utime = 0, stime = 0;
            if (std::sscanf (stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
                continue;
            // The scheduler's run time in nanoseconds, where the kernel keeps it: the clock ticks
            // of stat are 10 ms, too coarse for threads that run for microseconds.
            double seconds = (double) (utime + stime) / tick;
            unsigned long long runNs = 0;
            if (std::ifstream schedstat (base + "/schedstat"); schedstat >> runNs)
                seconds = (double) runNs * 1e-9;
            long switches = 0;
            std::ifstream status (base + "/status");
            for (std::string key; status >> key;)
            {
                long value = 0;
                if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")
                    if (status >> value)
                        switches += value;
            }
            result[std::atoi (e->d_name)] = { name, seconds, switches };
        }
        closedir (dir);
        return result;
    }
};

/** Processor time per thread name over the measured seconds of one benchmark, printed at the end. */
std::vector<std::string>& threadReport()
{
    static std::vector<std::string> lines;
    return lines;
}

/** Whether a thread is the bench's own: the main thread (the process's name) or its audio thread. */
bool isBenchThread (int tid, const std::string& name)
{
    return tid == (int) getpid() || name == kAudioThreadName;
}

/** Notes each thread's processor time and wake-ups per second between two samples, by name;
    answers the wake-ups per second of the threads that are not the bench's own. */
double noteThreads (const std::string& benchmark, const ProcessSample& before, const ProcessSample& after)
{
    const double wall = std::max (std::chrono::duration<double> (after.when - before.when).count(), 1e-9);
    std::map<std::string, std::pair<double, long>> byName; // processor seconds, switches
    long pluginSwitches = 0;
    for (const auto& [tid, entry] : after.threads)
    {
        const auto it = before.threads.find (tid);
        const bool known = it != before.threads.end();
        const long switches = entry.switches - (known ? it->second.switches : 0);
        auto& sums = byName[entry.name];
        sums.first += entry.seconds - (known ? it->second.seconds : 0.0);
        sums.second += switches;
        if (! isBenchThread (tid, entry.name))
            pluginSwitches += switches;
    }
    std::string text = benchmark + ":";
    for (const auto& [name, sums] : byName)
    {
        char cell[160];
        std::snprintf (cell, sizeof (cell), "  %s %.2f %% %.1f/s", name.c_str(), 100.0 * sums.first / wall, (double) sums.second / wall);
        text += cell;
    }
    threadReport().push_back (text);
    return (double) pluginSwitches / wall;
}

//==============================================================================
/** One format's library with its instances, loaded, given a state and resumed. */
class Rig
{
public:
    virtual ~Rig() = default;
    virtual bool load (std::string& error) = 0;

    /** One block of kBlockSize frames of silence through every instance, one after another
        (the bench's audio thread). */
    virtual void processBlock() = 0;

protected:
    /** Stereo silence in, two output channels. */
    std::vector<float> mSilence = std::vector<float> (kBlockSize, 0.0f);
    std::vector<float> mLeft = std::vector<float> (kBlockSize), mRight = std::vector<float> (kBlockSize);
    float* mInputs[2] = { mSilence.data(), mSilence.data() };
    float* mOutputs[2] = { mLeft.data(), mRight.data() };
};

//==============================================================================
namespace vst2
{
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return (VstIntPtr) kSampleRate;
        case audioMasterGetBlockSize: return kBlockSize;
        case audioMasterGetCurrentProcessLevel: return 1;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            if (ptr != nullptr)
                std::strncpy (static_cast<char*> (ptr), "kx_idle_bench", KXVST2::kVstMaxVendorStrLen - 1);
            return 1;
        default: return 0;
    }
}

class Vst2Rig final : public Rig
{
public:
    ~Vst2Rig() override
    {
        for (auto* effect : mEffects)
        {
            call (effect, effStopProcess);
            call (effect, effMainsChanged, 0, 0);
            call (effect, effClose);
        }
        if (mHandle != nullptr)
            dlclose (mHandle);
    }

    bool load (std::string& error) override
    {
        const std::string path = pathOf ("KX_IDLE_BENCH_VST2", KX_VST2_LIBRARY);
        mHandle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto main = mHandle != nullptr ? reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (mHandle, "VSTPluginMain")) : nullptr;
        if (main == nullptr)
        {
            error = "cannot load " + path;
            return false;
        }
        std::vector<char> state;
        for (int i = 0; i < kInstances; ++i)
        {
            AEffect* effect = main (hostCallback);
            if (effect == nullptr)
            {
                error = "VSTPluginMain made no effect";
                return false;
            }
            mEffects.push_back (effect);
            call (effect, effOpen);
            call (effect, effSetSampleRate, 0, 0, nullptr, (float) kSampleRate);
            call (effect, effSetBlockSize, 0, kBlockSize);
            // A session load: the first instance's state goes into every instance.
            if (state.empty())
            {
                void* data = nullptr;
                const VstIntPtr size = call (effect, effGetChunk, 0, 0, &data);
                if (size > 0 && data != nullptr)
                    state.assign (static_cast<char*> (data), static_cast<char*> (data) + size);
            }
            if (! state.empty())
                call (effect, effSetChunk, 0, (VstIntPtr) state.size(), state.data());
            call (effect, effMainsChanged, 0, 1);
            call (effect, effStartProcess);
        }
        return true;
    }

    void processBlock() override
    {
        for (auto* effect : mEffects)
            effect->processReplacing (effect, mInputs, mOutputs, kBlockSize);
    }

private:
    static VstIntPtr call (AEffect* effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void* mHandle = nullptr;
    std::vector<AEffect*> mEffects;
};
} // namespace vst2

//==============================================================================
namespace vst3
{
using namespace Steinberg;

bool sameIid (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

/** A host object of one interface. Never deleted: a plug-in may hold it longer than it should. */
template <typename Base>
class HostObject : public Base
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, Base::iid) || sameIid (iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Base*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override { return --mReferences; }

private:
    std::atomic<uint32> mReferences { 1 };
};

class HostContext final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* ours = "kx_idle_bench";
        for (int i = 0;; ++i)
        {
            name[i] = (Vst::TChar) ours[i];
            if (ours[i] == 0)
                break;
        }
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

class MemoryStream final : public HostObject<IBStream>
{
public:
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (size_t) std::clamp<int64> (numBytes, 0, (int64) (mData.size() - mPosition));
        std::memcpy (buffer, mData.data() + mPosition, n);
        mPosition += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto n = (size_t) std::max<int32> (numBytes, 0);
        if (mPosition + n > mData.size())
            mData.resize (mPosition + n);
        std::memcpy (mData.data() + mPosition, buffer, n);
        mPosition += n;
        if (numBytesWritten != nullptr)
            *numBytesWritten = (int32) n;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) mPosition : (int64) mData.size();
        mPosition = (size_t) std::clamp<int64> (base + pos, 0, (int64) mData.size());
        if (result != nullptr)
            *result = (int64) mPosition;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) mPosition;
        return kResultOk;
    }

    void rewind() { mPosition = 0; }

private:
    std::vector<char> mData;
    size_t mPosition = 0;
};

struct Instance
{
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
};

class Vst3Rig final : public Rig
{
public:
    ~Vst3Rig() override
    {
        for (auto& i : mInstances)
        {
            if (i.processor != nullptr)
            {
                i.processor->setProcessing (false);
                i.processor->release();
            }
            i.component->setActive (false);
            if (i.controller != nullptr)
                i.controller->release();
            i.component->terminate();
            i.component->release();
        }
        if (mFactory != nullptr)
            mFactory->release();
        if (mHandle != nullptr)
        {
            if (auto exitFn = reinterpret_cast<bool (*)()> (dlsym (mHandle, "ModuleExit")))
                exitFn();
            dlclose (mHandle);
        }
    }

    bool load (std::string& error) override
    {
        std::string bundle = pathOf ("KX_IDLE_BENCH_VST3", KX_VST3_BUNDLE);
        while (bundle.size() > 1 && bundle.back() == '/')
            bundle.pop_back();
        std::string name = bundle.substr (bundle.find_last_of ('/') + 1);
        name.resize (name.size() - 5); // ".vst3"
        const std::string path = bundle + "/Contents/x86_64-linux/" + name + ".so";
        mHandle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = mHandle != nullptr ? reinterpret_cast<bool (*) (void*)> (dlsym (mHandle, "ModuleEntry")) : nullptr;
        auto getFactory = mHandle != nullptr ? reinterpret_cast<IPluginFactory* (*) ()> (dlsym (mHandle, "GetPluginFactory")) : nullptr;
        if (entry == nullptr || getFactory == nullptr || ! entry (mHandle) || (mFactory = getFactory()) == nullptr)
        {
            error = "cannot load " + path;
            return false;
        }
        TUID classId {};
        bool found = false;
        for (int32 i = 0; i < mFactory->countClasses() && ! found; ++i)
        {
            PClassInfo info {};
            if (mFactory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (classId, info.cid, sizeof (TUID));
                found = true;
            }
        }
        if (! found)
        {
            error = "no audio effect class in " + path;
            return false;
        }

        MemoryStream state;
        for (int n = 0; n < kInstances; ++n)
        {
            Instance i;
            void* object = nullptr;
            mFactory->createInstance (classId, Vst::IComponent::iid, &object);
            i.component = static_cast<Vst::IComponent*> (object);
            if (i.component == nullptr)
            {
                error = "createInstance failed";
                return false;
            }
            mInstances.push_back (i);
            auto& made = mInstances.back();
            made.component->initialize (&mContext);
            made.component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&made.processor));
            made.component->queryInterface (Vst::IEditController::iid, reinterpret_cast<void**> (&made.controller));
            if (made.processor == nullptr || made.controller == nullptr)
            {
                error = "the instance is not a single-component effect";
                return false;
            }
            made.controller->setComponentHandler (&mHandler);

            // A session load: the first instance's state goes into every instance.
            if (n == 0)
                made.component->getState (&state);
            state.rewind();
            made.component->setState (&state);
            state.rewind();
            made.controller->setComponentState (&state);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, kBlockSize, kSampleRate };
            made.processor->setupProcessing (setup);
            made.component->setActive (true);
            made.processor->setProcessing (true);
        }
        return true;
    }

    void processBlock() override
    {
        Vst::AudioBusBuffers input {};
        input.numChannels = 2;
        input.channelBuffers32 = mInputs;
        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = mOutputs;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        for (auto& i : mInstances)
            i.processor->process (data);
    }

private:
    void* mHandle = nullptr;
    IPluginFactory* mFactory = nullptr;
    HostContext mContext;
    ComponentHandler mHandler;
    std::vector<Instance> mInstances;
};
} // namespace vst3

//==============================================================================
/** What one second after another of a phase cost: the time column, the counters and the
    threads' share, from first to the end. */
double measureSeconds (benchmark::State& state, const std::string& label, const std::function<void (std::chrono::seconds)>& wait,
                       int instances = 0)
{
    const auto first = ProcessSample::take (true);
    for (auto _ : state)
    {
        const auto before = ProcessSample::take (false);
        wait (kIdleStep);
        const auto after = ProcessSample::take (false);
        const double wall = std::chrono::duration<double> (after.when - before.when).count();
        // The time column: processor seconds per second of idle.
        state.SetIterationTime ((after.cpuSeconds - before.cpuSeconds) / wall);
    }
    const auto last = ProcessSample::take (true);
    const double wall = std::chrono::duration<double> (last.when - first.when).count();
    state.counters["cpu_pct"] = 100.0 * (last.cpuSeconds - first.cpuSeconds) / wall;
    state.counters["wakeups"] = (double) (last.switches - first.switches) / wall;
    const double pluginWakeups = noteThreads (label, first, last);
    if (instances > 0)
        state.counters["plugin_wakeups"] = pluginWakeups / instances;
    return state.counters["cpu_pct"];
}

template <typename RigType>
void idleInstances (benchmark::State& state, bool fromResume, const std::string& label)
{
    auto rig = std::make_unique<RigType>();
    std::string error;
    if (! rig->load (error))
    {
        state.SkipWithError (error.c_str());
        return;
    }
    if (! fromResume)
        std::this_thread::sleep_for (kSettle);
    measureSeconds (state, label, [] (std::chrono::seconds step) { std::this_thread::sleep_for (step); });
}

/** The 8 instances with a thread of the bench's calling process on silence at the real-time
    rate, nothing changing: measured after a second of settling. */
template <typename RigType>
void playingInstances (benchmark::State& state, const std::string& label)
{
    auto rig = std::make_unique<RigType>();
    std::string error;
    if (! rig->load (error))
    {
        state.SkipWithError (error.c_str());
        return;
    }
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        pthread_setname_np (pthread_self(), kAudioThreadName);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (kBlockSize / kSampleRate));
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            rig->processBlock();
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now; // a late block is not made up for, as a sound card drops it
            std::this_thread::sleep_until (next);
        }
    });
    std::this_thread::sleep_for (kSettle);
    measureSeconds (state, label, [] (std::chrono::seconds step) { std::this_thread::sleep_for (step); }, kInstances);
    stop = true;
    audio.join();
}

//==============================================================================
/** The host's loop alone, in % of a core, once Editor/none/host_loop ran; below 0 before. */
double hostLoopPct = -1.0;

/** One instance with its editor open in the test host's window, nothing moving: shown, or with
    the host's window hidden. The process is the host's too: its loop's cost is counted. */
/** The test host's loop on this thread, set up once; false without an X display. */
bool hostLoopReady (benchmark::State& state)
{
    using namespace KXTestHost;
    XHost* x = XHost::get();
    if (x == nullptr)
    {
        state.SkipWithError ("no X display (run under xvfb-run)");
        return false;
    }
    static const bool ready = [x] {
        markUiThread();
        setStepLines (false);
        RunLoop::instance().setMode (RunLoop::Mode::Readable);
        RunLoop::instance().addHostDescriptor (x->descriptor(), [x] { x->processEvents(); });
        return true;
    }();
    return ready;
}

void editorPhase (benchmark::State& state, const std::string& format, bool hidden, const std::string& label)
{
    using namespace KXTestHost;
    if (! hostLoopReady (state))
        return;

    HostOptions options;
    options.idleHz = 50;
    options.sampleRate = kSampleRate;
    options.blockSize = kBlockSize;
    const std::string path = format == "vst3" ? pathOf ("KX_IDLE_BENCH_VST3", KX_VST3_BUNDLE) : pathOf ("KX_IDLE_BENCH_VST2", KX_VST2_LIBRARY);
    auto library = PluginLibrary::load (format, path, options);
    auto instance = library != nullptr ? library->createInstance() : nullptr;
    if (instance == nullptr)
    {
        state.SkipWithError (("cannot load " + path).c_str());
        return;
    }
    const int editor = instance->openEditor();
    auto& loop = RunLoop::instance();
    loop.runFor (kSettle);
    if (hidden)
    {
        if (auto* window = instance->editorWindow (editor))
            window->hide();
        loop.runFor (kSettle);
    }
    const double cpu = measureSeconds (state, label, [&loop] (std::chrono::seconds step) { loop.runFor (step); });
    if (hostLoopPct >= 0.0)
        state.counters["plugin_pct"] = cpu - hostLoopPct;
    instance->closeEditor (editor);
    loop.runFor (std::chrono::milliseconds (200));
    instance->close();
    instance.reset();
    library->unload();
}

/** The same loop with no plug-in, and a 50 Hz timer of the host's that does nothing (a VST2
    host's effEditIdle timer): what the host costs by itself, to take from the editor's figures. */
void hostLoopAlone (benchmark::State& state, const std::string& label)
{
    if (! hostLoopReady (state))
        return;
    auto& loop = KXTestHost::RunLoop::instance();
    const int timer = loop.addHostTimer (std::chrono::milliseconds (20), [] {});
    loop.runFor (kSettle);
    hostLoopPct = measureSeconds (state, label, [&loop] (std::chrono::seconds step) { loop.runFor (step); });
    loop.removeHostTimer (timer);
}

} // namespace

int main (int argc, char** argv)
{
    const auto add = [] (const char* name, void (*run) (benchmark::State&, bool, const std::string&), bool fromResume, int seconds) {
        benchmark::RegisterBenchmark (name, run, fromResume, std::string (name))->UseManualTime()->Iterations (seconds)->Unit (benchmark::kMicrosecond);
    };
    add ("Idle8/vst3", idleInstances<vst3::Vst3Rig>, false, 5);
    add ("Idle8/vst2", idleInstances<vst2::Vst2Rig>, false, 5);
    add ("Idle8/vst3/first_seconds", idleInstances<vst3::Vst3Rig>, true, 3);
    add ("Idle8/vst2/first_seconds", idleInstances<vst2::Vst2Rig>, true, 3);
    const auto addPlaying = [] (const char* name, void (*run) (benchmark::State&, const std::string&)) {
        benchmark::RegisterBenchmark (name, run, std::string (name))->UseManualTime()->Iterations (5)->Unit (benchmark::kMicrosecond);
    };
    addPlaying ("Play8/vst3", playingInstances<vst3::Vst3Rig>);
    addPlaying ("Play8/vst2", playingInstances<vst2::Vst2Rig>);
    const auto addEditor = [] (const char* name, const char* format, bool hidden) {
        benchmark::RegisterBenchmark (name, editorPhase, std::string (format), hidden, std::string (name))
            ->UseManualTime()
            ->Iterations (5)
            ->Unit (benchmark::kMicrosecond);
    };
    // The host's loop first: the editor phases take it from their figures.
    benchmark::RegisterBenchmark ("Editor/none/host_loop", hostLoopAlone, std::string ("Editor/none/host_loop"))
        ->UseManualTime()
        ->Iterations (5)
        ->Unit (benchmark::kMicrosecond);
    addEditor ("Editor/vst3/shown", "vst3", false);
    addEditor ("Editor/vst3/hidden", "vst3", true);
    addEditor ("Editor/vst2/shown", "vst2", false);
    addEditor ("Editor/vst2/hidden", "vst2", true);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf ("\nprocessor time per thread over the measured seconds (%% of one core):\n");
    for (const auto& text : threadReport())
        std::printf ("%s\n", text.c_str());
    return 0;
}
