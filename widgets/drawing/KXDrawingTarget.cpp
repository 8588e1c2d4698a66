/*
 * Supplies do-nothing defaults for a plotting surface, so a subclass overrides just the calls it
 * needs. The colour is the one piece of state these bodies keep.
 */
#include "widgets/drawing/KXDrawingTarget.h"

void KXDrawingTarget::drawText (const char*, double, double, int, int) {}
void KXDrawingTarget::drawVerticalText (const char*, double, double, int, int) {}
void KXDrawingTarget::drawVerticalLabel (const char*, double, double, int, int) {}
double KXDrawingTarget::getTextWidth (const char*) { return 0.0; }
void KXDrawingTarget::setFont (const std::string&, double, int) {}
void KXDrawingTarget::drawLine (double, double, double, double, bool) {}
void KXDrawingTarget::drawDot (double, double, double) {}
void KXDrawingTarget::strokeRect (const KXDrawRect&) {}
void KXDrawingTarget::fillRect (const KXDrawRect&) {}
// An override should call this too, as KXGraphicsDrawingTarget does, or getColour keeps returning
// the old colour.
void KXDrawingTarget::setColour (double r, double g, double b, double a) { mColour = { r, g, b, a }; }
void KXDrawingTarget::setLineWidth (double) {}
void KXDrawingTarget::pushClipRect (const KXDrawRect&) {}
void KXDrawingTarget::popClip() {}
void KXDrawingTarget::beginPath() {}
void KXDrawingTarget::fillPath() {}
void KXDrawingTarget::strokePath() {}
void KXDrawingTarget::beginFrame (const KXDrawRect&) {}
