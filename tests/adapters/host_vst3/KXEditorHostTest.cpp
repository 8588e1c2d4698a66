// The built VST3 and VST2 libraries' editors in JUCE's own hosting, in real top-level X windows
// under the test's display: their size, a drag on the Drive knob made with real X input (XTest)
// reaching the host as one gesture, and opening and closing while audio runs.
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using KXTest::displayPrepared;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// The Drive knob's centre in the editor at 100 %: the panel's layout (left 539, top 22, 64 x 64)
// under the 80-pixel header strip.
const juce::Point<int> kDriveCentre { 539 + 32, 80 + 22 + 32 };

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** What the host hears of one parameter, in order: "begin", "value", "end". */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        if (events.empty() || events.back() != "value")
            events.push_back ("value");
        ++values;
    }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    std::vector<std::string> events;
    int values = 0;
};

/** A top-level window of the host with the plug-in's editor in it. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        addAndMakeVisible (editor.get());
        setSize (editor->getWidth(), editor->getHeight());
        setTopLeftPosition (40, 30);
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { editor.reset(); }
    void childBoundsChanged (juce::Component*) override { setSize (editor->getWidth(), editor->getHeight()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct Format
{
    const char* name;
    std::function<juce::AudioPluginFormat*()> make;
    juce::String file;
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& file)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, file);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], kRate, kBlock, error);
    if (plugin != nullptr)
        plugin->prepareToPlay (kRate, kBlock);
    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

/** Real X input: the pointer moves to a screen point, button 1 goes down, the pointer moves
    up by dy in steps, the button goes up. */
void dragWithXTest (juce::Point<int> from, int dy)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    auto flushAndPump = [&] (int ms) {
        XSync (display, False);
        pumpFor (ms);
    };
    XTestFakeMotionEvent (display, -1, from.x, from.y, CurrentTime);
    flushAndPump (100);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    flushAndPump (60);
    for (int step = 1; step <= 10; ++step)
    {
        XTestFakeMotionEvent (display, -1, from.x, from.y + dy * step / 10, CurrentTime);
        flushAndPump (30);
    }
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    flushAndPump (100);
    XCloseDisplay (display);
}

class KXEditorHost : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (KXEditorHost, OpensAtThePanelSizeAndADragOnDriveIsOneGesture)
{
    ASSERT_TRUE (displayPrepared);
    std::unique_ptr<juce::AudioPluginFormat> format (GetParam().make());
    auto plugin = load (*format, GetParam().file);
    ASSERT_NE (plugin, nullptr);
    auto* drive = findParameter (*plugin, "Drive");
    ASSERT_NE (drive, nullptr);
    GestureLog log;
    drive->addListener (&log);

    auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    ASSERT_NE (window->editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return window->editor->getWidth() == 618 && window->editor->getHeight() == 414; }))
        << window->editor->getWidth() << " x " << window->editor->getHeight();
    pumpFor (500); // the plug-in's window maps and paints

    const float before = drive->getValue();
    dragWithXTest (window->editor->getScreenPosition() + kDriveCentre, -80);
    EXPECT_TRUE (pumpUntil ([&] { return ! log.events.empty() && log.events.back() == "end"; }));
    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin");
    EXPECT_EQ (log.events[1], "value");
    EXPECT_EQ (log.events.back(), "end");
    EXPECT_NE (drive->getValue(), before);

    drive->removeListener (&log);
    window.reset();
    pumpFor (50);
}

TEST_P (KXEditorHost, AClickOnTheHeadersBypassReachesTheHost)
{
    ASSERT_TRUE (displayPrepared);
    std::unique_ptr<juce::AudioPluginFormat> format (GetParam().make());
    auto plugin = load (*format, GetParam().file);
    ASSERT_NE (plugin, nullptr);
    // VST2 shortens "Master Bypass" to its eight-character limit.
    juce::AudioProcessorParameter* bypass = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (64).containsIgnoreCase ("byp"))
            bypass = p;
    ASSERT_NE (bypass, nullptr);
    ASSERT_LT (bypass->getValue(), 0.5f);

    auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    ASSERT_NE (window->editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return window->editor->getHeight() == 414; }));
    pumpFor (500);

    // The header's Bypass button sits at the right end of its top row.
    dragWithXTest (window->editor->getScreenPosition() + juce::Point<int> (580, 19), 0);
    EXPECT_TRUE (pumpUntil ([&] { return bypass->getValue() > 0.5f; })) << bypass->getValue();

    window.reset();
    pumpFor (50);
}

TEST_P (KXEditorHost, OpenAndClose50TimesWhileTwoInstancesProcess)
{
    ASSERT_TRUE (displayPrepared);
    std::unique_ptr<juce::AudioPluginFormat> format (GetParam().make());
    auto a = load (*format, GetParam().file);
    auto b = load (*format, GetParam().file);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            a->processBlock (buffer, midi);
            b->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        auto first = std::make_unique<HostWindow> (a->createEditorIfNeeded());
        auto second = std::make_unique<HostWindow> (b->createEditorIfNeeded());
        pumpFor (10);
        second.reset();
        first.reset();
    }
    stop = true;
    audio.join();
    pumpFor (50);
}

INSTANTIATE_TEST_SUITE_P (Formats, KXEditorHost,
                          ::testing::Values (Format { "VST3", [] { return new juce::VST3PluginFormat(); }, KX_VST3_BUNDLE },
                                             Format { "VST2", [] { return new juce::VSTPluginFormat(); }, KX_VST2_BINARY }),
                          [] (const auto& info) { return std::string (info.param.name); });
