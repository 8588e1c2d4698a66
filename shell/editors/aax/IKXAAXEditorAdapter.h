#pragma once

#include <cstdint>

class IQRAPlugIn;

/**
    What the AAX editor (KXShell_AAX_GUI) needs of its effect's parameter object beyond the AAX
    interfaces: the parameter object implements it, the editor finds it behind the host's
    effect-parameters interface and reaches the adapter only through it, so the arrow between
    them runs one way, adapter to editor.
*/
class IKXAAXEditorAdapter
{
public:
    /** The effect's current instance (null before its initialisation). */
    virtual IQRAPlugIn* getPlugIn() const noexcept = 0;

    /** Asks the host to set a parameter (by code) to a plain value; the host delivers it back. */
    virtual int32_t setParameterFromGUI (uint32_t code, double plainValue) = 0;

    /** Marks the coefficients dirty and generates them. */
    virtual void refreshCoefficients() = 0;

    /** An editor is making a view of the instance, which lives on the message thread and may
        read the instance there until the message thread deletes it (host's thread). */
    virtual void editorViewMade() noexcept = 0;

protected:
    ~IKXAAXEditorAdapter() = default;
};
