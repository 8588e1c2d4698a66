#include "shell/editors/vst2/KXVST2EditorKeys.h"

namespace
{
using juce::KeyPress;

// A modifier key's flag; 0 for other keys.
int modifierFlagOf (int virt)
{
    switch (virt)
    {
        case KXVST2::VKEY_SHIFT: return juce::ModifierKeys::shiftModifier;
        case KXVST2::VKEY_CONTROL: return juce::ModifierKeys::ctrlModifier;
        case KXVST2::VKEY_ALT: return juce::ModifierKeys::altModifier;
        default: return 0;
    }
}

// The framework's key code of a virtual key, and its character where it types one (the
// keypad's keys type as the framework types them from X: plain digits and signs).
struct Named
{
    int code = 0;
    juce::juce_wchar text = 0;
};

Named nameOf (int virt)
{
    if (virt >= KXVST2::VKEY_NUMPAD0 && virt <= KXVST2::VKEY_NUMPAD0 + 9)
    {
        const auto digit = static_cast<juce::juce_wchar> ('0' + (virt - KXVST2::VKEY_NUMPAD0));
        return { static_cast<int> (digit), digit };
    }
    if (virt >= KXVST2::VKEY_F1 && virt <= KXVST2::VKEY_F1 + 11)
        return { KeyPress::F1Key + (virt - KXVST2::VKEY_F1), 0 };

    switch (virt)
    {
        case KXVST2::VKEY_BACK: return { KeyPress::backspaceKey, 0 };
        case KXVST2::VKEY_TAB: return { KeyPress::tabKey, 0 };
        case KXVST2::VKEY_RETURN:
        case KXVST2::VKEY_ENTER: return { KeyPress::returnKey, 0 };
        case KXVST2::VKEY_ESCAPE: return { KeyPress::escapeKey, 0 };
        case KXVST2::VKEY_SPACE: return { KeyPress::spaceKey, ' ' };
        case KXVST2::VKEY_END: return { KeyPress::endKey, 0 };
        case KXVST2::VKEY_HOME: return { KeyPress::homeKey, 0 };
        case KXVST2::VKEY_LEFT: return { KeyPress::leftKey, 0 };
        case KXVST2::VKEY_UP: return { KeyPress::upKey, 0 };
        case KXVST2::VKEY_RIGHT: return { KeyPress::rightKey, 0 };
        case KXVST2::VKEY_DOWN: return { KeyPress::downKey, 0 };
        case KXVST2::VKEY_PAGEUP: return { KeyPress::pageUpKey, 0 };
        case KXVST2::VKEY_PAGEDOWN: return { KeyPress::pageDownKey, 0 };
        case KXVST2::VKEY_INSERT: return { KeyPress::insertKey, 0 };
        case KXVST2::VKEY_DELETE: return { KeyPress::deleteKey, 0 };
        case KXVST2::VKEY_MULTIPLY: return { '*', '*' };
        case KXVST2::VKEY_ADD: return { '+', '+' };
        case KXVST2::VKEY_SUBTRACT: return { '-', '-' };
        case KXVST2::VKEY_DECIMAL: return { '.', '.' };
        case KXVST2::VKEY_DIVIDE: return { '/', '/' };
        case KXVST2::VKEY_EQUALS: return { '=', '=' };
        default: return {};
    }
}

// The view's window takes the key as if the window system had sent it: the framework hands it
// to the focused component, or the view, or the modal component blocking them, and on up
// through the parents. A key for this view never goes to what another editor of the library
// has focused.
juce::ComponentPeer* peerFor (juce::Component& view)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != &view && ! view.isParentOf (focused))
        return nullptr;
    return view.getPeer();
}
} // namespace

std::optional<juce::KeyPress> KXVST2EditorKeys::translate (const KXVST2::VstKeyCode& key, juce::ModifierKeys modifiers)
{
    Named named;
    if (key.virt != 0)
        named = nameOf (key.virt);
    // A character stands for itself: printable ASCII and Latin-1, where the character's code is
    // also its Unicode code point. A character typed with Control or Alt is a command, not text.
    else if ((key.character >= 0x20 && key.character < 0x7f) || (key.character >= 0xa0 && key.character <= 0xff))
        named = { key.character, static_cast<juce::juce_wchar> (key.character) };
    if (named.code == 0)
        return std::nullopt;
    if (modifiers.isCtrlDown() || modifiers.isAltDown())
        named.text = 0;
    return KeyPress (named.code, modifiers, named.text);
}

juce::ModifierKeys KXVST2EditorKeys::modifiersOf (const KXVST2::VstKeyCode& key) const
{
    int flags = mHeld.getRawFlags();
    if ((key.modifier & KXVST2::MODIFIER_SHIFT) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((key.modifier & KXVST2::MODIFIER_ALTERNATE) != 0)
        flags |= juce::ModifierKeys::altModifier;
    // Linux has no Command key: either control bit is the Ctrl key.
    if ((key.modifier & (KXVST2::MODIFIER_COMMAND | KXVST2::MODIFIER_CONTROL)) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys (flags);
}

bool KXVST2EditorKeys::keyDown (juce::Component& view, const KXVST2::VstKeyCode& key)
{
    if (const int flag = modifierFlagOf (key.virt); flag != 0)
    {
        // Noted only: a modifier alone is nothing the editor does anything with.
        mHeld = mHeld.withFlags (flag);
        return false;
    }
    const auto press = translate (key, modifiersOf (key));
    auto* peer = press.has_value() ? peerFor (view) : nullptr;
    if (peer == nullptr)
        return false;
    // As the framework does for a key from X: the state change first, then the key, to the
    // window the view has then (what handled the change may have moved the focus or the view).
    const bool changed = peer->handleKeyUpOrDown (true);
    peer = peerFor (view);
    return (peer != nullptr && peer->handleKeyPress (*press)) || changed;
}

bool KXVST2EditorKeys::keyUp (juce::Component& view, const KXVST2::VstKeyCode& key)
{
    if (const int flag = modifierFlagOf (key.virt); flag != 0)
    {
        mHeld = mHeld.withoutFlags (flag);
        return false;
    }
    auto* peer = translate (key, modifiersOf (key)).has_value() ? peerFor (view) : nullptr;
    return peer != nullptr && peer->handleKeyUpOrDown (false);
}
