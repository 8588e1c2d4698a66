// The host's picture of the plug-in while a user changes it through the editor with real clicks
// (XTest): the O/S menu, the command menu's Factory Default, Undo and Redo, the A/B registers,
// the blend pane, a preset from the browser and the next-preset arrow, with the host's own
// automation and a session load in between. The host keeps what it was told, as real hosts do
// (HostPicture); after each step what it believes must be what the plug-in answers, and each
// change must have come as one notice on the host's UI thread.
#include "EditorSession.h"

#include "HostThreads.h"
#include "RunLoop.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
// The header's second row: the arrows follow the command menu, 25 x 20 each from x 53.
constexpr EditorPoint kNextPreset { 90, 58 };


// The preset browser (KXPresetSelector, 628 x 400 in a call-out box of its own, border 20): its
// lists start 68 pixels below its top, rows 22 high; the preset list reaches the Apply button's
// right edge (8 from the right); Apply, 58 wide, sits at the bottom right, 22 high, 8 from the
// edges.
constexpr int kBrowserBorder = 20, kBrowserWidth = 628, kBrowserListTop = 68, kBrowserRow = 22;

// The O/S menu and the Undo button, where the editor shows them.
constexpr EditorPoint kOversamplingArea { 351, 10 }, kUndoArea { 231, 10 };
constexpr int kOversamplingAreaWidth = 70, kButtonArea = 20;

constexpr double kSame = 1.0e-6;
constexpr auto kNoticeWait = 2500ms, kSettle = 400ms;

/** What a step is, for the notices it ought to bring. */
enum class Change
{
    PlugIn, // the plug-in changed values by itself: one notice (VST3), one automate per value (VST2)
    Edit, // the user edited a parameter in the editor: the edit itself is the host's news
    Drag, // an edit of a parameter other values follow (the blend): the followers are news too
    HostAutomation, // the host set a value itself: nothing of it comes back, what follows it is news
    HostLoad, // the host loaded a state: no edits; VST2 one automate per value it changed
};

/** The host's view of one instance through a run of steps: before each step what the plug-in
    and the host have, after it the checks. */
class HostPictureRun
{
public:
    /** hostRereads: a VST2 host that re-reads every value on audioMasterUpdateDisplay and keeps
        each audioMasterAutomate as an undoable edit of its own. */
    HostPictureRun (PluginInstance& plugin, Checks& checks, bool hostRereads = false)
        : mPlugin (plugin), mChecks (checks), mVst3 (std::string (plugin.format()) == "vst3"), mHostRereads (hostRereads)
    {
        for (const char* name : { "Master Bypass", "Drive", "Comp", "AB Blend", "OS Ratio" })
            if (const int index = plugin.findParameter (name); index >= 0)
                mNames[index] = name;
    }

    int index (const char* name) const
    {
        for (const auto& [i, n] : mNames)
            if (n == name)
                return i;
        return -1;
    }

    void begin (const std::string& step)
    {
        mStep = step;
        mRealBefore = mPlugin.parameterValues();
        mLatencyBefore = mPlugin.pluginLatency();
        mPictureBefore = mPlugin.picture().values();
        mPictureLatencyBefore = mPlugin.picture().latency();
        // VST3: the state as the host would save it now; whether the step changes it decides
        // whether the step must ask to be saved (setDirty).
        if (mVst3)
            mStateBefore = mPlugin.saveState();
        mPlugin.picture().clearNotices();
        line ("--- %s", step.c_str());
    }

    /** Waits for the host's picture to match the plug-in (bounded), lets late notices come, and
        checks. hostSet: the parameters the host set itself in the step. Returns the parameters
        whose value changed. */
    std::vector<int> end (Change kind, const std::vector<int>& hostSet = {})
    {
        const auto agree = [&] {
            const auto real = mPlugin.parameterValues();
            const auto believed = mPlugin.picture().values();
            if (real.size() != believed.size() || mPlugin.pluginLatency() != mPlugin.picture().latency())
                return false;
            for (size_t i = 0; i < real.size(); ++i)
                if (std::abs (real[i] - believed[i]) > kSame)
                    return false;
            return true;
        };
        RunLoop::instance().runUntil (agree, kNoticeWait);
        runLoop (kSettle); // a second notice of the same change would come now

        const auto real = mPlugin.parameterValues();
        const int latency = mPlugin.pluginLatency();
        const auto believed = mPlugin.picture().values();
        const auto notices = mPlugin.picture().notices();
        const int believedLatency = mPlugin.picture().latency();

        std::vector<int> changed, news;
        for (size_t i = 0; i < real.size() && i < mRealBefore.size() && i < mPictureBefore.size(); ++i)
        {
            if (std::abs (real[i] - mRealBefore[i]) > kSame)
                changed.push_back ((int) i);
            if (std::abs (real[i] - mPictureBefore[i]) > kSame && std::find (hostSet.begin(), hostSet.end(), (int) i) == hostSet.end())
                news.push_back ((int) i);
        }
        const bool latencyNews = latency != mPictureLatencyBefore;
        std::string list;
        for (const int i : changed)
            list += text (" %s %.4f->%.4f", name (i).c_str(), mRealBefore[(size_t) i], real[(size_t) i]);
        line ("  changed:%s; latency %d -> %d; %zu notices", changed.empty() ? " nothing" : list.c_str(), mLatencyBefore, latency,
              notices.size());
        for (size_t n = 0; n < notices.size() && n < 12; ++n)
            line ("    %s", notices[n].describe().c_str());
        if (notices.size() > 12)
            line ("    ... %zu more", notices.size() - 12);

        // The host's picture equals the plug-in.
        expect (believed.size() == real.size(), text ("the host has %zu values, the plug-in %zu", believed.size(), real.size()));
        for (size_t i = 0; i < real.size() && i < believed.size(); ++i)
        {
            if (std::abs (real[i] - believed[i]) > kSame)
                expect (false, text ("the host believes %s is %.6f, the plug-in answers %.6f", name ((int) i).c_str(), believed[i], real[i]));
        }
        expect (believedLatency == latency, text ("the host's latency is %d samples, the plug-in reports %d", believedLatency, latency));

        // Where the notices came. A VST3 restart may answer the host's setParamNormalized (it tells
        // what the blend derived from it); a VST2 automate inside setParameter sends the host's own
        // value back. What the host's own VST2 automation moved besides comes from the host's next
        // call, its idle call on the UI thread or a block on its audio thread, whichever is first;
        // only audioMasterAutomate from the block (audioMasterUpdateDisplay runs the host's UI code).
        for (const auto& n : notices)
        {
            const bool audioThreadAllowed = kind == Change::HostAutomation && ! mVst3 && n.call == "audioMasterAutomate";
            if (! audioThreadAllowed)
            {
                expect (n.onUiThread, text ("%s: not on the host's UI thread", n.describe().c_str()));
                expect (! n.onAudioThread, text ("%s: on the host's audio thread", n.describe().c_str()));
            }
            else
                expect (n.onUiThread || (n.onAudioThread && n.insideHostCall),
                        text ("%s: neither on the host's UI thread nor inside a block on its audio thread", n.describe().c_str()));
            if (! mVst3)
                expect (! n.duringHostAutomation, text ("%s: while the host's own automation was applied", n.describe().c_str()));
        }

        if (mVst3)
        {
            checkVst3Notices (kind, notices, news, latencyNews);
            checkVst3Dirty (kind, notices, mPlugin.saveState() != mStateBefore);
        }
        else
            checkVst2Notices (kind, notices, news, real, latencyNews);
        return changed;
    }

    std::string name (int i) const
    {
        const auto found = mNames.find (i);
        return found != mNames.end() ? text ("\"%s\" (%d)", found->second.c_str(), i) : text ("parameter %d", i);
    }

    void expect (bool ok, const std::string& what) { mChecks.expect (ok, mStep + ": " + what); }

private:
    static std::vector<HostPicture::Notice> only (const std::vector<HostPicture::Notice>& notices, const char* call)
    {
        std::vector<HostPicture::Notice> result;
        for (const auto& n : notices)
            if (n.call.find (call) != std::string::npos)
                result.push_back (n);
        return result;
    }

    void checkVst3Notices (Change kind, const std::vector<HostPicture::Notice>& notices, const std::vector<int>& news, bool latencyNews)
    {
        const auto restarts = only (notices, "restartComponent");
        const auto edits = only (notices, "performEdit");
        // The values the edits told are no news for a restart.
        std::vector<int> untold;
        for (const int i : news)
            if (std::none_of (edits.begin(), edits.end(), [i] (const HostPicture::Notice& e) { return e.index == i; }))
                untold.push_back (i);
        std::string untoldList;
        for (const int i : untold)
            untoldList.append (" ").append (name (i));

        if (kind == Change::PlugIn || kind == Change::HostLoad || kind == Change::HostAutomation)
            expect (edits.empty(), text ("%zu performEdit calls for a change the user did not edit (a host in write mode records them)",
                                         edits.size()));
        if (kind == Change::Edit || kind == Change::Drag)
            expect (! edits.empty(), "the edit came as no performEdit");

        const bool valuesNews = kind != Change::HostLoad && ! untold.empty();
        if (kind == Change::Drag)
        {
            // Each move of the blend is a change of its own: at least one notice, each of them
            // for values the host had not heard of.
            if (valuesNews)
                expect (! restarts.empty(), text ("values the edit moved (%s) came as no restartComponent", untoldList.c_str() + 1));
            return;
        }
        const int wanted = valuesNews || latencyNews ? 1 : 0;
        expect ((int) restarts.size() == wanted, text ("%zu restartComponent calls, not %d (values news:%s; latency news: %s)", restarts.size(),
                                                        wanted, untold.empty() ? " none" : untoldList.c_str(), latencyNews ? "yes" : "no"));
        if (restarts.size() != 1)
            return;
        const int flags = restarts.front().flags;
        if (valuesNews)
            expect ((flags & 4) != 0, text ("restartComponent(0x%x) lacks kParamValuesChanged for%s", (unsigned) flags, untoldList.c_str()));
        expect (((flags & 8) != 0) == latencyNews, text ("restartComponent(0x%x) %s kLatencyChanged with the latency %s", (unsigned) flags,
                                                          (flags & 8) != 0 ? "has" : "lacks", latencyNews ? "changed" : "unchanged"));
    }

    /** IComponentHandler2::setDirty (true), the host's "modified" mark for what it cannot see
        (Ardour hears only automatable parameters): once for a change of ours that leaves another
        state to save, after the restart that tells its values; never for the host's own doing. */
    void checkVst3Dirty (Change kind, const std::vector<HostPicture::Notice>& notices, bool stateChanged)
    {
        const auto dirty = only (notices, "setDirty");
        for (const auto& d : dirty)
        {
            expect (d.flags == 1, "setDirty (false)");
            expect (! d.insidePluginCall, text ("%s: inside the host's call into the plug-in", d.describe().c_str()));
        }
        line ("  the state to save %s; %zu setDirty", stateChanged ? "changed" : "is the same", dirty.size());
        if (kind == Change::HostLoad || kind == Change::HostAutomation)
        {
            expect (dirty.empty(), text ("%zu setDirty calls for what the host did itself", dirty.size()));
            return;
        }
        if (kind == Change::PlugIn)
            expect (dirty.size() == (stateChanged ? 1u : 0u),
                    text ("%zu setDirty calls, not %d, for a change that %s the state to save", dirty.size(), stateChanged ? 1 : 0,
                          stateChanged ? "changed" : "did not change"));
        else if (stateChanged)
            expect (! dirty.empty(), "the edit changed the state to save and came as no setDirty");
        // The host hears the values first, then that there is something to save.
        const auto lastRestart = std::find_if (notices.rbegin(), notices.rend(),
                                               [] (const HostPicture::Notice& n) { return n.call.find ("restartComponent") != std::string::npos; });
        if (kind == Change::PlugIn && ! dirty.empty() && lastRestart != notices.rend())
        {
            const auto lastDirty = std::find_if (notices.rbegin(), notices.rend(),
                                                 [] (const HostPicture::Notice& n) { return n.call.find ("setDirty") != std::string::npos; });
            expect (lastDirty < lastRestart, "the last setDirty came before the last restartComponent");
        }
    }

    void checkVst2Notices (Change kind, const std::vector<HostPicture::Notice>& notices, const std::vector<int>& news,
                           const std::vector<double>& real, bool latencyNews)
    {
        const auto automates = only (notices, "audioMasterAutomate");
        const auto ioChanged = only (notices, "audioMasterIOChanged");
        const auto displays = only (notices, "audioMasterUpdateDisplay");
        // A load is the host's own: it is told once, before any value, so that a host which reads
        // every value again then hears no automate (each would be an edit in its undo history).
        // What the plug-in changes by itself is the user's edit, told as automation alone.
        // What the host's own automation moved besides (the blend moving Drive) is told the same
        // way as a load, while the automation plays, to a host that re-reads; one that reads
        // nothing on audioMasterUpdateDisplay (its habit, learned when the effect was resumed) hears
        // the values alone.
        const bool loadNews = ! news.empty() && (kind == Change::HostLoad || (kind == Change::HostAutomation && mHostRereads));
        expect (displays.size() == (loadNews ? 1u : 0u),
                text ("%zu audioMasterUpdateDisplay calls (%s)", displays.size(), loadNews ? "one wanted for a load" : "none wanted"));
        if (! displays.empty() && ! automates.empty())
        {
            const auto first = std::find_if (notices.begin(), notices.end(), [] (const HostPicture::Notice& n) {
                return n.call == "audioMasterUpdateDisplay" || n.call == "audioMasterAutomate";
            });
            expect (first->call == "audioMasterUpdateDisplay", "audioMasterAutomate came before audioMasterUpdateDisplay");
        }
        const bool loadIsRead = (kind == Change::HostLoad || kind == Change::HostAutomation) && mHostRereads;
        expect ((int) ioChanged.size() == (latencyNews ? 1 : 0),
                text ("%zu audioMasterIOChanged calls for a latency %s", ioChanged.size(), latencyNews ? "change" : "that did not change"));
        for (const auto& a : automates)
        {
            // Published for getParameter before the host heard of it.
            expect (std::abs (a.readBack - a.value) <= kSame,
                    text ("audioMasterAutomate(%s, %.6f): getParameter answered %.6f meanwhile", name (a.index).c_str(), a.value, a.readBack));
            if (kind == Change::HostLoad)
                expect (a.insideHostCall, text ("audioMasterAutomate(%s) after effSetChunk outside the host's call", name (a.index).c_str()));
        }
        std::map<int, int> count;
        for (const auto& a : automates)
            ++count[a.index];
        for (size_t i = 0; i < real.size(); ++i)
        {
            const int n = count[(int) i];
            const bool isNews = std::find (news.begin(), news.end(), (int) i) != news.end();
            if (kind == Change::Edit || kind == Change::Drag)
            {
                // A gesture tells each step of its way; values that did not move are not told.
                if (isNews)
                    expect (n >= 1, text ("%s changed and came as no audioMasterAutomate", name ((int) i).c_str()));
                continue;
            }
            const int wanted = isNews && ! loadIsRead ? 1 : 0;
            expect (n == wanted, text ("%d audioMasterAutomate calls for %s, which %s", n, name ((int) i).c_str(),
                                       ! isNews       ? "the host knew already"
                                       : loadIsRead   ? "the host read again on audioMasterUpdateDisplay (none wanted: each is an "
                                                        "undoable edit there)"
                                                      : "changed (one wanted)"));
        }
    }

    PluginInstance& mPlugin;
    std::vector<char> mStateBefore;
    Checks& mChecks;
    bool mVst3;
    bool mHostRereads;
    std::map<int, std::string> mNames;
    std::string mStep;
    std::vector<double> mRealBefore, mPictureBefore;
    int mLatencyBefore = 0, mPictureLatencyBefore = 0;
};

/** A pick from a menu the first row of which opens at the pointer, and what the user does next. */
void pickFromMenu (EditorSession& session, Checks& checks, const char* what, EditorPoint control, const MenuRows& rows, int wanted,
                   const std::function<void (XInput&)>& then)
{
    bool found = false;
    session.act (what, [&] (XInput& input) {
        found = openMenuAndGlide (session, input, control, rows, 0, wanted).found();
        if (! found)
            return;
        input.click (30ms);
        XInput::pause (300ms);
        if (then)
            then (input);
    });
    checks.expect (found, text ("%s: the menu did not open", what));
}

/** The host's own automation of one value, as one step of the run. A VST2 host calls
    setParameter from a thread of its automation; a VST3 host sets the controller's value on its
    UI thread (the only thread the controller is called on) and hands the processor the change. */
std::vector<int> automateFromHost (HostPictureRun& run, PluginInstance& plugin, const char* what, int index, double value)
{
    run.begin (what);
    if (std::string (plugin.format()) == "vst3")
        plugin.automate (index, value);
    else
    {
        std::thread lane ([&] {
            nameThisThread ("kxh-automation");
            plugin.automate (index, value);
        });
        lane.join();
    }
    return run.end (Change::HostAutomation, { index });
}

/** A click with a quick press and release, where menus and call-out boxes are involved. */
void quickClick (XInput& input, XInput::Point at)
{
    input.glideTo (at);
    XInput::pause (200ms);
    input.click (30ms);
}

/** What the editor shows in a rectangle of its own pixels, the pointer parked on the blank header
    (no control shows its hover look) while the host's loop turns. */
XInput::Picture look (EditorSession& session, EditorPoint topLeft, int width, int height)
{
    XInput input (runLoop);
    input.moveTo (session.at (kBlankHeader), 400ms);
    const auto p = session.at (topLeft);
    return input.grab (XInput::Area { p.x, p.y, width, height });
}

/** Writes a picture of a control under the shots folder, when one was asked for. */
void keepLook (const ScenarioArgs& args, const XInput::Picture& picture, const char* name)
{
    if (! args.shotFolder.empty())
        picture.writePpm (args.shotFolder + "/" + args.format + "-" + name + ".ppm");
}

bool samePicture (const XInput::Picture& a, const XInput::Picture& b)
{
    return ! a.empty() && a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

/** A regular file below a folder (a saved preset). */
bool holdsFile (const std::string& folder)
{
    std::error_code error;
    if (folder.empty())
        return false;
    for (auto it = std::filesystem::recursive_directory_iterator (folder, error); ! error && it != std::filesystem::recursive_directory_iterator();
         it.increment (error))
        if (it->is_regular_file (error))
            return true;
    return false;
}
} // namespace

int runHostPicture (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    plugin.startAudio();
    runLoop (300ms);
    HostPictureRun run (plugin, checks);
    const int os = run.index ("OS Ratio"), drive = run.index ("Drive"), blend = run.index ("AB Blend");
    checks.expect (os >= 0 && drive >= 0 && blend >= 0, "the plug-in has OS Ratio, Drive and AB Blend");

    run.begin ("after the load, with audio running");
    run.end (Change::PlugIn);
    const auto session0 = plugin.saveState();
    const auto oversamplingLook = [&] { return look (session, kOversamplingArea, kOversamplingAreaWidth, kButtonArea); };
    const auto undoLook = [&] { return look (session, kUndoArea, kButtonArea, kButtonArea); };
    const auto oversamplingNone = oversamplingLook();
    const auto undoDisabled = undoLook();

    const auto pick = [&] (const char* what, EditorPoint control, const MenuRows& rows, int wanted, std::function<void (XInput&)> then) {
        pickFromMenu (session, checks, what, control, rows, wanted, then);
    };

    // (a) 4x from the O/S menu: the host hears the edit and the new latency.
    run.begin ("4x from the O/S menu");
    pick ("click O/S, move to 4x, click", kOversamplingControl, plainMenu (kOversamplingItems), kItem4x, {});
    run.end (Change::Edit);
    checks.expect (plugin.pluginLatency() > 0, "4x brought no latency");
    const auto oversampling4x = oversamplingLook();
    checks.expect (! samePicture (oversampling4x, oversamplingNone), "the O/S menu shows the same after 4x as before");

    // A user preset to load later: Save Parameters As..., Return takes the name offered.
    run.begin ("Save Parameters As from the command menu");
    pick ("command menu, Save Parameters As, Return", kCommandMenu, kCommandRows, kSaveAsRow, [] (XInput& input) {
        XInput::pause (500ms);
        input.tap (XK_Return);
        XInput::pause (500ms);
    });
    run.end (Change::PlugIn);
    const bool presetSaved = holdsFile (session.documentsFolder());
    line ("  a user preset %s below %s", presetSaved ? "was saved" : "was NOT saved", session.documentsFolder().c_str());
    checks.expect (presetSaved, "Save Parameters As saved no preset in the user's documents folder");

    // (b) Factory Default: the host's latency goes back to 0 with OS Ratio.
    run.begin ("Factory Default from the command menu");
    pick ("command menu, Factory Default", kCommandMenu, kCommandRows, kFactoryDefaultRow, {});
    run.end (Change::PlugIn);
    checks.expect (plugin.picture().latency() == 0, text ("after 4x and Factory Default the host's latency is %d, not 0 (None)",
                                                          plugin.picture().latency()));
    checks.expect (samePicture (oversamplingLook(), oversamplingNone),
                   "after Factory Default the O/S menu does not show what it showed at None");

    // (c) Undo and Redo in the header.
    const auto clickHeader = [&] (const char* what, EditorPoint where, Change kind) {
        run.begin (what);
        session.act (what, [&] (XInput& input) {
            quickClick (input, session.at (where));
            XInput::pause (300ms);
        });
        return run.end (kind);
    };
    auto changed = clickHeader ("Undo", kUndoButton, Change::PlugIn);
    checks.expect (! changed.empty(), "Undo after Factory Default changed nothing");
    checks.expect (samePicture (oversamplingLook(), oversampling4x),
                   "after Undo the O/S menu does not show what it showed at 4x");
    changed = clickHeader ("Redo", kRedoButton, Change::PlugIn);
    checks.expect (! changed.empty(), "Redo changed nothing");
    checks.expect (plugin.picture().latency() == 0, text ("after Redo the host's latency is %d, not 0", plugin.picture().latency()));

    // (d) A and B apart: A and B take the current values, Drive moves in B; then A and B are
    // switched.
    clickHeader ("A (takes the current values)", kSnapshotA, Change::PlugIn);
    clickHeader ("B (takes the current values)", kSnapshotB, Change::PlugIn);
    run.begin ("drag Drive in B");
    session.act ("drag Drive up", [&] (XInput& input) {
        const auto knob = session.at (kDriveKnob);
        input.drag (knob, { knob.x, knob.y - 40 });
    });
    changed = run.end (Change::Edit);
    checks.expect (std::find (changed.begin(), changed.end(), drive) != changed.end(), "the drag did not move Drive");
    changed = clickHeader ("A (recalls A)", kSnapshotA, Change::PlugIn);
    checks.expect (std::find (changed.begin(), changed.end(), drive) != changed.end(), "switching to A did not move Drive back");
    changed = clickHeader ("B (recalls B)", kSnapshotB, Change::PlugIn);
    checks.expect (std::find (changed.begin(), changed.end(), drive) != changed.end(), "switching to B did not move Drive");

    // (e) The blend: the button blends A and B and opens the pane; a drag on its fader moves the
    // blend and Drive with it; a click outside closes it.
    run.begin ("the Blend button");
    XInput::Picture beforePane, withPane;
    session.act ("click Blend", [&] (XInput& input) {
        const auto box = session.at ({ kBlendBoxLeft, kBlendBoxTop });
        const XInput::Area area { box.x, box.y, kBlendBoxWidth, kBlendBoxHeight };
        input.glideTo (session.at (kBlendButton));
        XInput::pause (300ms);
        beforePane = input.grab (area);
        input.click (30ms);
        XInput::pause (800ms);
        withPane = input.grab (area);
        session.shot (input, "blend-pane");
    });
    changed = run.end (Change::PlugIn);
    checks.expect (! changed.empty(), "the Blend button changed no value (A and B blended)");
    size_t paneChanged = 0;
    for (size_t i = 0; i < beforePane.pixels.size() && i < withPane.pixels.size(); ++i)
        paneChanged += beforePane.pixels[i] != withPane.pixels[i] ? 1 : 0;
    const bool paneShown = ! beforePane.empty() && paneChanged * 2 > beforePane.pixels.size();
    line ("  %zu of %zu pixels where the blend pane goes changed", paneChanged, beforePane.pixels.size());
    checks.expect (paneShown, "the blend pane did not show below the Blend button");
    if (paneShown)
    {
        run.begin ("drag the blend pane's fader");
        session.act ("drag the blend fader", [&] (XInput& input) {
            const auto fader = session.at (kBlendFader);
            input.drag (fader, { fader.x + 50, fader.y });
        });
        changed = run.end (Change::Drag);
        checks.expect (std::find (changed.begin(), changed.end(), blend) != changed.end(), "the drag on the blend fader did not move AB Blend");
        checks.expect (std::find (changed.begin(), changed.end(), drive) != changed.end(), "the blend fader did not move Drive");
        clickHeader ("a click outside the blend pane", kBlankHeader, Change::PlugIn);
    }

    // The host's own automation is not sent back: first of the blend, which moves Drive, then of
    // Drive.
    if (blend >= 0)
        automateFromHost (run, plugin, "the host automates AB Blend to 0.2", blend, 0.2);
    if (drive >= 0)
        automateFromHost (run, plugin, "the host automates Drive to 0.3", drive, 0.3);

    // (f) The saved preset from the browser: a click on the readout, on the preset, on Apply.
    if (presetSaved)
    {
        run.begin ("the saved preset from the browser");
        bool opened = false, closed = false;
        session.act ("open the browser, pick the preset, Apply", [&] (XInput& input) {
            const auto before = input.topLevels();
            quickClick (input, session.at (kPresetReadout));
            XInput::Child browser;
            for (int i = 0; i < 60 && browser.id == 0; ++i)
            {
                XInput::pause (50ms);
                for (const auto& t : input.topLevels())
                    if (std::none_of (before.begin(), before.end(), [&] (const XInput::Child& b) { return b.id == t.id; })
                        && t.area.width >= 300 && t.area.height >= 200)
                        browser = t;
            }
            opened = browser.id != 0;
            if (! opened)
                return;
            XInput::pause (700ms);
            const auto& g = browser.area;
            const int left = g.x + kBrowserBorder, top = g.y + kBrowserBorder;
            quickClick (input, { left + kBrowserWidth - 8 - 40, top + kBrowserListTop + kBrowserRow / 2 });
            XInput::pause (300ms);
            session.shot (input, "browser-preset-picked");
            quickClick (input, { g.x + g.width - kBrowserBorder - 8 - 29, g.y + g.height - kBrowserBorder - 8 - 11 });
            for (int i = 0; i < 40 && ! closed; ++i)
            {
                XInput::pause (50ms);
                const auto now = input.topLevels();
                closed = std::none_of (now.begin(), now.end(), [&] (const XInput::Child& t) { return t.id == browser.id; });
            }
            if (! closed)
                input.tap (XK_Escape);
        });
        checks.expect (opened, "the preset browser did not open");
        checks.expect (! opened || closed, "Apply did not close the preset browser (Escape pressed)");
        changed = run.end (Change::PlugIn);
        checks.expect (std::find (changed.begin(), changed.end(), os) != changed.end(), "the preset from the browser did not set OS Ratio");
    }
    else
        line ("  no user preset to load from the browser: that step is left out");

    // A session load: the host's state is put back; the editor has nothing to undo.
    const auto undoBeforeLoad = undoLook();
    checks.expect (! samePicture (undoBeforeLoad, undoDisabled), "Undo looks disabled before the session load (the look check proves nothing)");
    run.begin ("the host loads the session saved at the start");
    step ("load the state", [&] { plugin.loadState (session0); });
    changed = run.end (Change::HostLoad);
    checks.expect (! changed.empty(), "the session load changed no value");
    const auto undoAfterLoad = undoLook();
    keepLook (args, undoDisabled, "undo-at-start");
    keepLook (args, undoBeforeLoad, "undo-before-load");
    keepLook (args, undoAfterLoad, "undo-after-load");
    checks.expect (samePicture (undoAfterLoad, undoDisabled), "after the session load the Undo button does not look disabled as at the start");
    changed = clickHeader ("Undo after the session load", kUndoButton, Change::PlugIn);
    std::string undone;
    for (const int i : changed)
        undone.append (" ").append (run.name (i));
    checks.expect (changed.empty(), text ("Undo after the session load changed%s: the load left an undo step", undone.c_str()));

    // The arrow to the next preset loads the saved one again.
    if (presetSaved)
    {
        changed = clickHeader ("the next-preset arrow", kNextPreset, Change::PlugIn);
        checks.expect (std::find (changed.begin(), changed.end(), os) != changed.end(), "the next-preset arrow did not set OS Ratio");
    }
    plugin.stopAudio();
    return finish (checks);
}

int runStateLoad (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    const bool rereads = args.options.vst2RereadsOnUpdateDisplay;
    line ("  the host %s", rereads ? "re-reads every value on audioMasterUpdateDisplay (answers 1), keeps each audioMasterAutomate as an "
                                     "undoable edit and hands back the values it saved beside a chunk"
                                   : "reads nothing on audioMasterUpdateDisplay (answers 0)");
    plugin.startAudio();
    runLoop (300ms);
    HostPictureRun run (plugin, checks, rereads);
    const int drive = run.index ("Drive"), comp = run.index ("Comp");
    checks.expect (drive >= 0 && comp >= 0, "the plug-in has Drive and Comp");
    if (drive < 0 || comp < 0)
    {
        plugin.stopAudio();
        return finish (checks);
    }

    // The session as the host saved it, then other values live.
    automateFromHost (run, plugin, "the host sets Drive to 0.6", drive, 0.6);
    automateFromHost (run, plugin, "the host sets Comp to 0.4", comp, 0.4);
    const auto saved = plugin.saveState();
    automateFromHost (run, plugin, "the host sets Drive to 0.25", drive, 0.25);
    automateFromHost (run, plugin, "the host sets Comp to 0.1", comp, 0.1);

    const int64_t undoBefore = plugin.hostUndoSteps();
    run.begin ("the host loads the saved session");
    step ("load the state", [&] { plugin.loadState (saved); });
    auto changed = run.end (Change::HostLoad);
    const auto moved = [&] (int index) { return std::find (changed.begin(), changed.end(), index) != changed.end(); };
    checks.expect (moved (drive) && moved (comp), "the session load did not move Drive and Comp");
    const int64_t loadSteps = plugin.hostUndoSteps() - undoBefore;
    line ("  the host's undo history grew by %lld steps with the load", (long long) loadSteps);
    checks.expect (loadSteps == 0, text ("the load left %lld steps in the host's own undo history (and marked its session modified)",
                                         (long long) loadSteps));

    // A preset the user picks in the editor is the user's edit, for either host.
    run.begin ("Factory Default from the command menu");
    pickFromMenu (session, checks, "command menu, Factory Default", kCommandMenu, kCommandRows, kFactoryDefaultRow, {});
    changed = run.end (Change::PlugIn);
    checks.expect (moved (drive) && moved (comp), "Factory Default did not move Drive and Comp back");
    if (rereads)
    {
        const int64_t steps = plugin.hostUndoSteps() - undoBefore - loadSteps;
        line ("  the host's undo history grew by %lld steps with Factory Default", (long long) steps);
        checks.expect (steps >= (int64_t) changed.size(),
                       text ("Factory Default changed %zu values and left %lld steps in the host's undo history", changed.size(), (long long) steps));
    }
    plugin.stopAudio();
    return finish (checks);
}

int runLockedStateLoad (const ScenarioArgs& args)
{
    Checks checks;
    ScenarioArgs locked = args;
    locked.options.lockAroundStateLoad = true;
    auto library = loadLibrary (locked);
    auto instance = createInstance (*library);
    const int os = instance->findParameter ("OS Ratio");
    checks.expect (os >= 0, "the plug-in has OS Ratio");
    if (os < 0)
    {
        endSession (*library, instance);
        return finish (checks);
    }
    instance->startAudio();
    runLoop (300ms);

    // What the host believes after each change: its picture's latency follows the notices only.
    // The host's UI shows O/S meanwhile: without a run loop that is when it hears.
    const auto hostFollows = [&] (const std::string& what) {
        const bool agreed = RunLoop::instance().runUntil ([&] {
            instance->showParameter (os);
            return instance->picture().latency() == instance->pluginLatency();
        }, 5s);
        line ("  %s: the plug-in's latency %d samples, the host's %d", what.c_str(), instance->pluginLatency(), instance->picture().latency());
        checks.expect (agreed, text ("%s: the host's latency is %d samples, the plug-in's %d", what.c_str(), instance->picture().latency(),
                                     instance->pluginLatency()));
    };
    // The plug-in's own thread stores the value a moment later (on a loaded machine, many
    // moments): the host follows once the plug-in's latency is the new one, and the state saved
    // then holds it.
    const auto setOversampling = [&] (double normalized, int latency, const char* what) {
        instance->setParameterFromUi (os, normalized);
        checks.expect (RunLoop::instance().runUntil ([&] { return instance->pluginLatency() == latency; }, 5s),
                       text ("%s: the plug-in's latency is %d samples, not %d", what, instance->pluginLatency(), latency));
        hostFollows (what);
    };

    for (const bool editorOpen : { false, true })
    {
        const char* phase = editorOpen ? "our editor open" : "our editor closed";
        line ("--- %s", phase);
        const int editor = editorOpen ? instance->openEditor() : -1;
        runLoop (editorOpen ? 1s : 100ms);
        setOversampling (0.0, 0, "O/S None");
        const auto none = instance->saveState();
        setOversampling (1.0, 64, "O/S 16x");
        const auto sixteen = instance->saveState();

        for (const auto& [state, what] : { std::pair { &none, "the None preset loaded at 16x" }, std::pair { &sixteen, "the 16x preset loaded at None" } })
        {
            const int64_t notices = instance->latencyNotifications();
            const int64_t timeouts = instance->lockTimeouts();
            const auto begin = std::chrono::steady_clock::now();
            step (text ("%s (%s), the host holding its lock around setState", what, phase), [&, saved = state] { instance->loadState (*saved); });
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
            line ("  the load returned after %.2f s", seconds);
            hostFollows (what);
            checks.expect (instance->lockTimeouts() == timeouts,
                           text ("%s (%s): restartComponent came inside the host's setState and waited for the host's own lock (a "
                                 "host that waits for ever freezes here)",
                                 what, phase));
            checks.expect (instance->latencyNotifications() > notices, text ("%s (%s): no kLatencyChanged after the load", what, phase));
        }
        if (editorOpen)
            instance->closeEditor (editor);
        runLoop (200ms);
    }
    instance->stopAudio();
    endSession (*library, instance);
    for (const auto& e : callLog().entries())
        if (e.call.find ("IComponentHandler") != std::string::npos && e.insidePluginCall)
            checks.fail (text ("%s x%lld on %s inside the host's call into the plug-in", e.call.c_str(), (long long) e.count, e.thread.c_str()));
    return finish (checks);
}
} // namespace KXTestHost
