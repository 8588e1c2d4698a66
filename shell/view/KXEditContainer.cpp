#include "shell/view/KXEditContainer.h"

KXEditContainer::KXEditContainer (KXDumpableLayout* layout) : mLayout (layout) {}

KXEditContainer::~KXEditContainer() = default;
