#include "shell/view/KXShellPlugInViewHeader.h"

KXShellPlugInViewHeader::KXShellPlugInViewHeader()
{
    setSize (0, kHeight);
}

void KXShellPlugInViewHeader::setPlugInUI (IKXPlugInUI* ui, void*, int)
{
    mUI = ui;
}
