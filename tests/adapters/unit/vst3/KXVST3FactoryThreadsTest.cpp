// The module factory as hosts ask for it from several threads: one live factory shared, never
// one whose last reference is going.
#include "adapters/vst3/KXVST3Factory.h"
#include "platform/vst3/CPluginFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace KX;

namespace
{
/** Runs fn on count threads that start together; answers what each returned. */
template <typename Fn>
std::vector<Steinberg::IPluginFactory*> askAtOnce (int count, Fn fn)
{
    std::atomic<int> ready { 0 };
    std::vector<Steinberg::IPluginFactory*> answers (size_t (count), nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back ([&, t] {
            ++ready;
            while (ready.load() < count)
                std::this_thread::yield();
            answers[size_t (t)] = fn (t);
        });
    for (auto& thread : threads)
        thread.join();
    return answers;
}
} // namespace

// A host's scanner and its project loader may ask for the factory on two threads at once, and
// one may give its factory back while another asks.
TEST (KXVST3FactoryThreads, HostThreadsAskingAtOnceShareOneLiveFactory)
{
    for (int round = 0; round < 50; ++round)
    {
        ASSERT_EQ (Steinberg::gPluginFactory, nullptr) << "a test kept a reference";
        const auto answers = askAtOnce (4, [] (int) { return getVST3PluginFactory(); });
        for (auto* answer : answers)
            EXPECT_EQ (answer, answers[0]) << "round " << round;
        for (auto* answer : answers)
            if (answer != nullptr)
                answer->release();
    }

    // The last reference goes on one thread while another asks: the asker gets a factory that
    // lives (the dying one or a new one), never the one being deleted.
    for (int round = 0; round < 50; ++round)
    {
        Steinberg::IPluginFactory* held = getVST3PluginFactory();
        ASSERT_NE (held, nullptr);
        const auto answers = askAtOnce (2, [&] (int t) -> Steinberg::IPluginFactory* {
            if (t == 0)
            {
                held->release();
                return nullptr;
            }
            return getVST3PluginFactory();
        });
        ASSERT_NE (answers[1], nullptr);
        EXPECT_EQ (answers[1]->countClasses(), 2) << "round " << round;
        answers[1]->release();
    }
    EXPECT_EQ (Steinberg::gPluginFactory, nullptr);
}
