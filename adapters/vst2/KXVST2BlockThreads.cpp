#include "adapters/vst2/KXVST2BlockThreads.h"

#include "platform/KXThreadId.h"

void KXVST2BlockThreads::noteBlockThread() noexcept
{
    const int32_t thread = KX::currentKernelThreadId();
    for (const auto& slot : mThreads)
        if (slot.load (std::memory_order_relaxed) == thread)
            return;
    // The oldest of the threads noted gives way: a host that moved its processing elsewhere
    // leaves its old threads behind.
    mThreads[mNext.fetch_add (1, std::memory_order_relaxed) % kSlots].store (thread, std::memory_order_release);
}

bool KXVST2BlockThreads::isAudioThread() const noexcept
{
    const int32_t thread = KX::currentKernelThreadId();
    for (const auto& slot : mThreads)
        if (slot.load (std::memory_order_acquire) == thread)
            return true;
    return false;
}
