#pragma once

#include "core/model/QRAParameterHandler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IQRAPlugIn;
class IQRAPlugInEnvironment;

namespace KX
{
/**
    A listener that hands every change of one instance's values to a function of the adapter's,
    on the thread that made the change (the audio thread included): the function must not lock
    or allocate there. Registered with the instance's environment from construction to
    destruction; the destructor waits for calls on other threads, so the owner must not hold a
    lock those calls take while it deletes the watcher.
*/
class KXInstanceChangeWatcher : public QRAParameterHandler
{
public:
    using Callback = std::function<void (int32_t count, const uint32_t* indices, const double* values)>;

    KXInstanceChangeWatcher (IQRAPlugIn& plugIn, Callback callback);
    ~KXInstanceChangeWatcher() override;

    void parameterChanged (uint32_t index, double value, bool flag) override;
    void parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag) override;

private:
    Callback mCallback;
    // Where it is registered: kept, since the instance may be gone by the time the watcher is.
    IQRAPlugInEnvironment* mEnvironment;
};
/**
    What a host believes each parameter's value to be, kept beside the instance so that an
    adapter can tell the host exactly the values the plug-in changed by itself (a preset, the
    factory default, undo and redo, A/B, the blend, a MIDI-mapped controller): whatever differs
    between this picture and the instance is news to the host.

    An adapter notes every value the host set (automation, setParameter, a state it reads back)
    and every value it told the host (an edit it sent), before the instance stores it where it
    can. Values are compared as the instance's plain values, so a stepped parameter that snapped
    a host's in-between value is no change.

    Threads: note from any thread, the audio thread included (a relaxed atomic store, no lock,
    no allocation); noteAll and takeChanges on threads that may lock (they serialise
    themselves); watch and stopWatching while no other thread notes, takes or watches.
*/
class KXHostParameterMirror
{
public:
    struct Change
    {
        int32_t index;
        double normalized;
    };

    /** Room for plugIn's parameters, each believed to hold its current value; from then on
        onChange hears every change of plugIn's values (KXInstanceChangeWatcher), until
        stopWatching or the next watch. */
    void watch (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange);

    /** No more calls of the last watch's onChange once this returns: call it before the
        instance goes, and without holding a lock that onChange takes. */
    void stopWatching();

    /** Any thread, lock-free: the host believes index holds normalized. */
    void note (int32_t index, double normalized) noexcept;

    /** Any thread, lock-free: whether the host believes index holds plain (an instance value),
        compared as takeChanges compares. */
    bool believes (IQRAPlugIn& plugIn, int32_t index, double plain) const noexcept;

    /** The host believes every parameter holds the instance's current value (it read them
        all again). */
    void noteAll (IQRAPlugIn& plugIn);

    /** Every parameter whose instance value differs from the host's picture, in index order,
        with the instance's value normalised; the picture takes those values. A parameter whose
        host value was handed over and not stored yet, or that holds the host's latest value
        handed over, is none of them. */
    std::vector<Change> takeChanges (IQRAPlugIn& plugIn);

    /** As takeChanges, among the parameters that considered answers true for (asked once for
        each parameter, in index order); the others keep their picture. */
    std::vector<Change> takeChanges (IQRAPlugIn& plugIn, const std::function<bool (int32_t index)>& considered);

    int32_t size() const noexcept { return mCount; }

    /** The instance the last watch named; null after stopWatching. */
    IQRAPlugIn* getWatched() const noexcept { return mWatched; }

private:
    std::unique_ptr<std::atomic<double>[]> mValues;
    int32_t mCount = 0;
    std::mutex mTakeLock;
    std::unique_ptr<KXInstanceChangeWatcher> mWatcher;
    IQRAPlugIn* mWatched = nullptr;
};

} // namespace KX
