#pragma once

#include <utility>

/**
    What the calling thread is doing inside the VST3 effect, for the effect's own source files:
    a process call, the parameter side storing the host's values, or a call of the host's
    component handler with news. Each is set for the length of a scope.
*/
namespace KXShellVST3CallThreads
{
// Set for the length of a process call: what the instance changes there is checked later, by
// the timer, since the audio thread posts nothing.
inline thread_local bool tInsideProcess = false;

// Set while host values are stored off the process call: what they change is the host's doing.
inline thread_local bool tStoringHostValues = false;

// Set while this thread calls a host's component handler with news: a host call that comes back
// from inside it (the host reading values back under its own lock) delivers nothing.
inline thread_local bool tDeliveringNews = false;

struct DeliveringNews
{
    DeliveringNews() noexcept : mOuter (std::exchange (tDeliveringNews, true)) {}
    ~DeliveringNews() { tDeliveringNews = mOuter; }
    DeliveringNews (const DeliveringNews&) = delete;
    DeliveringNews& operator= (const DeliveringNews&) = delete;

private:
    bool mOuter;
};

struct StoringHostValues
{
    StoringHostValues() noexcept { tStoringHostValues = true; }
    ~StoringHostValues() { tStoringHostValues = false; }
    StoringHostValues (const StoringHostValues&) = delete;
    StoringHostValues& operator= (const StoringHostValues&) = delete;
};

struct InsideProcess
{
    InsideProcess() noexcept { tInsideProcess = true; }
    ~InsideProcess() { tInsideProcess = false; }
    InsideProcess (const InsideProcess&) = delete;
    InsideProcess& operator= (const InsideProcess&) = delete;
};
} // namespace KXShellVST3CallThreads
