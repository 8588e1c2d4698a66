#pragma once

/** Axis label formatters of the graph displays (KXPlotFrame::LabelFormatter); each writes into a
    buffer of at least 100 characters. */

/** A linear gain as whole decibels without a sign: round(20 log10 v); "0" for 0 dB and for a
    level that has no finite decibel value. */
void formatDecibelLabel (double value, char* buffer);

/** A frequency in Hz: below 1000 the rounded value ("%g"), else "%gk" of value / 1000. */
void formatFrequencyLabel (double value, char* buffer);
