/*
 * Collects failed checks under a mutex and hands out copies; a null condition is kept as an empty
 * string, so it still counts.
 */
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"

namespace KXTest
{
void AAXHarnessHostServices::HandleAssertionFailure (const char* condition, const char*, int32_t)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mAssertions.emplace_back (condition != nullptr ? condition : "");
}

std::vector<std::string> AAXHarnessHostServices::assertions() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mAssertions;
}
} // namespace KXTest
