/*
 * Connects the host's render and instance-initialisation callbacks to the plug-in instance that
 * owns each context record. Both callbacks look the instance up through getAAXContextPlugIn and
 * hand it the whole record, so no state is kept here between calls.
 */
#include "adapters/aax/KXAAXAlgorithm.h"

#include "core/model/IQRAPlugIn.h"

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
 #define KX_AAX_HAS_MXCSR 1
#endif

namespace
{
/** Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of the SSE control word. */
constexpr unsigned int kFlushDenormals = 0x8040;

/** Sets flush-to-zero and denormals-are-zero for its scope and puts the caller's control word
    back at the end. */
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() noexcept
    {
#if KX_AAX_HAS_MXCSR
        mSaved = _mm_getcsr();
        // The two bits are ORed in, so the caller's rounding mode and exception masks stay in
        // force inside the scope.
        _mm_setcsr (mSaved | kFlushDenormals);
#endif
    }

    ~ScopedDenormalFlush()
    {
#if KX_AAX_HAS_MXCSR
        _mm_setcsr (mSaved);
#endif
    }

    ScopedDenormalFlush (const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator= (const ScopedDenormalFlush&) = delete;

private:
    unsigned int mSaved = 0;
};
} // namespace

IQRAPlugIn* getAAXContextPlugIn (const void* contextRecord) noexcept
{
    if (contextRecord == nullptr)
        return nullptr;
    // The record must have at least kAAXFieldPlugIn + 1 slots. The slot holds the address of the
    // field's private data, and that data holds the instance pointer, hence two reads with a null
    // check between them.
    const auto* slot = static_cast<IQRAPlugIn* const*> (static_cast<void* const*> (contextRecord)[kAAXFieldPlugIn]);
    return slot != nullptr ? *slot : nullptr;
}

void algorithmProcess (void* const* begin, void* const* end)
{
    if (begin == nullptr || end == nullptr)
        return;

    // One scope covers the whole batch, so the control word is changed and restored once per call,
    // not once per record.
    const ScopedDenormalFlush flush;
    for (auto* it = begin; it != end; ++it)
    {
        void* record = *it;
        if (IQRAPlugIn* plugIn = getAAXContextPlugIn (record))
            plugIn->processContext (record);
    }
}

int32_t algorithmInstanceInit (const void* contextRecord, int32_t action)
{
    if (action != AAX_InitAction_Adding && action != AAX_InitAction_Resetting)
        return AAX_SUCCESS;

    if (IQRAPlugIn* plugIn = getAAXContextPlugIn (contextRecord))
        plugIn->hostNotification (const_cast<void*> (contextRecord));
    return AAX_SUCCESS;
}
