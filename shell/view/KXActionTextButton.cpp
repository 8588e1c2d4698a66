#include "shell/view/KXActionTextButton.h"

#include "core/control/targets/KXGenericParameterTarget.h"

std::vector<KXGenericParameterTarget*> KXActionTextButton::getGenericParameterTargets() const
{
    if (mLearnTarget == nullptr)
        return {};
    return { mLearnTarget };
}

void KXActionTextButton::clicked()
{
    KXGenericParameterTarget::setArmedTarget (mLearnTarget);
    // The action may delete the button (a dialog that ends): nothing after it.
    if (mAction)
        mAction();
}
