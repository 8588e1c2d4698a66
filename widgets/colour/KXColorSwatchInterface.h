#pragma once

/** What the shared colour picker calls back on the swatch it edits. Message thread. */
class KXColorSwatchInterface
{
public:
    virtual ~KXColorSwatchInterface() = default;

    /** The picker's colour changed (read it from the picker). */
    virtual void pickerColourChanged() = 0;

    /** The picker stopped editing this swatch. */
    virtual void pickerDetached() = 0;
};
