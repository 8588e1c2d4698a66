#pragma once

#include "displays/knee/KXKneeDiagramWidget.h"

/** The knee diagram of a gate: the gate curve below a threshold of -100 dB. Writing the curve
    mode (slot 5) turns it into a compressor diagram. */
class KXGateKneeDiagramWidget : public KXKneeDiagramWidget
{
public:
    explicit KXGateKneeDiagramWidget (const int* rgba);
};
