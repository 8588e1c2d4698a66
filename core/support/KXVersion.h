#pragma once

#include <cstdint>
#include <string>

/** The framework's version text, "4.0.69.233", as the plug-in type and the about panel show it. */
std::string getFrameworkVersionString();

/** The framework's build number: the last component of the version text (233). */
uint32_t getFrameworkBuildNumber();
