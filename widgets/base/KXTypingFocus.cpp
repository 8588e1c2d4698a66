#include "widgets/base/KXTypingFocus.h"

namespace
{
// grab() calls that are giving a field the focus now (a grab may nest through focus callbacks).
int fieldGrabs = 0;

juce::TextEditor* findShowingField (juce::Component& component)
{
    if (KXTypingFocus::isField (&component) && component.isShowing())
        return static_cast<juce::TextEditor*> (&component);
    for (auto* child : component.getChildren())
        if (auto* field = findShowingField (*child))
            return field;
    return nullptr;
}
} // namespace

bool KXTypingFocus::isField (const juce::Component* component)
{
    const auto* editor = dynamic_cast<const juce::TextEditor*> (component);
    return editor != nullptr && editor->isEnabled() && ! editor->isReadOnly();
}

juce::TextEditor* KXTypingFocus::findField (juce::Component& component)
{
    return findShowingField (component);
}

void KXTypingFocus::grab (juce::Component& component)
{
    if (! isField (&component))
    {
        component.grabKeyboardFocus();
        return;
    }
    ++fieldGrabs;
    component.grabKeyboardFocus();
    --fieldGrabs;
}

bool KXTypingFocus::isRequestPermitted()
{
    if (fieldGrabs > 0)
        return true;
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return false;
    // The component under the pointer is the one pressed: a field, or a part of one (its viewport
    // and text holder).
    auto* pressed = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    for (auto* c = pressed; c != nullptr; c = c->getParentComponent())
        if (isField (c))
            return true;
    return false;
}
