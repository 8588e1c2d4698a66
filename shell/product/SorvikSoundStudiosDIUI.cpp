/*
 * Lays out the DI panel from static tables and adds its behaviour in code. The constructor hands
 * the tables to the base class, takes the stored magnification and picks the first background;
 * buildUI finds the built widgets by their four-character codes and gives the two click areas
 * their handler. A magnification change travels through magnificationChanged to the layout, the
 * host and the preferences, where the next panel reads it back. Registration ties the panel to the
 * plug-in type's UI name.
 */
#include "shell/product/SorvikSoundStudiosDIUI.h"

#include "core/model/QRAPlugInEnvironment.h"
#include "core/support/KXCodes.h"
#include "core/support/KXPreferences.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInType.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/images/KXResourceImages.h"
#include "widgets/menus/KXPopupMenuWidget.h"

#include <new>

namespace
{
constexpr uint32_t kDrive = KXFourCC ("driv");
constexpr uint32_t kComp = KXFourCC ("thrs");
constexpr uint32_t kOversampling = KXFourCC ("sOSe");
// Both areas get the same handler in buildUI, so either one flips to the other view, whichever is
// showing.
constexpr uint32_t kTopClickArea = KXFourCC ("uiMd");
constexpr uint32_t kBottomClickArea = KXFourCC ("uiM2");

// kWidgets holds pointers to these one-element lists, so they need static storage.
const uint32_t kDriveParameter[] = { kDrive };
const uint32_t kCompParameter[] = { kComp };
const uint32_t kOversamplingParameter[] = { kOversampling };
} // namespace

const KXKnobStripStyle SorvikSoundStudiosDIUI::kDriveStyle { -1, 3, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7F };
const KXKnobStripStyle SorvikSoundStudiosDIUI::kCompStyle { -1, 2, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7F };

// The same layout serves mono and stereo instances. The click areas come last, so they lie
// above the background's bevel.
const VNQControlAreaDescriptor SorvikSoundStudiosDIUI::kLayout[5] = {
    { KXFourCC ("bvl1"), 0, 0, 618, 334 },
    { kDrive, 22, 539, 64, 64 },
    { kComp, 90, 539, 64, 64 },
    { kTopClickArea, 86, 498, 38, 42 },
    { kBottomClickArea, 76, 80, 39, 42 },
};

// 'sOSe' has no place in the layout: the header bar offers the oversampling ratio.
const KXWidgetDescriptor SorvikSoundStudiosDIUI::kWidgets[6] = {
    { KXFourCC ("bvl1"), 12, "FaderEdge", nullptr, 0, nullptr, 0, nullptr, 0 },
    { kDrive, 1, "Drive", &kDriveStyle, 1, kDriveParameter, 0, nullptr, 0 },
    { kComp, 1, "Comp", &kCompStyle, 1, kCompParameter, 0, nullptr, 0 },
    { kOversampling, 23, "Oversample: ", nullptr, 1, kOversamplingParameter, 0, nullptr, 0 },
    { kTopClickArea, 47, " ", nullptr, 0, nullptr, 0, nullptr, 0 },
    { kBottomClickArea, 47, " ", nullptr, 0, nullptr, 0, nullptr, 0 },
};

// The row with code 0 and a null text ends the table; new texts go before it, and the size
// declared in the header grows with them.
const KXWidgetHelpEntry SorvikSoundStudiosDIUI::kHelp[3] = {
    { kDrive, "Set the Drive gain (in dB) into the transformer. Drive gain is compensated after transformer to maintain consistent level independent of drive." },
    { kComp, "Set the Threshold (in -dB) for the compressor. The higher the setting the sooner the compressor will kick in." },
    { 0, nullptr },
};

SorvikSoundStudiosDIUI::SorvikSoundStudiosDIUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment)
    : KXWidgetPluginUI (plugIn, environment, kLayout, kWidgets, kHelp)
{
    // Both ends are included: 40, 50 and so on up to 200 gives 17 choices.
    for (int m = kMinMagnification; m <= kMaxMagnification; m += kMagnificationStep)
        mMagnificationChoices.push_back (m);

    const int magnification = readStoredMagnification();
    // Taking the stored value is no user change: nothing is laid out or written back yet.
    mRestoringMagnification = true;
    setMagnification (magnification);
    mRestoringMagnification = false;

    // toggleBackground flips the flag before it picks an image, so starting from false opens the
    // panel on the top view.
    mShowingTop = false;
    toggleBackground();
    setOwnColour (juce::Colours::white);
    // magnificationChanged returns early while the value is restored, so the scale is stored here:
    // 150 % becomes 1.5.
    storeScale ((float) magnification / 100.0f);
}

int SorvikSoundStudiosDIUI::readStoredMagnification()
{
    auto* preferences = getGlobalPreferences();
    if (preferences == nullptr)
        return 100;
    const int stored = preferences->getIntValue (kMagnificationKey, 100);
    // A value no menu offers (a damaged or hand-edited file) would open a tiny or huge panel.
    return stored >= kMinMagnification && stored <= kMaxMagnification ? stored : 100;
}

bool SorvikSoundStudiosDIUI::buildUI()
{
    KXWidget::setParameterIndicatorsEnabled (false);
    // The base class makes the widgets from the tables, so the findWidget calls below depend on
    // this having succeeded.
    if (! KXWidgetPluginUI::buildUI())
        return false;

    for (const auto code : { kTopClickArea, kBottomClickArea })
    {
        // A widget that is absent or of another class gives null here and is skipped without
        // failing the build.
        if (auto* pill = dynamic_cast<KXPillToggleButton*> (findWidget (code)))
        {
            setPillImages (*pill, true, {}, {});
            // The press is refused and the button acts only: it never changes state, it only
            // flips the view.
            pill->setActionOnly (true);
            pill->setMouseDownHandler ([this] (KXTrackedMultistateButtonWidget*) {
                toggleBackground();
                return false;
            });
        }
    }

    if (auto* oversampling = dynamic_cast<KXPopupMenuWidget*> (findWidget (kOversampling)))
    {
        oversampling->setNameInline (true);
        oversampling->setName ("OS: ");
        oversampling->setHorizontalTextAlignment (1);
    }
    return true;
}

void SorvikSoundStudiosDIUI::toggleBackground()
{
    mShowingTop = ! mShowingTop;
    if (mShowingTop)
        setBackgroundImage (loadResourceImage (kTopImage), kTopImageName);
    else
        setBackgroundImage (loadResourceImage (kBottomImage), kBottomImageName);
    repaint();
}

void SorvikSoundStudiosDIUI::magnificationChanged()
{
    if (mRestoringMagnification)
        return;

    const int magnification = getMagnification();
    setScale ((float) magnification / 100.0f, false);
    // Read after setScale, so that the host is asked for the size at the new scale. The right and
    // bottom edges serve as width and height, which holds for bounds that start at 0, 0.
    const auto bounds = getUIBounds();
    setSize (bounds.right, bounds.bottom);
    requestBounds (bounds);
    repaint();

    // Without preferences the new size still applies to this panel, but it is not kept for the
    // next one.
    if (auto* preferences = getGlobalPreferences())
    {
        preferences->setValue (kMagnificationKey, magnification);
        preferences->saveIfNeeded();
    }
}

void registerSorvikSoundStudiosDIUI()
{
    QRAPlugInEnvironment::setNamedPlugInUIFactory (SorvikSoundStudiosDIPlugInType::kUIName,
                                                   [] (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment) -> IKXPlugInUI* {
                                                       // With nothrow a failed allocation gives a null UI
                                                       // instead of an exception in the caller.
                                                       return new (std::nothrow) SorvikSoundStudiosDIUI (plugIn, environment);
                                                   });
}
