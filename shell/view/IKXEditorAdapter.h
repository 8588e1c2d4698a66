#pragma once

/**
    What the editor needs of the format adapter that shows it, beyond its format's own calls:
    the adapter implements it, the editor object (KXShell_GUI) reaches the adapter only through
    it, so the editor code never needs the adapter's class.
*/
class IKXEditorAdapter
{
public:
    /** The editor replaced the instance's whole state (a preset, the factory default, an A/B
        switch or blend, an undo of one of those) without an edit gesture per parameter, or
        changed what the state saves beside the values (an A/B register captured or copied, the
        preset reference). The adapter tells its host once, never inside a call of the host's and
        with no lock of ours held, what it does not know yet: the values that changed, after which the host reads
        them all again, and where the format has the call, that the state changed. Message
        thread; it returns without waiting for the host. */
    virtual void allParametersChanged() = 0;

protected:
    ~IKXEditorAdapter() = default;
};
