/*
 * Sets the shape and zero-filled storage of a row-major matrix.
 */
#include "dsp/filters/KXFilterMatrix.h"

KXFilterMatrix::KXFilterMatrix (uint32_t rows, uint32_t columns)
    : mRows (rows), mColumns (columns), mValues (size_t (rows) * columns, 0.0)
{
}

void KXFilterMatrix::resize (uint32_t rows, uint32_t columns)
{
    mRows = rows;
    mColumns = columns;
    // Values do not follow their row: growing 2 x 2 to 2 x 3 turns old cell (1, 0) into (0, 2).
    mValues.resize (size_t (rows) * columns, 0.0);
}
