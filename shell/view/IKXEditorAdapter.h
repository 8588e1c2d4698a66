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
        switch or blend, an undo of one of those) without an edit gesture per parameter. The
        adapter tells its host once, on a host thread and with no lock of ours held, that every
        parameter value may have changed, after which the host reads them all again. Message
        thread; it returns without waiting for the host. */
    virtual void allParametersChanged() = 0;

protected:
    ~IKXEditorAdapter() = default;
};
