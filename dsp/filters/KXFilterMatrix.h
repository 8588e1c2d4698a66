#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A small row-major matrix of doubles.

    The multi-section designs keep one row per section with two columns: row (c1, c2) stands for
    the factor 1 + c1 z^-1 + c2 z^-2 of a numerator or denominator; c2 = 0 in both is a first-order
    factor.
*/
class KXFilterMatrix
{
public:
    KXFilterMatrix() = default;

    /** A rows x columns matrix of zeros. */
    KXFilterMatrix (uint32_t rows, uint32_t columns);

    KXFilterMatrix (KXFilterMatrix&&) noexcept = default;
    KXFilterMatrix& operator= (KXFilterMatrix&&) noexcept = default;
    KXFilterMatrix (const KXFilterMatrix&) = default;
    KXFilterMatrix& operator= (const KXFilterMatrix&) = default;

    /** New shape; the stored values keep their places in the row-major storage, new ones are 0. */
    void resize (uint32_t rows, uint32_t columns);

    uint32_t getNumRows() const noexcept { return mRows; }
    uint32_t getNumColumns() const noexcept { return mColumns; }

    double& operator() (uint32_t row, uint32_t column) { return mValues[size_t (row) * mColumns + column]; }
    double operator() (uint32_t row, uint32_t column) const { return mValues[size_t (row) * mColumns + column]; }

private:
    uint32_t mRows = 0;
    uint32_t mColumns = 0;
    std::vector<double> mValues;
};
