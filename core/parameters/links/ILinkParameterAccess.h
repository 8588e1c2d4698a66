#pragma once

#include "core/parameters/QRAParameterChangeList.h"

#include <cstdint>

/**
    How a LinkManager reads and writes parameter values.

    An implementation usually stores through the parameter values' linked setters, so that the
    values the manager moves are seen by every link manager in turn (the manager guards itself
    against re-entry).
*/
class ILinkParameterAccess
{
public:
    virtual ~ILinkParameterAccess() = default;

    /** The current value of a parameter. */
    virtual double getValue (uint32_t index) = 0;

    /** Stores a value; `changes` (may be null) is the change list of the operation that caused
        it. */
    virtual void setValue (uint32_t index, double value, QRAParameterChangeList* changes) = 0;
};
