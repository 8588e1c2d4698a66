/*
 * Deletes notification targets with the widget and gates typed entry.
 */
#include "widgets/KXWidget.h"

KXWidget::KXWidget() = default;

KXWidget::~KXWidget()
{
    mNotificationCenter.deleteAllTargets();
}

bool KXWidget::canEnterText() const
{
    return mTextEntryAllowed && isEnabled();
}
