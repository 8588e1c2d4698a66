/*
 * Maps each filter type, by row number, to the controls it offers and the functions that compute
 * its coefficients. A band's mType picks the row, its number of sections picks the single or the
 * multiple design, and that function fills the sections and returns a status. Row order therefore
 * matters to other code: the multi-section designs compare mType with 7 for Bandstop, and
 * designProductLineBand subtracts 13 from it to get the band kind.
 */
#include "dsp/filters/KXFilterTypeTable.h"

#include "dsp/filters/KXMultiSectionDesigns.h"
#include "dsp/filters/KXSingleSectionDesigns.h"

// The flags follow KXFilterControl: order, frequency, gain, Q, attenuation, ripple, then two
// zeros. Hipass thus offers all but gain and Q. Bandpass and Bandstop start at two sections
// because their design refuses fewer. Rows limited to one section name the same function twice.
const KXFilterTypeInfo kFilterTypeTable[kNumFilterTypes] = {
    { "Parametric",      { 1, 1, 1, 1, 0, 1, 0, 0 }, designPeakSection,       designPeakSections,      1, 4 },
    { "HiShelf",         { 1, 1, 1, 0, 0, 1, 0, 0 }, designHiShelfSection,    designHiShelfSections,   1, 4 },
    { "LoShelf",         { 1, 1, 1, 0, 0, 1, 0, 0 }, designLoShelfSection,    designLoShelfSections,   1, 4 },
    { "Hipass",          { 1, 1, 0, 0, 1, 1, 0, 0 }, designHipassSections,    designHipassSections,    1, 4 },
    { "Lowpass",         { 1, 1, 0, 0, 1, 1, 0, 0 }, designLowpassSections,   designLowpassSections,   1, 4 },
    { "Notch",           { 0, 1, 0, 1, 0, 0, 0, 0 }, designNotchSection,      designNotchSection,      1, 1 },
    { "Bandpass",        { 1, 1, 0, 1, 1, 1, 0, 0 }, designBandpassSections,  designBandpassSections,  2, 4 },
    { "Bandstop",        { 1, 1, 0, 1, 1, 1, 0, 0 }, designBandstopSections,  designBandstopSections,  2, 4 },
    { "Deemphasis",      { 0, 0, 0, 0, 0, 0, 0, 0 }, designDeemphasis,        designDeemphasis,        1, 1 },
    { "Deemp/NoDC",      { 0, 0, 0, 0, 0, 0, 0, 0 }, designDeemphasisNoDC,    designDeemphasisNoDC,    1, 1 },
    { "DC Removal",      { 0, 0, 0, 0, 0, 0, 0, 0 }, designDCRemoval,         designDCRemoval,         1, 1 },
    { "RIAA (Enc)",      { 0, 0, 0, 0, 0, 0, 0, 0 }, designRIAAEncode,        designRIAAEncode,        1, 1 },
    { "RIAA (Dec)",      { 0, 0, 0, 0, 0, 0, 0, 0 }, designRIAADecodeSection, designRIAADecodeSection, 1, 1 },
    { "QRAPeaking",      { 0, 1, 1, 1, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRAHiShelf",      { 0, 1, 1, 1, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRALowShelf",     { 0, 1, 1, 1, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRAHiCut",        { 0, 1, 0, 0, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRALowCut",       { 0, 1, 0, 0, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRABandPass",     { 0, 1, 0, 1, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRARIAADecode,",  { 0, 0, 0, 0, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
    { "QRANotch",        { 0, 1, 1, 1, 0, 0, 0, 0 }, designProductLineBand,   designProductLineBand,   1, 1 },
};
