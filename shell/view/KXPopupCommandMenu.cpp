/*
 * Draws a three-bar button that opens a popup menu built from a command list, and a readout that
 * shows its component name as the current preset. A click builds the menu afresh, waits for the
 * choice, then runs the chosen command through its own callback or the command manager. The
 * readout hands clicks to a handler while it is enabled.
 */
#include "shell/view/KXPopupCommandMenu.h"

#include "core/menu/KXNativePopupMenu.h"
#include "shell/view/KXShell_ViewComponent.h"

juce::Colour KXPopupCommandMenu::getColour() const
{
    const auto* source = findAncestorSource (*this);
    return source != nullptr ? source->getColour() : juce::Colours::transparentBlack;
}

void KXPopupCommandMenu::setCommands (const std::vector<KXPopupCommand>& commands)
{
    if (&commands != &mCommands)
        mCommands = commands;
}

void KXPopupCommandMenu::mouseDown (const juce::MouseEvent&)
{
    if (mCommands.empty())
        return;
    // This component may be deleted while the menu is open, so members are touched afterwards only
    // if the pointer still holds.
    juce::Component::SafePointer<KXPopupCommandMenu> self (this);
    int32_t result = 0;
    {
        KXNativePopupMenu menu (this);
        for (size_t i = 0; i < mCommands.size(); ++i)
        {
            auto& c = mCommands[i];
            // Ids are list positions plus one, which keeps 0 free for no choice. Separators use up
            // an id too: in A, "-", B the last item has id 3 and maps back to index 2.
            const int id = static_cast<int> (i) + 1;
            const auto text = c.getName ? c.getName (this, &c, (int) c.commandId) : c.name;
            // Tested on the final text, so a getName callback can also turn its entry into a
            // separator.
            if (text == "-")
            {
                menu.addSeparator();
                continue;
            }
            const auto help = c.getHelpText ? c.getHelpText (this, &c, (int) c.commandId) : c.helpText;
            menu.addItem (id, text, c.isEnabled ? c.isEnabled (this, &c, (int) c.commandId) : true,
                          c.isTicked ? c.isTicked (this, &c, (int) c.commandId) : false);
            if (help.isNotEmpty())
                menu.setLastItemHelpText (help);
        }
        result = menu.show (0);
    }
    if (self != nullptr)
        runCommand (result);
}

void KXPopupCommandMenu::runCommand (int result)
{
    // Checked against the list as it is now, not as it was when the menu was built.
    if (result <= 0 || result > static_cast<int> (mCommands.size()))
        return;
    // A copy: the command may replace the list.
    auto command = mCommands[static_cast<size_t> (result - 1)];
    // Returning true means the command was handled; false, or no callback, passes its id to the
    // command manager, which runs it synchronously.
    if (command.perform && command.perform (this, &command, (int) command.commandId))
        return;
    getCommandManager().invokeDirectly ((juce::CommandID) command.commandId, false);
}

void KXPopupCommandMenu::paint (juce::Graphics& g)
{
    if (mIconHidden)
        return;
    const auto area = getLocalBounds();
    // Bars and gaps are each a fifth of the height: at 20 pixels, 4-pixel bars start at 0, 8 and
    // 16. Below 5 pixels the division gives 0 and nothing shows.
    const int bar = area.getHeight() / 5;
    const int h = juce::jmin (area.getHeight(), bar);
    g.setColour (getContrastColour());
    for (int i : { 0, 2, 4 })
        g.fillRect (area.getX(), area.getY() + i * bar, area.getWidth(), h);
}

//==============================================================================
void KXCurrentPresetReadout::setModified (bool modified)
{
    if (modified == mModified)
        return;
    mModified = modified;
    repaint();
}

void KXCurrentPresetReadout::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && mMouseDownHandler)
        mMouseDownHandler (e);
}

void KXCurrentPresetReadout::paint (juce::Graphics& g)
{
    const auto c = getContrastColour();
    const int x = 0, y = 0, w = getWidth(), h = getHeight();
    g.setColour (c.withAlpha (0.15f));
    g.fillRoundedRectangle ((float) x, (float) (y + 2), (float) juce::jmax (0, w), (float) juce::jmax (0, h - 4), 4.0f);
    g.setColour (c);
    // Italic marks a modified preset.
    g.setFont (juce::Font ((float) h * 0.75f, mModified ? juce::Font::italic : juce::Font::plain));
    g.drawText (getName(), x + 10, y + 4, juce::jmax (0, w - 20), juce::jmax (0, h - 8), juce::Justification::centredLeft, true);
}
