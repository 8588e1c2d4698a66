#include "widgets/blend/KXBlenderPane.h"

#include "widgets/base/GenericControl_nt.h"
#include "widgets/theme/KXTheme.h"

namespace
{
int openPanes = 0;
int colourIndexBeforeFirstPane = 0;
} // namespace

int KXBlenderPane::getNumOpenPanes() { return openPanes; }

KXBlenderPane::KXBlenderPane (std::unique_ptr<BlenderParameterProxy>& proxy)
    : mProxy (std::move (proxy)),
      mSavedColourIndex (KXTheme::currentColourIndex)
{
    jassert (mProxy != nullptr); // create() refuses a pane without one
    // Panes can overlap (a new one opens before the old box has gone): only the first one's
    // colour index is the one to return to.
    if (openPanes++ == 0)
        colourIndexBeforeFirstPane = mSavedColourIndex;
    KXTheme::currentColourIndex = 1;
    setWantsKeyboardFocus (true);

    mFader.setShowHighlight (false);
    mFader.setBarStyle (true);
    mFader.setTaper (0);
    mFader.setDisplayResolution (0.01, 0);
    mFader.setDisplayScale (1.0, 0);
    mFader.setParameterMin (0.0, 0);
    mFader.setParameterMax (1.0, 0);
    mFader.setParameterDefault (0.5, 0);
    mFader.setParameterValue (mProxy->getValue(), 0, false);
    mFader.addNotificationTarget (makeGenericControl_nt ([this] (KXWidget*, int, double v) {
        mProxy->setValue (v);
        mReadout.setParameterValue (v, 0, false);
    }));
    mFader.gestureHandler = [this] (KXWidget*, bool touched, unsigned) {
        if (touched)
            mProxy->beginEdit();
        else
            mProxy->endEdit();
    };
    addAndMakeVisible (mFader);

    mProxy->setChangeCallback ([this] (double) {
        mReadout.setParameterValue (mProxy->getValue(), 0, false);
        mFader.setParameterValue (mProxy->getValue(), 0, false);
    });

    const auto text = getColour().contrasting (1.0f);
    mLabelA.setText ("A", juce::dontSendNotification);
    mLabelB.setText ("B", juce::dontSendNotification);
    setColour (juce::Label::textColourId, text);
    mLabelA.setColour (juce::Label::textColourId, text);
    mLabelB.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (mLabelA);
    addAndMakeVisible (mLabelB);

    mReadout.setTextColour (text);
    mReadout.setFontStyleFlags (0);
    mReadout.setDisplayResolution (0.01, 0);
    mReadout.setDisplayScale (100.0, 0);
    mReadout.setParameterMax (1.0, 0);
    mReadout.setParameterMin (0.0, 0);
    mReadout.setValueIncrement (0.1, 0);
    mReadout.setParameterDefault (0.5, 0);
    mReadout.setParameterValue (mProxy->getValue(), 0, false);
    mReadout.addNotificationTarget (makeGenericControl_nt ([this] (KXWidget*, int, double v) {
        mProxy->setValue (v);
        mFader.setParameterValue (v, 0, false);
    }));
    addAndMakeVisible (mReadout);

    setBounds (0, 0, 250, 88);
    mReadout.setBounds (16, 16, 218, 32);
    mLabelA.setBounds (16, 56, 16, 16);
    mLabelB.setBounds (218, 56, 16, 16);
    mFader.setBounds (40, 56, 170, 16);

    for (auto* child : getChildren())
        child->addKeyListener (this);
    addKeyListener (this);
}

KXBlenderPane::~KXBlenderPane()
{
    if (--openPanes == 0)
        KXTheme::currentColourIndex = colourIndexBeforeFirstPane;
    mFader.deleteNotificationTargets();
    mReadout.deleteNotificationTargets();
    // The members then go in reverse order: the fader ends a gesture still open through the
    // proxy, which goes last.
}

KXBlenderPane* KXBlenderPane::create (std::unique_ptr<BlenderParameterProxy>& proxy, const juce::Rectangle<int>& area, juce::Component* parent)
{
    if (proxy == nullptr)
        return nullptr;
    std::unique_ptr<KXBlenderPane> pane;
    try
    {
        pane = std::make_unique<KXBlenderPane> (proxy);
    }
    catch (const std::bad_alloc&)
    {
        proxy.reset();
        return nullptr;
    }
    auto* made = pane.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (pane), area, parent);
    box.setAlwaysOnTop (true);
    return made;
}

void KXBlenderPane::close()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

bool KXBlenderPane::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    const bool closes = code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey
                        || (code == '.' && key.getModifiers().isCtrlDown());
    if (! closes)
        return false;
    close();
    return true;
}

juce::Colour KXBlenderPane::getColour() const
{
    return KXTheme::getInstance().getColour (KXTheme::currentColourIndex);
}
