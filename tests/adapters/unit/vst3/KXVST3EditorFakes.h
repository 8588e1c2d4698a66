#pragma once

#include "support/Eventually.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>

namespace KXVst3Test
{
/** A host window frame with the host's UI thread: runs the calls it is given there, calls the
    registered descriptor handlers there when their descriptors are readable (the host's Linux
    run loop, offered when withRunLoop), records resizeView, and owns an X11 window to embed
    into. */
class FakeEditorHost : public FObject, public IPlugFrame, public Linux::IRunLoop
{
public:
    explicit FakeEditorHost (bool withRunLoop) : mWithRunLoop (withRunLoop), mThread ([this] { serve(); })
    {
        call ([this] {
            mDisplay = XOpenDisplay (nullptr);
            if (mDisplay != nullptr)
            {
                mWindow = XCreateSimpleWindow (mDisplay, DefaultRootWindow (mDisplay), 0, 0, 800, 600, 0, 0, 0);
                XMapWindow (mDisplay, mWindow);
                XSync (mDisplay, False);
            }
        });
    }

    ~FakeEditorHost() override
    {
        call ([this] {
            if (mDisplay != nullptr)
            {
                XDestroyWindow (mDisplay, mWindow);
                XCloseDisplay (mDisplay);
            }
        });
        mStop = true;
        mThread.join();
    }

    /** Runs fn on the UI thread; false when it did not return in time. */
    bool call (std::function<void()> fn, std::chrono::milliseconds limit = std::chrono::seconds (10))
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        {
            std::lock_guard<std::mutex> lock (mLock);
            mCalls.push_back ([fn = std::move (fn), done] { fn(); done->set_value(); });
        }
        return finished.wait_for (limit) == std::future_status::ready;
    }

    void* parentWindow() const { return reinterpret_cast<void*> (mWindow); }

    /** Number of X child windows of the host's window. */
    int childWindowCount()
    {
        int count = 0;
        call ([&] {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree (mDisplay, mWindow, &root, &parent, &children, &n) != 0)
                count = static_cast<int> (n);
            if (children != nullptr)
                XFree (children);
        });
        return count;
    }

    std::thread::id uiThread() const { return mThread.get_id(); }

    std::vector<std::pair<int, int>> resizes()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mResizes;
    }

    /** What getSize answered at each resizeView, before the host's onSize. */
    std::vector<std::pair<int, int>> sizesDuringResize()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mSizesDuringResize;
    }

    /** Whether every resizeView came on the host's UI thread. */
    bool resizesOnUIThreadOnly()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return std::all_of (mResizeThreads.begin(), mResizeThreads.end(), [this] (auto id) { return id == mThread.get_id(); });
    }

    size_t handlerCount() { return mHandlers.count(); }
    size_t timerCount() { return mHandlers.timerCount(); }
    RunLoopHandlers& runLoop() { return mHandlers; }

    //==============================================================================
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        // What the view answers while the host decides (hosts skip a resize that getSize
        // already answers).
        ViewRect current;
        view->getSize (&current);
        {
            std::lock_guard<std::mutex> lock (mLock);
            mResizes.emplace_back (newSize->getWidth(), newSize->getHeight());
            mSizesDuringResize.emplace_back (current.getWidth(), current.getHeight());
            mResizeThreads.push_back (std::this_thread::get_id());
        }
        view->onSize (newSize);
        return kResultOk;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        return mHandlers.add (handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override { return mHandlers.remove (handler); }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override { return mHandlers.addTimer (handler, ms); }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override { return mHandlers.removeTimer (handler); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, IPlugFrame::iid, IPlugFrame)
        if (mWithRunLoop)
            QUERY_INTERFACE (iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
        return FObject::queryInterface (iid, obj);
    }
    REFCOUNT_METHODS (FObject)

private:
    void serve()
    {
        while (! mStop)
        {
            std::deque<std::function<void()>> calls;
            {
                std::lock_guard<std::mutex> lock (mLock);
                calls.swap (mCalls);
            }
            for (auto& fn : calls)
                fn();
            mHandlers.serveOnce (2);
        }
    }

    const bool mWithRunLoop;
    std::mutex mLock;
    std::deque<std::function<void()>> mCalls;
    RunLoopHandlers mHandlers;
    std::vector<std::pair<int, int>> mResizes;
    std::vector<std::pair<int, int>> mSizesDuringResize;
    std::vector<std::thread::id> mResizeThreads;
    std::atomic<bool> mStop { false };
    Display* mDisplay = nullptr;
    ::Window mWindow = 0;
    std::thread mThread;
};

using KXTest::eventually;
} // namespace KXVst3Test
