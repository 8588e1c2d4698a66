#pragma once

#include "platform/aax/AAX_ACF.h"

#include <mutex>
#include <string>
#include <vector>

namespace KXTest
{
/** The host's services handed to ACFStartup: keeps the failed checks the library reports. */
class AAXHarnessHostServices : public AAX_IHostServices
{
public:
    void HandleAssertionFailure (const char* condition, const char* file, int32_t line) override;

    /** The reported conditions, in order. */
    std::vector<std::string> assertions() const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mAssertions;
};
} // namespace KXTest
