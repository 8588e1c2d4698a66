#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct _XDisplay;

namespace KXTestHost
{
/** Counts the pictures any client of the display puts into windows (core PutImage requests, as
    JUCE's windows paint without shared memory), seen through the RECORD extension on two
    connections of its own: what a plug-in paints, counted from outside it. A thread reads the
    recorded requests while the counter lives. */
class PaintCounter
{
public:
    PaintCounter();
    ~PaintCounter();

    PaintCounter (const PaintCounter&) = delete;
    PaintCounter& operator= (const PaintCounter&) = delete;

    /** False when the display or its RECORD extension is missing (nothing is counted). */
    bool ready() const { return mContext != 0; }

    /** PutImage requests recorded so far. The server hands them over as it gets to it: read the
        count after the host's loop ran a little longer than what is counted. */
    int64_t count() const { return mCount.load(); }

private:
    void read();

    _XDisplay* mControl = nullptr;
    _XDisplay* mData = nullptr;
    unsigned long mContext = 0;
    std::atomic<int64_t> mCount { 0 };
    std::atomic<bool> mStop { false };
    std::thread mReader;
};
} // namespace KXTestHost
