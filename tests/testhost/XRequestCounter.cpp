/*
 * Counts X requests by opcode through the RECORD extension. The constructor creates a record
 * context on the control connection and enables it on the data connection; a reader thread then
 * processes what arrives, and a callback raises atomic counters that other threads may read at any
 * time. A setup that fails leaves the context at 0 and the counts at 0.
 */
#include "XRequestCounter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <poll.h>

namespace KXTestHost
{
XRequestCounter::XRequestCounter()
{
    mControl = XOpenDisplay (nullptr);
    mData = XOpenDisplay (nullptr);
    int major = 0, minor = 0;
    if (mControl == nullptr || mData == nullptr || ! XRecordQueryVersion (mControl, &major, &minor))
        return;
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr)
        return;
    // Core requests have opcodes 1 to 127; those from 128 up belong to extensions.
    range->core_requests.first = 1;
    range->core_requests.last = 127;
    XRecordClientSpec clients = XRecordAllClients;
    mContext = XRecordCreateContext (mControl, 0, &clients, 1, &range, 1);
    XFree (range);
    if (mContext == 0)
        return;
    // The data connection must see the context before it is enabled there.
    XSync (mControl, False);
    const auto recorded = [] (XPointer closure, XRecordInterceptData* data) {
        auto* self = reinterpret_cast<XRequestCounter*> (closure);
        // A request's first byte is its major opcode. The limit keeps the index inside the array,
        // and data of other categories is only freed.
        if (data->category == XRecordFromClient && data->data_len > 0 && data->data != nullptr && data->data[0] < 128)
            ++self->mCounts[data->data[0]];
        XRecordFreeData (data);
    };
    if (! XRecordEnableContextAsync (mData, mContext, recorded, reinterpret_cast<XPointer> (this)))
    {
        XRecordFreeContext (mControl, mContext);
        mContext = 0;
        return;
    }
    mReader = std::thread ([this] { read(); });
}

XRequestCounter::~XRequestCounter()
{
    if (mContext != 0)
    {
        // Goes through the control connection, since the reader thread is still using the data
        // connection until it is joined.
        XRecordDisableContext (mControl, mContext);
        XSync (mControl, False);
    }
    mStop = true;
    if (mReader.joinable())
        mReader.join();
    if (mContext != 0)
        XRecordFreeContext (mControl, mContext);
    if (mData != nullptr)
        XCloseDisplay (mData);
    if (mControl != nullptr)
        XCloseDisplay (mControl);
}

int64_t XRequestCounter::count (int opcode) const
{
    return opcode >= 0 && opcode < (int) mCounts.size() ? mCounts[(size_t) opcode].load() : 0;
}

int64_t XRequestCounter::paints() const
{
    return count (X_PutImage);
}

int64_t XRequestCounter::inputPolls() const
{
    return count (X_QueryPointer) + count (X_QueryKeymap);
}

void XRequestCounter::read()
{
    while (! mStop.load())
    {
        // The 20 ms limit lets the loop notice mStop when no requests arrive.
        pollfd p { ConnectionNumber (mData), POLLIN, 0 };
        ::poll (&p, 1, 20);
        XRecordProcessReplies (mData);
    }
}
} // namespace KXTestHost
