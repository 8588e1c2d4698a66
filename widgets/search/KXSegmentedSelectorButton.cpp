#include "widgets/search/KXSegmentedSelectorButton.h"

KXSegmentedSelectorButton::KXSegmentedSelectorButton() = default;

KXSegmentedSelectorButton::~KXSegmentedSelectorButton()
{
    for (auto& segment : mSegments)
        segment->removeListener (this);
}

int KXSegmentedSelectorButton::addSegment (const juce::String& text, bool relayout)
{
    const int index = getNumSegments();
    auto segment = std::make_unique<KXTextButton> (text, this);
    segment->setWantsKeyboardFocus (false);
    segment->setClickingTogglesState (true);
    segment->setRadioGroupId (1);
    segment->addListener (this);
    addAndMakeVisible (*segment);
    mSegments.push_back (std::move (segment));
    if (relayout)
        resized();
    return index;
}

KXTextButton* KXSegmentedSelectorButton::getSegment (int index) const
{
    return index >= 0 && index < getNumSegments() ? mSegments[(size_t) index].get() : nullptr;
}

void KXSegmentedSelectorButton::setSelectedSegment (int index)
{
    if (mSegments.empty())
        return;
    mSelectedIndex = juce::jlimit (0, getNumSegments() - 1, index);
    // The click this sends finds the index selected already, so the callback stays quiet.
    mSegments[(size_t) mSelectedIndex]->setToggleState (true, juce::sendNotification);
}

void KXSegmentedSelectorButton::resized()
{
    const int n = getNumSegments();
    if (n == 0)
        return;
    const int segmentWidth = (getWidth() + 2 * n - 2) / n;
    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        auto& segment = *mSegments[(size_t) i];
        segment.setBounds (x, 0, segmentWidth, getHeight());
        segment.setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < n - 1 ? juce::Button::ConnectedOnRight : 0));
        x += segmentWidth - 2;
    }
}

void KXSegmentedSelectorButton::buttonClicked (juce::Button* button)
{
    // Switching a segment on switches the radio group's previous one off with a click message of
    // its own: that one is not a selection, or selecting by program would call back after all.
    if (button == nullptr || ! button->getToggleState())
        return;
    int index = -1;
    for (int i = 0; i < getNumSegments(); ++i)
        if (mSegments[(size_t) i].get() == button)
            index = i;
    if (index == mSelectedIndex)
        return;
    mSelectedIndex = index;
    if (mSelectionCallback)
        mSelectionCallback (index);
}
