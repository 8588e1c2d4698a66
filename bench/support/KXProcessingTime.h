/*
  ==============================================================================

    KXProcessingTime: the time a benchmark spends processing audio, on the wall
    clock and as the processor time of the calling thread, turned into real-time
    factors.

    On a busy machine the wall clock also counts the time the thread waited for
    a core; the thread's processor time does not, so its factor stays steadier
    while other work runs. Both are reported.

  ==============================================================================
*/

#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

struct KXProcessingTime
{
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;

    /** Runs process() and adds the time it took. */
    template <typename Process>
    void measure (Process&& process)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        process();
        cpuSeconds += threadSeconds() - cpuStart;
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    }

    /** x_realtime (wall clock) and x_realtime_cpu (thread time): seconds of audio processed per
        second of processing, for audioSeconds of audio in each iteration. */
    void setCounters (benchmark::State& state, double audioSeconds) const
    {
        const double audio = (double) state.iterations() * audioSeconds;
        state.counters["x_realtime"] = wallSeconds > 0.0 ? audio / wallSeconds : 0.0;
        state.counters["x_realtime_cpu"] = cpuSeconds > 0.0 ? audio / cpuSeconds : 0.0;
    }

    static double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }
};
