/*
 * Connects a plug-in's panel to the plug-in, its environment and the host that shows the panel. An
 * edit made in the panel runs through beginParameterGesture, setParameterFromUI and
 * endParameterGesture to the parameter controller and the plug-in; a change reported back arrives
 * in parameterChanged or parametersChanged and goes on to the host and the panel's hook. The
 * plug-in, environment and host pointers may each be null, and the methods test them before use,
 * so a panel detached from its plug-in still answers with defaults. The painting code at the end
 * keeps scaled copies of the background and of the images below it.
 */
#include "shell/view/KXPlugInUI.h"

#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/presets/KXGenericPreset.h"
#include "shell/view/IKXPlugInUIHost.h"
#include "shell/view/KXPlugInUIParameterHandler.h"
#include "widgets/base/KXWidget.h"

#include <functional>
#include <utility>

namespace
{
// Widgets render their cached look from the panel they sit in; the panel is a shell class, so
// the shell tells the widget library how to find it.
const bool cachingRootInstalled = [] {
    // Runs during static initialisation, so no panel has to be constructed for the finder to be in
    // place.
    KXWidget::setCachingRootFinder (findEnclosingPlugInUI);
    return true;
}();

// Stands for "no parameter" when there is no plug-in. getParameterIndex returns the same bits as
// an int, which reads as -1.
constexpr uint32_t kNoParameter = 0xFFFFFFFF;
constexpr uint32_t kSideChainInputRole = 22;

juce::Image scaledCopy (const juce::Image& image, int width, int height)
{
    // A side that comes out as 0 is raised to 1, so a panel with no width still gets a valid
    // image: 0 x 40 becomes 1 x 40.
    auto copy = image.rescaled (juce::jmax (1, width), juce::jmax (1, height), juce::Graphics::highResamplingQuality);
    copy.getProperties()->set ("opaque", true);
    return copy;
}
} // namespace

juce::Component* findEnclosingPlugInUI (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    // The search starts at the parent, so a panel passed in is not its own answer. A component
    // outside any panel gets its top-level component, which is the component itself if it has no
    // parent.
    for (auto* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<KXPlugInUI*> (c) != nullptr)
            return c;
    return component->getTopLevelComponent();
}

KXPlugInUI::KXPlugInUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment)
    : KXEditContainer (static_cast<KXDumpableLayout*> (this)),
      mOwnerPlugIn (plugIn),
      mPlugIn (plugIn),
      mEnvironment (environment)
{
    // Only marks the constant as used; the finder was installed by its initialiser.
    juce::ignoreUnused (cachingRootInstalled);
    setWantsKeyboardFocus (true);
    addHandlerFor (plugIn);
}

KXPlugInUI::~KXPlugInUI()
{
    // The plug-in given to the constructor is told, even if setPlugIn has since pointed mPlugIn at
    // another one. After detachFromPlugIn the pointer is null and no call is made.
    if (mOwnerPlugIn != nullptr)
        mOwnerPlugIn->plugInUIClosed (this);
    removeHandler();
    // mUIHost is emptied before the call, so anything the host calls back on this panel finds no
    // host.
    if (auto* host = std::exchange (mUIHost, nullptr))
        host->clearPlugInUI();
}

void KXPlugInUI::addHandlerFor (IQRAPlugIn* plugIn)
{
    // The panel owns the handler and the environment gets a plain pointer to it, so removeHandler
    // has to unregister it before destroying it.
    mParameterHandler = std::make_unique<KXPlugInUIParameterHandler> (plugIn, this);
    if (mEnvironment != nullptr)
        mEnvironment->addParameterHandler (mParameterHandler.get());
}

void KXPlugInUI::removeHandler()
{
    if (mEnvironment != nullptr && mParameterHandler != nullptr)
        mEnvironment->removeParameterHandler (mParameterHandler.get());
    mParameterHandler.reset();
}

//==============================================================================
void KXPlugInUI::release()
{
    // With a host, the host is asked to clear the panel, and mUIHost is already null by then, so a
    // destructor run from that call does not ask a second time. Without a host the panel deletes
    // itself: it must have been created with new, and the caller may not touch it afterwards.
    if (auto* host = std::exchange (mUIHost, nullptr))
        host->clearPlugInUI();
    else
        delete this;
}

void KXPlugInUI::plugInInfoChanged() { channelNameChanged(); }
void KXPlugInUI::plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) { plugInListChangedHook (kind, plugIn); }

IQRAPlugInType* KXPlugInUI::getPlugInType()
{
    return mPlugIn != nullptr ? mPlugIn->getPlugInType() : nullptr;
}

std::string KXPlugInUI::getDisplayModeTooltip()
{
    return "UI Display Mode: Click to cycle through display modes/pane visibility";
}

void KXPlugInUI::setHelpEnabled (bool enabled)
{
    mHelpEnabled = enabled;
    if (mUIHost != nullptr)
        mUIHost->setHelpEnabled (enabled);
}

void KXPlugInUI::setDisplayMode (int mode)
{
    if (mode == mDisplayMode)
        return;
    // The new mode is stored before the hook runs, so the hook already reads it. Setting the
    // current mode again calls no hook; setMagnification follows the same rule.
    mDisplayMode = mode;
    displayModeChanged();
}

void KXPlugInUI::setMagnification (int percent)
{
    if (percent == mMagnification)
        return;
    mMagnification = percent;
    magnificationChanged();
}

int KXPlugInUI::getMaxOversamplingExponent() { return mPlugIn != nullptr ? mPlugIn->getMaxOversamplingExponent() : 0; }
int KXPlugInUI::getOversamplingExponent() { return mPlugIn != nullptr ? mPlugIn->getOversamplingExponent() : 0; }

bool KXPlugInUI::setPlugIn (IQRAPlugIn* plugIn)
{
    if (plugIn == mPlugIn)
        return false;
    // mOwnerPlugIn stays as it was. The old handler is unregistered and destroyed before one for
    // the new plug-in takes its place, so the two are never registered together. The result tells
    // the caller whether anything changed.
    mPlugIn = plugIn;
    removeHandler();
    addHandlerFor (plugIn);
    setParameterController (plugIn != nullptr ? plugIn->getParameterController() : nullptr);
    return true;
}

//==============================================================================
void KXPlugInUI::parameterChanged (int index, double value)
{
    // The host hears of the change before the panel's own hook. The hook runs without a host too.
    if (mUIHost != nullptr)
        mUIHost->parameterChanged (index, value);
    parameterChangedHook (index, value);
}

void KXPlugInUI::parametersChanged (int count, const int* indices, const double* values)
{
    // Without a host the whole batch is skipped, hooks included.
    if (mUIHost == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        mUIHost->parameterChanged (indices[i], values[i]);
        parameterChangedHook (indices[i], values[i]);
    }
}

void KXPlugInUI::refreshAllParameters()
{
    if (mPlugIn == nullptr)
        return;
    const int n = mPlugIn->getNumParameters();
    // All values are read before the first one is reported, so nothing a hook does can alter a
    // value still to be read. A negative count gives empty arrays, and parametersChanged ignores
    // it.
    std::vector<int> indices ((size_t) juce::jmax (0, n));
    std::vector<double> values (indices.size());
    for (int i = 0; i < n; ++i)
    {
        indices[(size_t) i] = i;
        values[(size_t) i] = mPlugIn->getParameterValue (i);
    }
    parametersChanged (n, indices.data(), values.data());
}

//==============================================================================
QRAPlugInSnapshot* KXPlugInUI::createDefaultSnapshot()
{
    return mPlugIn != nullptr ? mPlugIn->createDefaultSnapshotRecord() : nullptr;
}

QRAPlugInSnapshot* KXPlugInUI::createSnapshot()
{
    return mPlugIn != nullptr ? mPlugIn->createSnapshot (false) : nullptr;
}

void KXPlugInUI::applySnapshot (QRAPlugInSnapshot* snapshot, bool flag)
{
    if (mPlugIn == nullptr)
        return;
    // The order matters: stateApplied runs once the plug-in holds the new values, and the host is
    // told last. Index -1 stands for the state as a whole rather than one parameter.
    mPlugIn->restoreSnapshot (snapshot, flag ? 1 : 0);
    stateApplied();
    if (mUIHost != nullptr)
        mUIHost->parameterChanged (-1, 0.0);
}

void KXPlugInUI::setCurrentPresetReference (uint64_t reference)
{
    if (mPlugIn != nullptr)
        mPlugIn->setCurrentPresetReference (reference);
    savedStateChanged();
}

void KXPlugInUI::savedStateChanged()
{
    // The reference is saved with the state, though no value changed: the host is told as for a
    // whole new state, and asks to save it.
    if (mUIHost != nullptr)
        mUIHost->parameterChanged (-1, 0.0);
}

bool KXPlugInUI::snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b)
{
    return mPlugIn != nullptr && mPlugIn->snapshotsAreEquivalent (a, b);
}

bool KXPlugInUI::matchesCurrentState (QRAPlugInSnapshot* snapshot)
{
    return mPlugIn != nullptr && mPlugIn->snapshotMatchesCurrentValues (snapshot);
}

bool KXPlugInUI::usesGenericPresets()
{
    return mPlugIn != nullptr && mPlugIn->usesGenericPresetSnapshots();
}

void KXPlugInUI::loadPreset (const KXGenericPreset& preset, uint8_t flag)
{
    if (mPlugIn != nullptr)
    {
        mPlugIn->loadPreset (preset, flag, nullptr);
        stateApplied();
    }
    // The host is told even when there was no plug-in to load the preset into; stateApplied runs
    // only after a real load.
    if (mUIHost != nullptr)
        mUIHost->parameterChanged (-1, 0.0);
}

void KXPlugInUI::applyPresetRecord (const KXGenericPreset& preset, int flags)
{
    // Unlike loadPreset, this calls neither stateApplied nor the host.
    if (mPlugIn != nullptr)
        mPlugIn->loadPresetMapped (preset, flags);
}

void KXPlugInUI::getCurrentPreset (KXGenericPreset& preset)
{
    if (mPlugIn != nullptr)
        mPlugIn->getCurrentPreset (preset, false);
    else
        preset = KXGenericPreset();
}

void KXPlugInUI::getDefaultPreset (KXGenericPreset& preset)
{
    if (mPlugIn != nullptr)
        mPlugIn->getDefaultPreset (preset);
    else
        preset = KXGenericPreset();
}

bool KXPlugInUI::currentStateMatchesPreset (const KXGenericPreset& preset)
{
    return mPlugIn != nullptr && mPlugIn->currentStateMatchesPreset (preset);
}

bool KXPlugInUI::isPresetCompatible (const KXGenericPreset& preset)
{
    return mPlugIn != nullptr && mPlugIn->isPresetCompatible (preset);
}

bool KXPlugInUI::requestBounds (const KXRect& bounds)
{
    return mUIHost != nullptr && mUIHost->setPlugInUIBounds (bounds);
}

void KXPlugInUI::accumulateParameterUpdates()
{
    if (mPlugIn != nullptr)
        mPlugIn->beginAccumulatingUpdates();
}

void KXPlugInUI::flushParameterUpdates()
{
    if (mPlugIn != nullptr)
        mPlugIn->flushAccumulatedUpdates();
}

std::vector<std::string> KXPlugInUI::getParameterValueTexts (int index)
{
    std::vector<std::string> texts;
    if (mPlugIn == nullptr)
        return texts;
    const double maximum = mPlugIn->getParameterMax (index);
    // Steps through whole numbers with both ends included, so entry i belongs to the truncated
    // minimum plus i. A range of 0 to 3 gives four texts; 0 to 2.5 gives three, for 0, 1 and 2.
    for (int v = (int) mPlugIn->getParameterMin (index); v <= maximum; ++v)
    {
        char buffer[128] = {};
        mPlugIn->formatParameterValue (index, v, buffer, (int32_t) sizeof (buffer));
        // Ends the text inside the buffer even if the plug-in filled all 128 bytes.
        buffer[sizeof (buffer) - 1] = 0;
        texts.emplace_back (buffer);
    }
    return texts;
}

uint32_t KXPlugInUI::getParameterID (int index)
{
    return mPlugIn != nullptr ? mPlugIn->getParameterId (index) : kNoParameter;
}

int KXPlugInUI::getParameterIndex (uint32_t id)
{
    return mPlugIn != nullptr ? mPlugIn->findParameterIndex (id) : (int) kNoParameter;
}

void KXPlugInUI::performParameterChange (int index, double value)
{
    // A single change is wrapped in a complete gesture, so the controller and the plug-in see
    // touch, value and release in that order.
    beginParameterGesture (index);
    setParameterFromUI (index, value);
    endParameterGesture (index);
}

void KXPlugInUI::restoreParameterValue (int32_t index, double value)
{
    performParameterChange (index, value);
}

void KXPlugInUI::setSnapshotBlend (double position)
{
    // Both arguments get the same position. The blend can move many values at once, so the host is
    // told of a whole new state.
    if (mPlugIn != nullptr)
        mPlugIn->setSnapshotBlend ((float) position, (float) position);
    if (mUIHost != nullptr)
        mUIHost->parameterChanged (-1, 0.0);
}

void KXPlugInUI::setUIHost (IKXPlugInUIHost* host)
{
    // The "will" hooks run while mUIHost still holds the previous host, the "did" hooks after it
    // has changed. Setting the same host again skips the first kind but still refreshes the
    // widgets and calls didAttachToHost.
    if (host != mUIHost)
    {
        if (host != nullptr)
            willAttachToHost (host);
        else
            willDetachFromHost (mUIHost);
    }
    mUIHost = host;

    if (host == nullptr)
    {
        didDetachFromHost();
        return;
    }

    // A new host may show the panel at another pixel scale: every cached widget look is redone.
    std::function<void (juce::Component&)> refresh = [&refresh] (juce::Component& parent) {
        // Every level is visited, because widgets may sit inside components that are not widgets.
        // The function refers to itself by reference, which holds because it is a local that
        // outlives all its calls.
        for (auto* child : parent.getChildren())
        {
            refresh (*child);
            if (auto* widget = dynamic_cast<KXWidget*> (child))
            {
                widget->invalidateCachedImage();
                widget->repaint();
            }
        }
    };
    refresh (*this);
    didAttachToHost (host);
}

//==============================================================================
void KXPlugInUI::beginParameterGesture (int index)
{
    // The controller knows parameters by ID and the plug-in by index, hence the conversion. The
    // hook comes last, when both have been told.
    if (mParameterController != nullptr)
        mParameterController->touchParameter (getParameterID (index));
    if (mPlugIn != nullptr)
        mPlugIn->beginParameterGesture (index);
    parameterGestureBegan (index);
}

void KXPlugInUI::endParameterGesture (int index)
{
    if (mParameterController != nullptr)
        mParameterController->releaseParameter (getParameterID (index));
    if (mPlugIn != nullptr)
        mPlugIn->endParameterGesture (index);
    parameterGestureEnded (index);
}

void KXPlugInUI::setParameterFromUI (int index, double value)
{
    // Stays set for the whole call, so code reached from the controller or the plug-in can tell
    // that the change started in the panel.
    mSettingFromUI = true;
    const uint32_t id = getParameterID (index);
    // beginUse gets the address of the value, so what is sent on is whatever it leaves there. If
    // it returns false, nothing is sent and endUse is not called, which keeps the two paired.
    if (beginUse (id, &value))
    {
        if (mParameterController != nullptr)
            mParameterController->notifyParameterChanged (id, value, nullptr);
        if (mPlugIn != nullptr)
            mPlugIn->setParameterValue (index, value, true);
        endUse (id, value);
    }
    mSettingFromUI = false;
}

void KXPlugInUI::setParameterFromUIById (uint32_t id, double value)
{
    setParameterFromUI (getParameterIndex (id), value);
}

void KXPlugInUI::setParameterValues (int count, const int* indices, const double* values)
{
    if (mPlugIn == nullptr || count <= 0)
        return;
    // The plug-in takes unsigned indices, so they are copied into an array of that type. Both
    // input arrays must hold at least count entries.
    const std::vector<uint32_t> asIndices (indices, indices + count);
    mPlugIn->setParameterValues (count, asIndices.data(), values);
}

bool KXPlugInUI::beginUse (uint32_t, double*)
{
    // Counts the changes in progress; endUse takes the count back down, so it is 0 again when each
    // accepted change has ended.
    ++mUseCounter;
    return true;
}

void KXPlugInUI::endUse (uint32_t, double)
{
    --mUseCounter;
}

void KXPlugInUI::setBypassed (bool bypassed)
{
    if (mPlugIn != nullptr)
        mPlugIn->setBypass (bypassed);
}

bool KXPlugInUI::isBypassed()
{
    return mPlugIn != nullptr && mPlugIn->isBypassed();
}

void KXPlugInUI::setCurrentPresetLocation (const KXPresetLocation& location)
{
    if (mPlugIn != nullptr)
        mPlugIn->setCurrentPresetRef (location);
    savedStateChanged();
}

KXPresetLocation KXPlugInUI::getCurrentPresetLocation()
{
    KXPresetLocation location;
    if (mPlugIn != nullptr)
        mPlugIn->getCurrentPresetRef (location);
    return location;
}

bool KXPlugInUI::canRestoreSnapshot (QRAPlugInSnapshot* snapshot)
{
    return mPlugIn != nullptr && mPlugIn->canRestoreSnapshot (snapshot);
}

bool KXPlugInUI::hasSideChainInput()
{
    if (mPlugIn == nullptr)
        return false;
    for (int i = 0; i < mPlugIn->getNumInputs(); ++i)
        if (mPlugIn->getInputChannelRole (i) == kSideChainInputRole)
            return true;
    return false;
}

int KXPlugInUI::detachFromPlugIn()
{
    // Must come before mEnvironment is cleared, or the environment would keep a pointer to the
    // handler. The handler object itself lives on until the destructor, which then finds no
    // environment or owner to call.
    if (mEnvironment != nullptr && mParameterHandler != nullptr)
        mEnvironment->removeParameterHandler (mParameterHandler.get());
    mPlugIn = nullptr;
    mOwnerPlugIn = nullptr;
    mEnvironment = nullptr;
    return 0;
}

//==============================================================================
juce::Colour KXPlugInUI::getColour() const
{
    return mHasOwnColour ? mOwnColour : KXParentColorSource::getColour();
}

void KXPlugInUI::setOwnColour (juce::Colour colour)
{
    mOwnColour = colour;
    mHasOwnColour = true;
    repaint();
}

void KXPlugInUI::setBackgroundImage (const juce::Image& image, const juce::String& name)
{
    mBackgroundImage = image;
    mBackgroundImageName = name;
    repaint();
}

void KXPlugInUI::setBottomImages (std::vector<juce::Image> images, int bottomAreaHeight, bool draw)
{
    mBottomImages = std::move (images);
    // The scaled copies match the images by position, so they are dropped with the old list; paint
    // makes new ones even when the panel's size has not changed.
    mCachedBottomImages.clear();
    mBottomAreaHeight = bottomAreaHeight;
    mDrawBottomImages = draw;
    repaint();
}

void KXPlugInUI::paint (juce::Graphics& g)
{
    // Without a background image the colour fills the whole panel, and the bottom images are not
    // drawn either.
    if (! mBackgroundImage.isValid())
    {
        g.fillAll (getColour());
        return;
    }

    const float scale = KXWidget::getPhysicalPixelScale (g);
    // The cache is measured in physical pixels, with fractions cut off. A 600 x 400 panel with a
    // bottom area of 100 at scale 1.5 gives 900 x 450.
    const int w = (int) ((float) getWidth() * scale);
    const int h = (int) ((float) (getHeight() - mBottomAreaHeight) * scale);

    bool remade = false;
    // Images compare by the pixel data they share, not by content, so a replaced background is
    // noticed here and setBackgroundImage need not clear the cache.
    if (w != mCachedWidth || h != mCachedHeight || mCacheSource != mBackgroundImage || ! mCachedBackground.isValid())
    {
        remade = true;
        mCachedWidth = w;
        mCachedHeight = h;
        mCacheSource = mBackgroundImage;
        const double sx = (double) w / mBackgroundImage.getWidth();
        const double sy = (double) h / mBackgroundImage.getHeight();
        if (sx == 1.0 && sy == 1.0)
        {
            // An image that already has the right size is used directly, without a copy.
            mCachedBackground = mBackgroundImage;
        }
        else
        {
            // Panels with the same image name and size share one scaled copy through the
            // process-wide cache: "panel" at 900 x 450 has the key text "panel900x450". Different
            // pictures therefore need different names.
            const auto key = (mBackgroundImageName + juce::String::formatted ("%dx%d", w, h)).hashCode64();
            mCachedBackground = juce::ImageCache::getFromHashCode (key);
            if (! mCachedBackground.isValid())
            {
                mCachedBackground = scaledCopy (mBackgroundImage, w, h);
                juce::ImageCache::addImageToCache (mCachedBackground, key);
            }
        }
    }

    // Undoes the scale of the graphics context, so one pixel of the cached image falls on one
    // physical pixel.
    const auto toLogical = juce::AffineTransform::scale (1.0f / scale);
    g.drawImageTransformed (mCachedBackground, toLogical);

    if (! mDrawBottomImages || mBottomAreaHeight < 1)
        return;

    // y counts physical pixels and starts one below the background, at 451 for a height of 450.
    // Each transform moves first and scales afterwards, so at scale 1.5 this is about 300.7 in
    // panel coordinates.
    int y = mCachedBackground.getHeight() + 1;
    if (mBottomImages.empty())
    {
        // With no images of its own, the bottom area shows the background once more.
        g.drawImageTransformed (mCachedBackground, juce::AffineTransform::translation (0.0f, (float) y).scaled (1.0f / scale));
        return;
    }

    mCachedBottomImages.resize (mBottomImages.size());
    for (size_t i = 0; i < mBottomImages.size(); ++i)
    {
        const auto& image = mBottomImages[i];
        // An invalid image is passed over and takes up no height.
        if (! image.isValid())
            continue;
        auto& cached = mCachedBottomImages[i];
        // remade covers a change of width. A 1200 x 200 image at width 900 has factor 0.75 and
        // becomes 900 x 150, so after a start at 451 the next image is drawn at 601.
        if (remade || ! cached.isValid())
        {
            const double factor = (double) w / image.getWidth();
            cached = factor == 1.0 ? image : scaledCopy (image, w, juce::roundToInt (image.getHeight() * factor));
        }
        g.drawImageTransformed (cached, juce::AffineTransform::translation (0.0f, (float) y).scaled (1.0f / scale));
        y += cached.getHeight();
    }
}
