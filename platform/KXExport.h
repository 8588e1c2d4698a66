#pragma once

/** Marks a function that a host looks up by name. Everything else in a deliverable is hidden,
    and the linker's export map keeps only these names. */
#define KX_EXPORT extern "C" __attribute__((visibility("default")))
