/*
 * Presets the inherited block; type goes first because setThreshold branches on it.
 */
#include "displays/knee/KXGateKneeDiagramWidget.h"

KXGateKneeDiagramWidget::KXGateKneeDiagramWidget (const int* rgba) : KXKneeDiagramWidget (rgba)
{
    mBlock.type = 1;
    setThreshold (1.0e-5);
}
