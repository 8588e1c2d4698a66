/*
 * Provides the fakes for the view tests: a panel of fixed size, a plug-in that creates such
 * panels, and an editor object that writes calls into a log. The view asks RecordingGUI for its
 * plug-in, has ViewPlugIn create a FixedSizeUI, and sends size requests and parameter edits back
 * to RecordingGUI. Tests read the public counters, the log and the last pointer directly, and may
 * change RecordingGUI's plug-in while a view exists.
 */
#pragma once

#include "shell/view/KXShell_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "tests/shell/view/PlugInUITestSupport.h"

#include <string>
#include <vector>

namespace KXTest
{
/** A plug-in UI of a fixed size that counts its idle ticks and size notices. */
class FixedSizeUI : public TestPlugInUI
{
public:
    FixedSizeUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment, int width, int height)
        : TestPlugInUI (plugIn, environment), mWidth (width), mHeight (height)
    {
    }

    // The size given to the constructor is applied only here, so the component has no size of its
    // own before it is built.
    bool buildUI() override
    {
        setSize (mWidth, mHeight);
        mBuilt = true;
        return true;
    }
    KXRect getUIBounds() override { return { 0, 0, mWidth, mHeight }; }
    void idle() override { ++ticks; }
    void availableSizeChanged() override { ++availableSizeNotices; }

    /** Grows or shrinks and asks the host for the new size (as a magnification change does). */
    void resizeTo (int width, int height)
    {
        mWidth = width;
        mHeight = height;
        // The two fields must be updated first, because getUIBounds, used for the request below,
        // reads them and not the component's size.
        setSize (width, height);
        requestBounds (getUIBounds());
    }

    int ticks = 0;
    int availableSizeNotices = 0;

private:
    int mWidth;
    int mHeight;
};

/** An instance whose type makes FixedSizeUI panels; it counts them. */
class ViewPlugIn : public EditorPlugIn
{
public:
    ViewPlugIn (std::vector<std::string>& log, int width, int height) : EditorPlugIn (log), mWidth (width), mHeight (height) {}

    IKXPlugInUI* createPlugInUI (int32_t) override
    {
        ++uisMade;
        // The caller takes over the new UI; last merely observes it and dangles once that UI has
        // been deleted. The environment is passed by address, so this instance must outlive its
        // UIs.
        last = new FixedSizeUI (this, &environment, mWidth, mHeight);
        return last;
    }
    double getSampleRate() override { return 48000.0; }
    // Divides by the maximum alone, which takes the minimum as 0: a value of 1 with a maximum of 4
    // gives 0.25.
    double parameterValueToNormalized (int32_t index, double value) override { return value / getParameterMax (index); }

    QRAPlugInEnvironment environment;
    int uisMade = 0;
    FixedSizeUI* last = nullptr;

private:
    int mWidth;
    int mHeight;
};

/** An editor object that logs every call the shared editor code makes. */
class RecordingGUI : public KXShell_GUI
{
public:
    explicit RecordingGUI (IQRAPlugIn* plugIn) : plugIn (plugIn) {}

    void updateLatency() override { log.push_back ("latency"); }
    IQRAPlugIn* getPlugIn() override { return plugIn; }
    // Height comes before width, and the log text keeps that order. Returning true accepts every
    // size.
    bool setViewContainerSize (int height, int width) override
    {
        log.push_back ("size h" + std::to_string (height) + " w" + std::to_string (width));
        return true;
    }
    void setTooltipsEnabled (bool on) override { log.push_back (on ? "tips on" : "tips off"); }
    double getSampleRate() override { return 48000.0; }
    double getTempo() override { return 120.0; }
    int getNumInputChannels() override { return 2; }
    int getNumOutputChannels() override { return 2; }
    void performParameterEdit (uint32_t id, double value) override
    {
        // Always two decimals, so 0.5 is logged as "0.50" and tests can compare the text exactly.
        log.push_back ("edit " + fourCC (id) + " " + juce::String (value, 2).toStdString());
    }
    // Leaves no entry, so the log cannot show whether this was called.
    void parameterChangedByHost (int, double) override {}
    double refreshParameter (uint32_t id) override
    {
        log.push_back ("refresh " + fourCC (id));
        // A fixed value unlike the ones the tests send, which makes a read through the editor
        // recognisable.
        return 0.25;
    }
    void beginEdit (uint32_t id) override { log.push_back ("begin " + fourCC (id)); }
    void endEdit (uint32_t id) override { log.push_back ("end " + fourCC (id)); }

    static std::string fourCC (uint32_t id)
    {
        // Takes the highest byte first: 0x64726976 becomes "driv".
        return { (char) (id >> 24), (char) (id >> 16), (char) (id >> 8), (char) id };
    }

    // Not owned, and null stands for an editor without an instance.
    IQRAPlugIn* plugIn;
    std::vector<std::string> log;
};
} // namespace KXTest
