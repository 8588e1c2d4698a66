#include "widgets/base/KXTabContainer.h"

// Out of line so the class's type information lives in one place for the focus walk's casts.
KXTabContainer::~KXTabContainer() = default;
