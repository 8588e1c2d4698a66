#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

struct _XDisplay;

namespace KXTestHost
{
/** Counts the core requests every client of the display makes, by opcode, seen through the
    RECORD extension on two connections of its own: what a plug-in asks of the X server (the
    pictures its windows put, PutImage, as JUCE paints without shared memory; the pointer and
    keyboard state it polls), counted from outside it. A thread reads the recorded requests
    while the counter lives. */
class XRequestCounter
{
public:
    XRequestCounter();
    ~XRequestCounter();

    XRequestCounter (const XRequestCounter&) = delete;
    XRequestCounter& operator= (const XRequestCounter&) = delete;

    /** False when the display or its RECORD extension is missing (nothing is counted). */
    bool ready() const { return mContext != 0; }

    /** Requests with this opcode recorded so far. The server hands them over as it gets to it:
        read a count after the host's loop ran a little longer than what is counted. */
    int64_t count (int opcode) const;

    /** Paints: PutImage requests. */
    int64_t paints() const;

    /** Polls of the input state: QueryPointer and QueryKeymap requests. */
    int64_t inputPolls() const;

private:
    void read();

    _XDisplay* mControl = nullptr;
    _XDisplay* mData = nullptr;
    unsigned long mContext = 0;
    std::array<std::atomic<int64_t>, 128> mCounts {};
    std::atomic<bool> mStop { false };
    std::thread mReader;
};
} // namespace KXTestHost
