/*
 * Lets the user pick an item straight from a grid, by mouse or keys. Press and drag both go
 * through selectAt, which begins the parameter gesture if needed, maps the pointer to a cell and
 * sets the value only when the cell differs from the state; the release ends the gesture.
 * mPressActive links the three mouse handlers: drag and release do nothing unless the press was
 * accepted. A key press makes a complete gesture of its own.
 */
#include "widgets/menus/KXFlatMenuGridWidget.h"

#include <cmath>

KXFlatMenuGridWidget::KXFlatMenuGridWidget() { setWantsKeyboardFocus (true); }

int KXFlatMenuGridWidget::getNumRows() const
{
    // Rounds up so that a partly filled last row counts: 7 items in 3 columns would give (7 + 2) /
    // 3 = 3 rows.
    return (static_cast<int> (mItems.size()) + mColumns - 1) / mColumns;
}

int KXFlatMenuGridWidget::indexAt (juce::Point<float> p) const
{
    const int n = static_cast<int> (mItems.size());
    const int rows = getNumRows();
    if (n == 0 || getWidth() <= 0 || getHeight() <= 0)
        return -1;
    const float cellWidth = (float) getWidth() / (float) mColumns, cellHeight = (float) getHeight() / (float) rows;
    // A drag leaves the widget in any direction: the cell is clamped into the grid and the list.
    const auto cellOf = [] (float v, float size, int count) { return (int) juce::jlimit (0.0f, (float) (count - 1), std::floor (v / size)); };
    const int index = cellOf (p.y, cellHeight, rows) * mColumns + cellOf (p.x, cellWidth, mColumns);
    // Free cells behind the last item in a partly filled row count as that item.
    return juce::jmin (index, n - 1);
}

void KXFlatMenuGridWidget::selectAt (juce::Point<float> position)
{
    // A drag calls this repeatedly; the check avoids beginning a gesture that is already under
    // way.
    if (! isParameterTouched (-1))
        beginParameterGesture (0);
    const int index = indexAt (position);
    if (index >= 0 && index != getState())
    {
        setParameterValueAt (0, (double) index, true);
        repaint();
    }
}

void KXFlatMenuGridWidget::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the early returns, so a press that the controller takes or the widget ignores
    // leaves the following drag and release without effect.
    mPressActive = false;
    const int parameter = getParameterIndex (0);
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;
    if (! isEnabled() || mItems.size() < 2)
        return;
    mPressActive = true;
    selectAt (e.position);
}

void KXFlatMenuGridWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (mPressActive && isEnabled())
        selectAt (e.position);
}

void KXFlatMenuGridWidget::mouseUp (const juce::MouseEvent&)
{
    if (! mPressActive)
        return;
    mPressActive = false;
    // The handler may delete this widget; the safe pointer then turns null, and it must be tested
    // before a member is used again.
    juce::Component::SafePointer<KXFlatMenuGridWidget> self (this);
    callMouseUpHandler (true);
    if (self != nullptr && getWidgetTouchCount() != 0)
        endParameterGesture (0);
}

bool KXFlatMenuGridWidget::keyPressed (const juce::KeyPress& key)
{
    const int n = static_cast<int> (mItems.size());
    if (n == 0)
        return false;
    int index;
    const int state = getState();
    if (key.isKeyCode (juce::KeyPress::upKey))
        index = state - mColumns;
    else if (key.isKeyCode (juce::KeyPress::downKey))
        index = state + mColumns;
    else if (key.isKeyCode (juce::KeyPress::leftKey))
        index = state - 1;
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        index = state + 1;
    else if (key.isKeyCode (juce::KeyPress::homeKey))
        index = 0;
    else
        return false;
    // Wraps once round the list: with 5 items in one column, up from 0 gives -1 and then 4, down
    // from 4 gives 5 and then 0. The clamp after it catches a state so far outside the list that
    // one wrap is not enough.
    if (index < 0)
        index += n;
    else if (index >= n)
        index -= n;
    index = juce::jlimit (0, n - 1, index);

    // Begin and end enclose the change here because no mouse release follows to close the gesture.
    beginParameterGesture (0);
    setParameterValueAt (0, (double) index, true);
    endParameterGesture (0);
    return false;
}

void KXFlatMenuGridWidget::paint (juce::Graphics& g)
{
    const float alpha = isEnabled() ? 1.0f : 0.25f;
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    const int n = static_cast<int> (mItems.size());
    if (n > 0)
    {
        const float cellWidth = (float) getWidth() / (float) mColumns, cellHeight = (float) getHeight() / (float) getNumRows();
        g.setFont (juce::Font (cellHeight * 16.0f / 24.0f, juce::Font::plain));
        for (int i = 0; i < n; ++i)
        {
            const int x = (int) ((float) (i % mColumns) * cellWidth + 1.0f), y = (int) ((float) (i / mColumns) * cellHeight);
            if (i == getState())
            {
                g.setColour (juce::Colour (0xff257fc1));
                g.fillRoundedRectangle ((float) (x + 2), (float) (y + 2), juce::jmax (cellWidth - 4.0f, 0.0f), juce::jmax (cellHeight - 4.0f, 0.0f), 6.0f);
            }
            // Labels appear only while the widget is enabled; a disabled grid keeps its faded
            // ground and the selected cell's rectangle.
            if (isEnabled())
            {
                g.setColour (juce::Colours::white);
                g.drawFittedText (juce::String::fromUTF8 (getItemName (i)), x, y, (int) cellWidth, (int) cellHeight, juce::Justification::centred, 1, 1.0f);
            }
        }
    }
    drawIndicatorOutline (g);
}
