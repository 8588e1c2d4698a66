#pragma once

#include "dsp/filters/KXFilterBand.h"

/** The three state-variable realizations of a second-order section (see KXSectionRealization).

    Each reads the section's direct form (b0, b1, b2, a1, a2), writes its realization and ends by
    balancing it. They are chosen so that the section's internal signals stay well scaled:
    - toSectionForm: the general form of the notch and the designs of several sections;
    - toComplexPoleForm: the single-section peaking, shelving and product-line designs;
    - toRealPoleForm: the fixed designs, and any section whose poles are real.
    The filter library reports numeric trouble on standard output, not to the log.
*/

/** At most four times, while |q1| < 8 and |q2| < 8: halve p1 and p2, double q1 and q2. */
void balanceRealization (KXSectionRealization& realization);

/** Rotation form around the complex pole pair. A section whose numerator is b0 times its
    denominator becomes the pure gain d = b0; a section with real poles goes to toRealPoleForm. */
void toSectionForm (KXFilterSection& section);

/** Form for complex poles; real poles go to toRealPoleForm. */
void toComplexPoleForm (KXFilterSection& section);

/** Form for real poles, first-order sections included. Prints a "formReal" message when a
    discriminant is negative (the section then has no real realization; the values are NaN). */
void toRealPoleForm (KXFilterSection& section);

/** A realization step: one of the three forms above. */
using KXSectionFormFunction = void (*) (KXFilterSection&);

/** Sets every section of the band to the identity and realises it with the given form. */
void realizeIdentitySections (KXFilterBand& band, KXSectionFormFunction form);
