/*
 * Pushes each change onto both lists, keeping them parallel; lookup is a linear scan of the
 * indices.
 */
#include "core/parameters/QRAParameterChangeList.h"

#include <algorithm>

void QRAParameterChangeList::add (uint32_t index, double value)
{
    mIndices.push_back (index);
    mValues.push_back (value);
}

bool QRAParameterChangeList::contains (uint32_t index) const
{
    return std::find (mIndices.begin(), mIndices.end(), index) != mIndices.end();
}
