/*
 * Answers tempo queries from an atomic, so a test may change it from another thread.
 */
#include "tests/platform/aax/harness/AAXHarnessTransport.h"

namespace KXTest
{
AAX_Result AAXHarnessTransport::GetCurrentTempo (double* tempo) const
{
    if (tempo == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *tempo = mTempo.load();
    return AAX_SUCCESS;
}
} // namespace KXTest
