#pragma once

#include "shell/widgetui/KXWidgetPluginUI.h"
#include "widgets/controls/KXKnobStripWidget.h"

#include <cstdint>

/**
    The DI product's editor panel: a photograph of the box with the Drive and Comp knobs (ring
    knobs that show their value inside the ring) on its right, built from the static tables
    below. Two invisible click areas flip the background between the box's top and bottom
    views. The panel offers magnifications from 40 % to 200 % and keeps the user's choice
    under "WQKL_SML" in the shell preferences.

    The product's plug-in type makes it for every instance (createPlugInUI, kind 0) through the
    factory that registerSorvikSoundStudiosDIUI installs. Message thread.
*/
class SorvikSoundStudiosDIUI : public KXWidgetPluginUI
{
public:
    SorvikSoundStudiosDIUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment);

    /** The shell-preferences key of the magnification in percent. */
    static constexpr const char* kMagnificationKey = "WQKL_SML";
    static constexpr int kMinMagnification = 40;
    static constexpr int kMaxMagnification = 200;
    static constexpr int kMagnificationStep = 10;

    static constexpr const char* kTopImage = "SorvikTop.webp";
    static constexpr const char* kTopImageName = "zkdi";
    static constexpr const char* kBottomImage = "SorvikBottom.webp";
    static constexpr const char* kBottomImageName = "zkdi_bom";

    /** The panel's tables. */
    static const VNQControlAreaDescriptor kLayout[5];
    static const KXWidgetDescriptor kWidgets[6];
    static const KXWidgetHelpEntry kHelp[3];
    static const KXKnobStripStyle kDriveStyle;
    static const KXKnobStripStyle kCompStyle;

    /** Builds the panel; the two click areas become invisible buttons that flip the background
        and never change state. Parameter indicators are off for every widget of the process. */
    bool buildUI() override;

    /** Relays out at the new magnification, asks the host for the new size and stores the
        magnification in the shell preferences. */
    void magnificationChanged() override;

    /** Shows the other view of the box. */
    void toggleBackground();
    bool isShowingTop() const { return mShowingTop; }

    /** The stored magnification: the int under kMagnificationKey; 100 when absent, unreadable
        or outside 40..200. */
    static int readStoredMagnification();

private:
    bool mShowingTop = true;
    bool mRestoringMagnification = false;
};

/** Registers the panel as the editor of the product's plug-in types (their UI name). The
    libraries call it once at start; calling it again changes nothing. */
void registerSorvikSoundStudiosDIUI();
