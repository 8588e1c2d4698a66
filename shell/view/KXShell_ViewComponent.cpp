/*
 * Builds and runs the editor's root view: it installs a plug-in UI, lays it out under the header,
 * ticks it and takes it down again. A UI comes in through installUI and setPlugInUI, which hand it
 * to the host base, the holder and the header; its bounds then pass through updateLayout to the
 * child sizes and, by onUISizeChanged, to the editor object. mTickWanted and mHostWindowHidden
 * together decide whether the timer runs, so updateTimer has to follow a change of either. The
 * look-and-feel, the command manager and the render options are shared between views.
 */
#include "shell/view/KXShell_ViewComponent.h"

#include "core/menu/KXNativePopupMenu.h"
#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXPreferences.h"
#include "shell/editors/KXHostWindowWatch.h"
#include "shell/editors/KXTooltipWindow.h"
#include "shell/panels/KXCallOutBox.h"
#include "shell/view/KXPlugInUI.h"
#include "shell/view/KXPlugInUIParameterHandler.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_GUI.h"
#include "widgets/base/KXPopupTextWidget.h"
#include "widgets/base/KXWidget.h"
#include "widgets/theme/KXLookAndFeel.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kTickHz = 30;
constexpr const char* kUseLayerKey = "useLayer";
constexpr const char* kUseAsyncKey = "useAsync";
constexpr const char* kUseBackingImagesKey = "useBackingImages";

// The command manager lives while views do: made with the first, deleted with the last, so it
// never dies in static destruction after the framework has shut down.
struct CommandManagerHolder
{
    std::unique_ptr<juce::ApplicationCommandManager> manager;
    // Counted up in the view's constructor and down in its destructor; the manager is deleted when
    // it comes back to 0.
    int views = 0;
};

CommandManagerHolder& commandManagerHolder()
{
    static CommandManagerHolder holder;
    return holder;
}

void setLookAndFeelColours (juce::LookAndFeel& lf)
{
    // JUCE changes saturation in HSB, where brightness is the largest channel. That is ff here, so
    // removing the saturation gives plain white, not a light grey.
    lf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeeeeff).withSaturation (0.0f));
    lf.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3f9afa));
    lf.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    lf.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    lf.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff96c3f1));
    lf.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffd0d0d0));
    lf.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff96c3f1));
}
} // namespace

juce::ApplicationCommandManager& getCommandManager()
{
    auto& holder = commandManagerHolder();
    if (holder.manager == nullptr)
        holder.manager = std::make_unique<juce::ApplicationCommandManager>();
    return *holder.manager;
}

KXShell_ViewComponent* createShellViewComponent (KXShell_GUI* editor)
{
    return new KXShell_ViewComponent (editor);
}

KXShell_ViewComponent::RenderOptions& KXShell_ViewComponent::getRenderOptions()
{
    static RenderOptions options;
    return options;
}

void KXShell_ViewComponent::fillRenderOptionsMenu (KXNativePopupMenu& menu)
{
    const auto& o = getRenderOptions();
    menu.addItem (1, "Use Layer", true, o.useLayer);
    // Async can be chosen only while the layer is on, and its tick is hidden otherwise. The stored
    // useAsync is left alone: with async on, switching the layer off clears the tick, and
    // switching it on again brings the tick back.
    menu.addItem (2, "Use Async", o.useLayer, o.useLayer && o.useAsync);
    menu.addItem (3, "Use Backing Image", true, o.useBackingImages);
}

void KXShell_ViewComponent::applyRenderOptionChoice (int chosen)
{
    auto& o = getRenderOptions();
    switch (chosen)
    {
        case 1: o.useLayer = ! o.useLayer; break;
        case 2: o.useAsync = ! o.useAsync; break;
        case 3: o.useBackingImages = ! o.useBackingImages; break;
        default: return;
    }
    if (auto* prefs = getPluginPreferences())
    {
        prefs->setValue (kUseLayerKey, juce::var (o.useLayer));
        prefs->setValue (kUseAsyncKey, juce::var (o.useAsync));
        prefs->setValue (kUseBackingImagesKey, juce::var (o.useBackingImages));
    }
}

//==============================================================================
KXShell_ViewComponent::KXShell_ViewComponent (KXShell_GUI* editor)
    : mEditor (editor)
{
    ++commandManagerHolder().views;
    setLookAndFeelColours (KXLookAndFeel::acquireShared());
    mHolder.setScrollBarsShown (false);
    mController = std::make_unique<KXShellParameterController> (editor);

    // The options are one static object, so each new view reloads them from the preferences for
    // the views already open as well.
    auto& options = getRenderOptions();
    options.useLayer = getPluginPreferenceBool (kUseLayerKey, false);
    options.useAsync = getPluginPreferenceBool (kUseAsyncKey, false);
    options.useBackingImages = getPluginPreferenceBool (kUseBackingImagesKey, true);
    KXWidget::setDefaultWheelPolicy (1);

    setVisible (true);
    // An opaque component must cover its whole area itself, which the fillAll in paint does.
    setOpaque (true);
    // With nested children included, clicks on any child arrive here too, and a click on the view
    // itself arrives twice: once directly and once through this listener. mouseDown sorts these
    // out with eventComponent and mMenuGuard.
    addMouseListener (this, true);
    // The tooltips rest while the mouse is away from every editor; coming in wakes them.
    KXTooltipWindow::wakeOnMouseEnter (*this);
    addAndMakeVisible (mHolder);
    addAndMakeVisible (mHeader);
    addAndMakeVisible (mShadow);

    // Both callbacks are set before installUI, because installing a UI can already run
    // updateLayout, which reports the size through onUISizeChanged.
    onUISizeChanged = [this] {
        return mEditor->setViewContainerSize (mHolder.getHeight() + mHeader.getHeight(), mHolder.getWidth() + mContentInset);
    };
    onHelpEnabled = [this] (bool on) { mEditor->setTooltipsEnabled (on); };

    if (auto* plugIn = editor != nullptr ? editor->getPlugIn() : nullptr)
        if (auto* ui = plugIn->createPlugInUI (0))
            installUI (ui);

    // Reports the size even when no UI was installed, or when its bounds equalled the initial
    // mRequestedBounds and updateLayout was therefore skipped.
    onUISizeChanged();
    setSize (std::max (mHolder.getWidth(), mHeader.getWidth()), mHeader.getHeight() + mHolder.getHeight());
    updateTimer();
}

KXShell_ViewComponent::~KXShell_ViewComponent()
{
    // The tick and the window watch end first, since both call back into this view and would
    // otherwise meet a half-dismantled one.
    stopTimer();
    mHostWindowWatch.reset();
    // Takes back the hidden note this view made in hostWindowHidden, which endHiddenState can no
    // longer do.
    if (mHostWindowHidden)
        noteSharedTooltipUserHidden (false);
    removeMouseListener (this);
    // The holder lets go of the UI before the UI dies; the UI then leaves this host.
    mHolder.setPlugInUI (nullptr);
    mHeader.setPlugInUI (nullptr, nullptr, -1);
    if (auto* ui = getPlugInUI())
        ui->setUIHost (nullptr);
    mOwnedUI.reset();
    KXLookAndFeel::releaseShared();
    if (--commandManagerHolder().views == 0)
        commandManagerHolder().manager.reset();
}

void KXShell_ViewComponent::installUI (IKXPlugInUI* ui)
{
    auto* plugIn = mEditor->getPlugIn();
    // The rate is set before the UI is shown; 44100 stands in when the editor object has no
    // instance.
    ui->setSampleRate (plugIn != nullptr ? plugIn->getSampleRate() : 44100.0);
    setPlugInUI (ui, nullptr, -1);
    ui->setParameterController (mController.get());
    mHeader.setParameterController (mController.get());
    // The pause belongs to the parameter handler of one UI, so a UI that arrives while the window
    // is hidden has to be paused separately.
    if (mHostWindowHidden)
        setUIDeliveryPaused (true);
}

void KXShell_ViewComponent::reloadPlugInUI()
{
    auto* plugIn = mEditor->getPlugIn();
    if (plugIn == nullptr)
        return;
    if (auto* ui = plugIn->createPlugInUI (0))
        installUI (ui);
}

void KXShell_ViewComponent::closeOpenedWindows()
{
    // The editor's root: a value entry lies there, over the whole panel, and a format's editor
    // may hold this view in a component of its own.
    auto* root = getTopLevelComponent();
    // First the menu: this may run inside its loop (a close from another thread, dispatched by
    // that loop), which returns once the call is over.
    KXNativePopupMenu::dismissShownWithin (*root);
    mHeader.closeBoxes();

    // Closing one component changes the manager's list and may delete others, so the matches are
    // collected first and held by SafePointers, which turn null when their component dies. Modal
    // components outside this root, such as those of another editor, are left open.
    std::vector<juce::Component::SafePointer<juce::Component>> modal;
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* c = manager.getModalComponent (i); c != nullptr && root->isParentOf (c))
            modal.emplace_back (c);
    for (auto& c : modal)
    {
        if (auto* entry = dynamic_cast<KXPopupTextWidget*> (c.getComponent()))
            KXPopupTextWidget::close (entry); // Escape's way: the text is not applied
        else if (auto* box = dynamic_cast<juce::CallOutBox*> (c.getComponent()))
            KXCallOutBox::closeNow (*box);
        else if (c != nullptr)
            c->exitModalState (0);
    }

    if (auto* tooltips = getSharedTooltipWindow())
        tooltips->hideTipWithin (*root);
}

void KXShell_ViewComponent::setHostWindow (uint64_t hostWindow)
{
    // The old watch goes first, so that its callbacks cannot change the hidden state while the
    // view moves to another window.
    mHostWindowWatch.reset();
    endHiddenState (false);
    if (hostWindow != 0)
        mHostWindowWatch = std::make_unique<KXHostWindowWatch> (hostWindow, [this] { hostWindowHidden(); }, [this] { hostWindowShown(); });
}

void KXShell_ViewComponent::hostWindowHidden()
{
    closeOpenedWindows();
    // A repeated notice still closes what was opened since, but must not note the tooltip as
    // hidden a second time: endHiddenState takes that note back just once.
    if (mHostWindowHidden)
        return;
    mHostWindowHidden = true;
    updateTimer();
    setUIDeliveryPaused (true);
    noteSharedTooltipUserHidden (true);
    if (onHostWindowHiddenChanged)
        onHostWindowHiddenChanged (true);
}

void KXShell_ViewComponent::hostWindowShown()
{
    // The window back first, so that what the catching up changes is in its first paint.
    if (mHostWindowHidden && onHostWindowHiddenChanged)
        onHostWindowHiddenChanged (false);
    endHiddenState (true);
}

void KXShell_ViewComponent::endHiddenState (bool shown)
{
    if (! mHostWindowHidden)
        return;
    // Cleared before updateTimer, which would otherwise keep the timer stopped.
    mHostWindowHidden = false;
    noteSharedTooltipUserHidden (false);
    // What changed meanwhile is shown at once, not a tick later.
    setUIDeliveryPaused (false);
    // A view whose tick was switched off by setTicking gets no catch-up tick either.
    if (shown && mTickWanted)
        timerCallback();
    updateTimer();
}

void KXShell_ViewComponent::setUIDeliveryPaused (bool paused)
{
    if (auto* ui = dynamic_cast<KXPlugInUI*> (getPlugInUI()))
        if (auto* handler = ui->getParameterHandler())
            handler->setPaused (paused);
}

int KXShell_ViewComponent::setControlHighlight (const char* parameterId, bool on, int colourCode)
{
    // Packs up to four characters with the first in the top byte: "abBl" gives 0x6162426C, and the
    // shorter "ab" gives 0x61620000. The cast to unsigned char keeps characters above 127 from
    // spreading their sign bit over the higher bytes. A null text gives 0.
    uint32_t code = 0;
    for (int i = 0; i < 4 && parameterId != nullptr && parameterId[i] != 0; ++i)
        code |= static_cast<uint32_t> (static_cast<unsigned char> (parameterId[i])) << (24 - 8 * i);
    mHolder.setControlHighlight (code, on, colourCode);
    return 0;
}

//==============================================================================
void KXShell_ViewComponent::setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex)
{
    KXPlugInUIHost::setPlugInUI (ui, nullptr, -1);
    mHolder.setPlugInUI (ui);
    // Resetting a unique_ptr to the pointer it already holds would delete the UI being installed.
    // The holder has been given the new UI by now, so it no longer shows the one deleted here.
    if (ui != mOwnedUI.get())
        mOwnedUI.reset (ui);
    mHeader.setPlugInUI (ui, context, contextIndex);
    if (ui != nullptr)
        setPlugInUIBounds (ui->getUIBounds());
}

void KXShell_ViewComponent::clearPlugInUI()
{
    if (mHolder.getPlugInUI() == nullptr)
        return;
    // The UI is only taken off display: mOwnedUI keeps it until another is installed or the view
    // dies.
    KXPlugInUIHost::clearPlugInUI();
    mHolder.setPlugInUI (nullptr);
    mHeader.setPlugInUI (nullptr, nullptr, -1);
}

bool KXShell_ViewComponent::setPlugInUIBounds (const KXRect& bounds)
{
    // Equal bounds need no new layout, so swapping in a UI of the same size sends the host no
    // resize request.
    if (bounds == mRequestedBounds)
        return true;
    mRequestedBounds = bounds;
    updateLayout();
    return true;
}

void KXShell_ViewComponent::updateLayout()
{
    const int contentWidth = mRequestedBounds.getWidth();
    const int contentHeight = mRequestedBounds.getHeight();
    // The header's minimum can widen the content. With content 600, inset 20 and a header minimum
    // of 700, the total is 700 and the holder gets 680.
    const int totalWidth = std::max (contentWidth + mContentInset, mHeader.getMinimumWidth());
    mHeader.setSize (totalWidth, mHeader.getHeight());
    // Resizing the header may already have brought the holder to its final size through
    // childBoundsChanged and resized. Setting an unchanged size would not call resized, so it is
    // called directly to make the holder lay out the current UI.
    if (mHolder.getWidth() == totalWidth - mContentInset && mHolder.getHeight() == contentHeight)
        mHolder.resized();
    else
        mHolder.setSize (totalWidth - mContentInset, contentHeight);
    if (onUISizeChanged)
        onUISizeChanged();
}

void KXShell_ViewComponent::setHelpEnabled (bool enabled)
{
    if (onHelpEnabled)
        onHelpEnabled (enabled);
}

void KXShell_ViewComponent::parameterChanged (int index, double value)
{
    mHeader.parameterChanged (index, value);
    // The UI replaced the whole state; the host still shows the values from before.
    if (index < 0 && mEditor != nullptr)
        mEditor->allParametersChanged();
}

void KXShell_ViewComponent::setContentInset (int inset)
{
    if (inset == mContentInset)
        return;
    mContentInset = inset;
    updateLayout();
}

//==============================================================================
void KXShell_ViewComponent::setTicking (bool on)
{
    mTickWanted = on;
    updateTimer();
}

void KXShell_ViewComponent::updateTimer()
{
    // A running timer is not started again, because that would restart its interval and delay the
    // next tick.
    if (! mTickWanted || mHostWindowHidden)
        stopTimer();
    else if (! isTimerRunning())
        startTimerHz (kTickHz);
}

void KXShell_ViewComponent::timerCallback()
{
    auto* ui = getPlugInUI();
    // Compares the editor object's instance with the one the UI was made for. When the new
    // instance is null, reloadPlugInUI does nothing and the old UI stays installed.
    if (ui != nullptr && mEditor->getPlugIn() != ui->getOwnerPlugIn())
        reloadPlugInUI();
    mHolder.tickPlugInUI();
}

void KXShell_ViewComponent::mouseDown (const juce::MouseEvent& e)
{
    if (mMenuGuard || e.eventComponent != this)
        return;
    if (e.mods.isRightButtonDown())
    {
        KXNativePopupMenu menu (this);
        fillRenderOptionsMenu (menu);
        const int chosen = menu.show (0);
        applyRenderOptionChoice (chosen);
    }
    // Set after any click on the view, so that the second delivery of the same click does not open
    // the menu again. It is cleared by mouseUp or by the posted message, whichever comes first.
    mMenuGuard = true;
    // The view may be deleted before the message runs; the SafePointer then yields null and
    // nothing is touched.
    juce::Component::SafePointer<KXShell_ViewComponent> weak (this);
    KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([weak] {
        if (auto* view = weak.getComponent())
            view->mMenuGuard = false;
    }));
}

void KXShell_ViewComponent::mouseUp (const juce::MouseEvent&)
{
    mMenuGuard = false;
}

void KXShell_ViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.5f));
}

void KXShell_ViewComponent::resized()
{
    const int headerHeight = mHeader.getHeight();
    mHeader.setSize (getWidth(), headerHeight);
    mHolder.setBounds (mContentInset, headerHeight, getWidth() - mContentInset, getHeight() - headerHeight);
    // The shadow lies over the holder's top 4 pixels; it was added last and is therefore drawn
    // above it.
    mShadow.setBounds (0, headerHeight, getWidth(), 4);
}

void KXShell_ViewComponent::childBoundsChanged (juce::Component* child)
{
    // A child that resizes itself sets the view's size from here, and resized then fits the other
    // child to it. This comes to rest because JUCE sends no further notice once the bounds stay
    // the same.
    if (child == &mHolder)
        setSize (mHolder.getWidth() + mContentInset, mHolder.getHeight() + mHeader.getHeight());
    else if (child == &mHeader)
        setSize (mHeader.getWidth(), mHeader.getHeight() + mHolder.getHeight());
}
