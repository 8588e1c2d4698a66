#pragma once

#include <functional>

/** How the blend pane reads and sets the A/B blend without knowing the plug-in. The owner of the
    pane implements it; the pane owns the proxy it was given. */
class BlenderParameterProxy
{
public:
    virtual ~BlenderParameterProxy() = default;

    /** The blend amount, 0..1. */
    virtual double getValue() = 0;
    virtual void setValue (double value) = 0;

    /** A user gesture on the blend begins and ends. */
    virtual void beginEdit() = 0;
    virtual void endEdit() = 0;

    /** The function to call when the blend changed elsewhere (automation, undo). */
    virtual void setChangeCallback (std::function<void (double)> callback) = 0;
};
