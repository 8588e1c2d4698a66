/*
 * Opens the Drive knob's value entry for a test and detects one that is still around. The text
 * goes in at the caret and nothing here commits it.
 */
#include "tests/adapters/unit/common/DriveValueEntry.h"

#include "shell/view/KXShell_ViewComponent.h"
#include "shell/widgetui/KXWidgetPluginUI.h"
#include "support/ProductParameters.h"
#include "widgets/base/KXPopupTextWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool KXTest::DriveValueEntry::openAndType (KXShell_ViewComponent& view, const juce::String& text)
{
    auto* ui = dynamic_cast<KXWidgetPluginUI*> (view.getPlugInUI());
    auto* drive = ui != nullptr ? ui->findWidget (Product::kDriveId) : nullptr;
    if (drive == nullptr)
        return false;
    drive->showTextEntry (0);
    auto* entry = drive->getOpenTextEntry();
    if (entry == nullptr)
        return false;
    entry->insertTextAtCaret (text);
    return true;
}

bool KXTest::DriveValueEntry::isOpen (KXShell_ViewComponent& view)
{
    for (auto* child : view.getTopLevelComponent()->getChildren())
        if (dynamic_cast<KXPopupTextWidget*> (child) != nullptr)
            return true;
    // An entry that is not a direct child of this window, such as one in another window, can still
    // hold the modal state, so the modal list is searched as well.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (dynamic_cast<KXPopupTextWidget*> (modal.getModalComponent (i)) != nullptr)
            return true;
    return false;
}
