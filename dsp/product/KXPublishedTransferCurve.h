/*
  ==============================================================================

    KXPublishedTransferCurve: a transfer curve written on one thread and read on
    others without a lock and without ever seeing half of an update.

  ==============================================================================
*/

#pragma once

#include "dsp/product/KXTransferCurve.h"

#include <atomic>
#include <cstdint>

/**
    Holds one KXTransferCurve behind a sequence counter.

    The coefficient build (on whichever thread flushes parameter changes) publishes
    a new curve while an editor or host thread may be drawing the old one. The
    reader never blocks the writer: it copies the fields and tries again when an
    update overlapped its copy, so it always gets one whole curve. Writers exclude
    each other by making the counter odd, so concurrent publishes are serialised
    too. Never allocates; every field is an atomic word, so there is no data race
    for a sanitizer to find.
*/
class KXPublishedTransferCurve
{
public:
    /** Starts with a zero-filled (disabled) curve. */
    KXPublishedTransferCurve() noexcept;

    /** Replaces the curve. */
    void publish (const KXTransferCurve& curve) noexcept;

    /** A consistent copy of the curve last published. */
    KXTransferCurve read() const noexcept;

private:
    static constexpr int kNumWords = 8;

    std::atomic<uint32_t> mSequence { 0 };
    std::atomic<uint64_t> mWords[kNumWords];
};
