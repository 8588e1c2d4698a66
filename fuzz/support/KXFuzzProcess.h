#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IQRAPlugIn;

/**
    What every fuzz target shares: the process as a host would run it (our message thread up, a
    MIDI device manager without devices), one instance of the product, and the state dump that
    tells whether an input the instance refused changed anything.

    The instance, the adapters and the message thread live until the process exits; then, before
    any static destructor runs, they go in the order a host unloads a library: objects first,
    their posted deletions drained, the message thread last.
*/
namespace KXFuzz
{
/** Starts the message thread and installs a MIDI backend without devices; once per process. */
void startProcess();

/** Runs `teardown` when the process stops, before the message thread does; teardowns run in
    the reverse order of their registration. */
void atExit (std::function<void()> teardown);

/** Tears the process down now (a tool's main does, before it returns); otherwise the exit of
    the process does, once. */
void stopProcess();

/** The product's stereo instance owned by the process, made on first use. */
IQRAPlugIn& instance();

/** The instance's whole state as bytes: its current preset (registers included) as a preset
    stream, its undo count and the bits of every parameter value. */
std::string stateDump (IQRAPlugIn& plugIn);

/** Ends the process with a message naming `what` when `plugIn`'s dump differs from `before`:
    an input that was refused changed the state. */
void requireUnchanged (const std::string& before, IQRAPlugIn& plugIn, const char* what);

/** Ends the process with a message when a parameter value is not a finite number. */
void requireFiniteValues (IQRAPlugIn& plugIn, const char* what);

/** Ends the process with `message`. */
[[noreturn]] void fail (const char* what, const char* message);

/** Waits until everything posted to the message thread so far has run. */
void flushMessageThread();

/** The bytes of `plugIn`'s current preset (registers included) written as a preset stream. */
std::vector<uint8_t> currentPresetStream (IQRAPlugIn& plugIn);
} // namespace KXFuzz
