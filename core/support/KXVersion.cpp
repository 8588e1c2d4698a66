/*
 * The getters answer from two separate constants, which have to be changed together.
 */
#include "core/support/KXVersion.h"

namespace
{
constexpr const char* kFrameworkVersion = "4.0.69.233";
constexpr uint32_t kFrameworkBuild = 233;
} // namespace

std::string getFrameworkVersionString()
{
    return kFrameworkVersion;
}

uint32_t getFrameworkBuildNumber()
{
    return kFrameworkBuild;
}
