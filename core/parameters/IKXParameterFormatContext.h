#pragma once

#include <cstdint>

namespace KX
{
/**
    The object on whose behalf a parameter value is turned into text or parsed from text.

    Descriptor callbacks receive it as their first argument. The plug-in type passes itself, so a
    formatter can ask for the parameter's unit without knowing which kind of object formats; the
    parameter set implements it too.
*/
class IKXParameterFormatContext
{
public:
    virtual ~IKXParameterFormatContext() = default;

    /** Copies the unit text of parameter `index` into `buffer` of `size` bytes, always
        terminated (nothing is written when `size` is below 1). Returns `buffer`. */
    virtual char* copyParameterUnit (int32_t index, char* buffer, int32_t size) = 0;
};
} // namespace KX
