#pragma once

#include <cstdint>

/** A text handed across the host boundary.

    Hosts and effects each bring their own string objects; only these calls cross over.
*/
class AAX_IString
{
public:
    virtual ~AAX_IString() = default;

    /** Number of characters (bytes) held. */
    virtual uint32_t Length() const = 0;
    /** The text, NUL-terminated; valid until the next change. */
    virtual const char* Get() const = 0;
    /** Replaces the text; null sets the empty text. */
    virtual void Set (const char* text) = 0;
};
