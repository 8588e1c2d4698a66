/*
 * Tracks whether an editor is open through the parent window alone: open stores it, close clears
 * it and isOpen tests it, so opening with a null window leaves the editor counted as closed.
 */
#include "platform/vst2/AEffEditor.h"

AEffEditor::AEffEditor (AudioEffect* effect) : mEffect (effect) {}

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect (ERect** rect)
{
    if (rect != nullptr)
        *rect = nullptr;

    return false;
}

bool AEffEditor::open (void* parentWindow)
{
    mSystemWindow = parentWindow;
    return false;
}

void AEffEditor::close()
{
    mSystemWindow = nullptr;
}

bool AEffEditor::isOpen() const
{
    return mSystemWindow != nullptr;
}

void AEffEditor::idle() {}

bool AEffEditor::onKeyDown (const KXVST2::VstKeyCode&) { return false; }

bool AEffEditor::onKeyUp (const KXVST2::VstKeyCode&) { return false; }
