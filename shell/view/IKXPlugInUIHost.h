#pragma once

#include "core/model/KXRect.h"

class IKXPlugInUI;

/** Whatever shows a plug-in UI (the editor's view component): how the UI asks for room, tells
    of its help switch and of parameter changes. Message thread. */
class IKXPlugInUIHost
{
public:
    virtual ~IKXPlugInUIHost() = default;

    /** The largest area the host can give the editor. */
    virtual void setAvailableSize (int width, int height) = 0;
    virtual void getAvailableSize (int& width, int& height) = 0;

    /** Shows ui (null: none); the two context values are only handed on to the header bar. */
    virtual void setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex) = 0;
    virtual void clearPlugInUI() = 0;
    virtual IKXPlugInUI* getPlugInUI() = 0;

    /** The UI asks for a content size. */
    virtual bool setPlugInUIBounds (const KXRect& bounds) = 0;
    virtual void setHelpEnabled (bool enabled) = 0;

    /** A parameter value reached the UI; index -1 means all parameters. */
    virtual void parameterChanged (int index, double value) = 0;

    /** Width of a strip kept free to the left of the UI. */
    virtual void setContentInset (int inset) = 0;
    virtual int getHeaderHeight() = 0;
};
