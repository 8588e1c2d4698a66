#pragma once

/** Something that prints its layout table to standard output (the layout edit mode's dump). */
class KXDumpableLayout
{
public:
    virtual void dumpLayout() = 0;
    virtual ~KXDumpableLayout() = default;
};
