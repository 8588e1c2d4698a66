#include "widgets/blend/KXBlenderPane.h"

#include "widgets/base/GenericControl_nt.h"
#include "widgets/theme/KXTheme.h"

namespace
{
int openPanes = 0;
int colourIndexBeforeFirstPane = 0;

/** Both controls show the blend 0..1 (default 0.5) at 0.01 resolution, in their own display
    scale; each passes what the user sets to the proxy and then shows it on the other. */
void setUpBlendControl (KXWidget& control, double displayScale, double value, KXWidget& other, BlenderParameterProxy& proxy)
{
    control.setDisplayResolution (0.01, 0);
    control.setDisplayScale (displayScale, 0);
    control.setParameterMin (0.0, 0);
    control.setParameterMax (1.0, 0);
    control.setParameterDefault (0.5, 0);
    control.setParameterValue (value, 0, false);
    control.addNotificationTarget (makeGenericControl_nt ([&proxy, &other] (KXWidget*, int, double v) {
        proxy.setValue (v);
        other.setParameterValue (v, 0, false);
    }));
}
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
    setUpBlendControl (mFader, 1.0, mProxy->getValue(), mReadout, *mProxy);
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
    setUpBlendControl (mReadout, 100.0, mProxy->getValue(), mFader, *mProxy);
    mReadout.setValueIncrement (0.1, 0); // after the range, which would shrink it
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
