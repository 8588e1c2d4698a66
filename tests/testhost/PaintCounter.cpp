/*
 * Asks the X server to record PutImage requests and counts them on a reader thread. The control
 * connection creates, disables and frees the recording context, while the data connection delivers
 * the recorded requests. Once the reader starts, it alone uses the data connection until the
 * destructor has joined it.
 */
#include "PaintCounter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <poll.h>

namespace KXTestHost
{
PaintCounter::PaintCounter()
{
    mControl = XOpenDisplay (nullptr);
    mData = XOpenDisplay (nullptr);
    int major = 0, minor = 0;
    if (mControl == nullptr || mData == nullptr || ! XRecordQueryVersion (mControl, &major, &minor))
        return;
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr)
        return;
    // First and last are the same request code, so the server sends no other core requests.
    range->core_requests.first = X_PutImage;
    range->core_requests.last = X_PutImage;
    XRecordClientSpec clients = XRecordAllClients;
    mContext = XRecordCreateContext (mControl, 0, &clients, 1, &range, 1);
    XFree (range);
    if (mContext == 0)
        return;
    // The data connection must see the context before it is enabled there.
    XSync (mControl, False);
    const auto recorded = [] (XPointer closure, XRecordInterceptData* data) {
        auto* self = reinterpret_cast<PaintCounter*> (closure);
        if (data->category == XRecordFromClient && data->data_len > 0 && data->data != nullptr && data->data[0] == X_PutImage)
            ++self->mCount;
        // Each intercept is freed here whether counted or not, since the callback owns the data it
        // is given.
        XRecordFreeData (data);
    };
    if (! XRecordEnableContextAsync (mData, mContext, recorded, reinterpret_cast<XPointer> (this)))
    {
        // A zero context makes ready() false and tells the destructor there is nothing to disable
        // or free.
        XRecordFreeContext (mControl, mContext);
        mContext = 0;
        return;
    }
    mReader = std::thread ([this] { read(); });
}

PaintCounter::~PaintCounter()
{
    if (mContext != 0)
    {
        XRecordDisableContext (mControl, mContext);
        XSync (mControl, False);
    }
    // The reader must end before its display is closed below.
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

void PaintCounter::read()
{
    while (! mStop.load())
    {
        // The 20 ms timeout lets the loop notice mStop even when no recorded data arrives.
        pollfd p { ConnectionNumber (mData), POLLIN, 0 };
        ::poll (&p, 1, 20);
        XRecordProcessReplies (mData);
    }
}
} // namespace KXTestHost
