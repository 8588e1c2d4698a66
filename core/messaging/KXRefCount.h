#pragma once

#include <cstdint>
#include <stdexcept>

/** A hold counter: retain() adds one, release() removes one and says whether it reached zero. */
class KXRefCount
{
public:
    void retain() { ++mCount; }

    /** Throws std::underflow_error ("KXRefCount over-released") when nothing is held. */
    bool release()
    {
        if (mCount == 0)
            throw std::underflow_error ("KXRefCount over-released");
        return --mCount == 0;
    }

    bool isHeld() const { return mCount != 0; }

private:
    uint32_t mCount = 0;
};
