#pragma once

#include <cstdint>
#include <vector>

/**
    The parameter changes made by one operation, in the order they were made: parallel lists of
    parameter indices and values. An index may occur more than once.

    Setters of the parameter values append (index, value) for every value they actually store;
    the plug-in instance hands the list on to its parameter handlers as (count, indices, values).
*/
class QRAParameterChangeList
{
public:
    QRAParameterChangeList() = default;
    QRAParameterChangeList (const QRAParameterChangeList&) = default;
    QRAParameterChangeList& operator= (const QRAParameterChangeList&) = default;

    /** Appends one change. */
    void add (uint32_t index, double value);

    /** The number of changes. */
    int32_t size() const { return static_cast<int32_t> (mIndices.size()); }

    /** Whether any change names `index`. */
    bool contains (uint32_t index) const;

    /** The first of size() indices (in change order); null when empty. */
    const uint32_t* getIndices() const { return mIndices.empty() ? nullptr : mIndices.data(); }

    /** The first of size() values, parallel to getIndices(); null when empty. */
    const double* getValues() const { return mValues.empty() ? nullptr : mValues.data(); }

private:
    std::vector<uint32_t> mIndices;
    std::vector<double> mValues;
};
