#pragma once

#include "core/parameters/KXParameterDescriptor.h"

/**
    Descriptor callbacks with engineering suffixes: thousands as "k", thousandths as "m" and
    millionths as "µ" (U+00B5, UTF-8).
*/

/** "%g k<unit>" at |value| >= 1000, "0 <unit>" for zero, "%gµ<unit>" at |value| <= 1e-6,
    "%g m<unit>" at |value| <= 0.001, else "%g <unit>". The unit comes from the context (empty
    without one). */
void kxFormatEngineeringWithUnit (KX::IKXParameterFormatContext* context,
                                  int32_t index,
                                  double value,
                                  char* buffer,
                                  int32_t size);

/** The same thresholds without a unit: "%gk", "%g" (zero), "%gµ", "%gm", "%g". */
void kxFormatEngineering (KX::IKXParameterFormatContext* context,
                          int32_t index,
                          double value,
                          char* buffer,
                          int32_t size);

/** atof of the text, then every character of the text, last to first, scales it: 'K' and 'k'
    multiply by 1000, 'M' by 1000000, 'm' divides by 1000, 'u' by 1000000. So "2.5k" gives 2500
    and "10 mm" gives 0.00001 (both m divide). Always answers 0. */
int32_t kxParseEngineering (KX::IKXParameterFormatContext* context,
                            int32_t index,
                            const char* text,
                            double* value);
