#pragma once

#include "dsp/filters/KXFilterBand.h"

#include <cstdint>

/** The filter types a band can have: the controls each offers, its allowed number of sections
    and its designs. A band's mType is the row index. The EQ display reads the gain and Q flags
    to place its band handles.
*/

/** A design: fills the band's sections and returns its status (see KXFilterBand.h). */
using KXFilterDesignFunction = int32_t (*) (KXFilterBand&);

/** Indices of KXFilterTypeInfo::mControls. */
enum KXFilterControl
{
    kFilterControlOrder = 0,
    kFilterControlFrequency = 1,
    kFilterControlGain = 2,
    kFilterControlQ = 3,
    kFilterControlAttenuation = 4,
    kFilterControlRipple = 5,
};

struct KXFilterTypeInfo
{
    const char* mName;
    uint8_t mControls[8];                   ///< 1 = the control applies (see KXFilterControl); [6], [7] are 0
    KXFilterDesignFunction mSingleDesign;   ///< used when the band has one section
    KXFilterDesignFunction mMultiDesign;    ///< used for several sections
    uint32_t mMinSections;
    uint32_t mMaxSections;
};

constexpr uint32_t kNumFilterTypes = 21;

/** "Parametric", "HiShelf", "LoShelf", "Hipass", "Lowpass", "Notch", "Bandpass", "Bandstop",
    "Deemphasis", "Deemp/NoDC", "DC Removal", "RIAA (Enc)", "RIAA (Dec)", then the product-line
    types 13..20 ("QRAPeaking" .. "QRANotch"), which use the EQ band kinds 0..7. */
extern const KXFilterTypeInfo kFilterTypeTable[kNumFilterTypes];
