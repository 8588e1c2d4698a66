// JUCE's X connection is reached through its window system, declared with the X headers
// (before anything else includes the module without them).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/KXKeyboardFocusGate.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The contents embedded by this library now (message thread).
std::vector<const juce::Component*> embeddedContents;

Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The content's size in the display's pixels, which is what the holder is measured in.
void physicalSize (const juce::Component& content, double scale, unsigned int& width, unsigned int& height)
{
    // The content may sit away from the corner (a host's rectangle that does not start at 0, 0):
    // the holder reaches to its far edges.
    width = static_cast<unsigned int> (std::max (1, juce::roundToInt (content.getRight() * scale)));
    height = static_cast<unsigned int> (std::max (1, juce::roundToInt (content.getBottom() * scale)));
}

// Each request about the holder is followed by a sync: Xlib lets our connection's filter see an
// error only while it waits for a reply, and the holder dies with the host's window whenever the
// host destroys that first. An error read later, with the events, would reach the host's handler.

// On JUCE's connection, so that the server has the holder before JUCE asks for a window in it.
uint64_t makeHolder (uint64_t hostWindow, unsigned int width, unsigned int height)
{
    auto* display = juceDisplay();
    if (display == nullptr || hostWindow == 0)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetWindowAttributes attributes {};
    // Black as the editor's own background: what shows for the moment between the holder's map
    // and the content's first paint.
    attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
    attributes.border_pixel = 0;
    const auto holder = XCreateWindow (display, static_cast<::Window> (hostWindow), 0, 0, width, height, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    if (holder == 0)
        return 0;
    // What JUCE's own window announced to a socket that embeds it (XEmbed protocol version 0,
    // mapped): the socket maps the holder as it mapped JUCE's window.
    const Atom info = XInternAtom (display, "_XEMBED_INFO", False);
    const long value[2] = { 0, 1 };
    XChangeProperty (display, holder, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (value), 2);
    XMapWindow (display, holder);
    XSync (display, False); // see below
    return holder;
}
} // namespace

KXEditorEmbedding::KXEditorEmbedding (juce::Component& content, uint64_t hostWindow)
    : mContent (content), mHostWindow (hostWindow)
{
    embeddedContents.push_back (&mContent);
    KXEmbeddedWindow::guardConnection();
    KXEmbeddedWindow::noteEmbedded (hostWindow);
    // Measured again once the content's window knows its display's scale.
    unsigned int width = 0, height = 0;
    physicalSize (content, 1.0, width, height);
    mHolder = makeHolder (hostWindow, width, height);
    KXEmbeddedWindow::noteEmbedded (mHolder);
    // Before the content's window exists: nothing of the editor takes the host's keyboard.
    KXKeyboardFocusGate::attach (mContent, mHolder);
    putContentOnDesktop();
    mOuterWindow = mHolder != 0 ? mHolder : getContentWindow();
    fitHolder();
    mContent.addComponentListener (this);
}

KXEditorEmbedding::~KXEditorEmbedding()
{
    mContent.removeComponentListener (this);
    embeddedContents.erase (std::remove (embeddedContents.begin(), embeddedContents.end(), &mContent), embeddedContents.end());
    // While our windows still exist: the focus goes back to the host's window, not to wherever
    // X reverts it when they are destroyed.
    KXKeyboardFocusGate::detach (mContent);
    mContent.removeFromDesktop();
    mOuterWindow = 0;
    if (mHolder == 0)
        return;
    if (auto* display = juceDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Gone already when the host destroyed its window first: the error is filtered.
        XDestroyWindow (display, static_cast<::Window> (mHolder));
        XSync (display, False);
    }
}

void KXEditorEmbedding::setContentShown (bool shown)
{
    if (shown == isContentShown())
        return;
    if (shown)
        putContentOnDesktop();
    else
    {
        KXKeyboardFocusGate::giveBack (mContent);
        mContent.removeFromDesktop();
    }
}

bool KXEditorEmbedding::isContentShown() const
{
    return mContent.isOnDesktop();
}

uint64_t KXEditorEmbedding::getContentWindow() const
{
    auto* peer = mContent.getPeer();
    return peer != nullptr ? reinterpret_cast<uintptr_t> (peer->getNativeHandle()) : 0;
}

void KXEditorEmbedding::putContentOnDesktop()
{
    auto* display = juceDisplay();
    if (mHolder != 0 && display != nullptr)
    {
        // A window made in a holder that died with the host's window (destroyed while hidden)
        // would bring errors with the events. Asked with a reply, the holder's absence is
        // filtered, and the content stays off the desktop.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, static_cast<::Window> (mHolder), &attributes) == 0)
            return;
    }
    mContent.addToDesktop (0, reinterpret_cast<void*> (static_cast<uintptr_t> (mHolder != 0 ? mHolder : mHostWindow)));
    mContent.setVisible (true);
    KXEmbeddedWindow::noteEmbedded (getContentWindow());
    if (display != nullptr)
    {
        // The same for a holder that went in the meantime: its errors arrive now, filtered.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
}

void KXEditorEmbedding::fitHolder()
{
    auto* display = juceDisplay();
    auto* peer = mContent.getPeer();
    // Without the content's window the holder keeps the size it had: nothing shows in it.
    if (mHolder == 0 || display == nullptr || peer == nullptr)
        return;
    unsigned int width = 0, height = 0;
    physicalSize (mContent, peer->getPlatformScaleFactor(), width, height);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XResizeWindow (display, static_cast<::Window> (mHolder), width, height);
    XSync (display, False);
}

void KXEditorEmbedding::componentMovedOrResized (juce::Component&, bool, bool)
{
    fitHolder();
}

void KXEditorEmbedding::componentBroughtToFront (juce::Component&)
{
    // The framework brings a window to the front on each press in it, before it hands the press
    // on, and then brings the modal components back to the front; with them their editor's
    // content. It keeps one parent position for all embedded windows, so that content, in front
    // now, claims every point of this one's and gets the press at the same place (a Ctrl+click
    // on this editor's Comp opened the other's entry on its Comp). Ended first, as a click
    // elsewhere ends it, the modal component brings nothing back, and the press lands here.
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    const auto inOtherContent = [this] (const juce::Component& modal) {
        return std::any_of (embeddedContents.begin(), embeddedContents.end(), [&] (const juce::Component* content) {
            return content != &mContent && (content == &modal || content->isParentOf (&modal));
        });
    };
    // Nested ones one after the other, each as long as it gives way.
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        if (! inOtherContent (*modal))
            return;
        modal->inputAttemptWhenModal();
        if (juce::Component::getCurrentlyModalComponent() == modal)
            return;
    }
}
