#pragma once

// What the scenarios of a user at the editor share: where the editor's controls are, an editor
// open in the host's focused window with a user at the display, and the menus the user opens.
#include "Scenario.h"
#include "XInput.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KXTestHost
{
//==============================================================================
// Where things are in the editor at 100 % (618 x 414), in the editor's own pixels.
//
// The header (KXShellPlugInViewHeader::layoutControls, 80 pixels high, 618 wide) lays its top
// row out from the left: a 32-pixel logo from x 12, then snapshot 50, copy 35, blend 70, undo 20
// (8 pixels before each), redo 20 (4 before), help 20 (8 before), zoom 40 (8 before) and the
// oversampling menu 70 (right after it), each 20 high, vertically centred in the 32-pixel row
// that starts at y 4: snapshot spans x 52-102, blend x 153-223, undo x 231-251, redo x 255-275,
// help x 283-303, zoom x 311-351, O/S x 351-421, all y 10-30. The snapshot selector splits its 50 pixels into A
// (x 52-78) and B (x 77-102), one pixel shared.
// Its second row starts at y 42 and is 32 high: the command menu (16 x 16) is centred in the
// first 32 pixels from x 12, so at x 20-36, y 50-66; the preset readout follows the arrows.
struct EditorPoint
{
    int x, y;
};
inline constexpr EditorPoint kSnapshotA { 65, 20 };
inline constexpr EditorPoint kSnapshotB { 90, 20 };
inline constexpr EditorPoint kBlendButton { 188, 20 };
inline constexpr EditorPoint kUndoButton { 241, 20 };
inline constexpr EditorPoint kRedoButton { 265, 20 };
inline constexpr EditorPoint kHelpToggle { 293, 20 };
inline constexpr EditorPoint kZoomControl { 331, 20 };
inline constexpr EditorPoint kOversamplingControl { 386, 20 };
inline constexpr EditorPoint kCommandMenu { 28, 58 };
inline constexpr EditorPoint kPresetReadout { 330, 47 };
// Blank header between O/S and the Compare button (right-aligned from x 594 leftwards).
inline constexpr EditorPoint kBlankHeader { 445, 20 };
// The panel lies under the header (y 80); the product's layout table puts Drive's 64 x 64 knob
// at top 22, left 539 of the panel (SorvikSoundStudiosDIUI::kLayout).
inline constexpr EditorPoint kDriveKnob { 539 + 32, 80 + 22 + 32 };
// Comp's knob lies below it, at top 90 of the panel.
inline constexpr EditorPoint kCompKnob { 539 + 32, 80 + 90 + 32 };

// The blend pane (KXBlenderPane, 250 x 88 with its fader at 40, 56, 170 x 16) opens in a call-out
// box of the editor with a border of 20, below the Blend button (x 153-223, y 10-30) where the
// editor has room: the box's middle 60 pixels below the button's bottom middle, so the box is
// 290 x 128 at 43, 26 and the fader's middle at 63 + 40 + 85, 46 + 56 + 8.
inline constexpr EditorPoint kBlendFader { 188, 110 };
// The box covers x 43-333, y 26-154.
inline constexpr int kBlendBoxLeft = 43, kBlendBoxTop = 26, kBlendBoxWidth = 290, kBlendBoxHeight = 128;

// The menus (KXNativePopupMenu) have rows 20 pixels high (separators half that) and are centred
// on the pointer horizontally; where they are vertically depends on the room they have (the
// current item's row at the pointer when there is room), so the scenarios find a menu on the
// screen and count rows from its top.
inline constexpr int kMenuRow = 20, kMenuSeparator = 10;
// O/S offers None, 2x, 4x, 8x, 16x.
inline constexpr int kOversamplingItems = 5, kItem4x = 2;

inline constexpr int kEditorWidth = 618, kEditorHeight = 414;

// The host's window sits away from the screen's edges, as on a desktop.
inline constexpr int kWindowX = 100, kWindowY = 300;

//==============================================================================
/** An editor open in the host's focused window, with a user at the display. The editor keeps
    its preferences in a folder of its own, and its user presets in a documents folder of its
    own, both made for the run and removed after it, so that a zoom or a preset left by a failed
    run never reaches the next one. */
class EditorSession
{
public:
    EditorSession (const ScenarioArgs& args, Checks& checks);
    ~EditorSession();

    bool ready() const { return mReady; }
    PluginInstance& plugin() { return *mInstance; }

    /** The index of the plug-in's parameter of that name, checked to exist; its text as the user
        starts is printed and, when text is given, kept there. */
    int requireParameter (const char* name, std::string* startText = nullptr);
    HostWindow* window() { return mEditor >= 0 ? mInstance->editorWindow (mEditor) : nullptr; }

    /** Opens the editor in a new focused window of the host at the usual place and waits for its
        first paint; false (and a failure recorded) when it does not open at its size. */
    bool open();

    /** Closes the editor as the host does (its window goes too), on the UI thread. */
    void close();

    /** The user's documents folder for this run (user presets go below it); empty when none
        could be made. */
    const std::string& documentsFolder() const { return mDocumentsFolder; }

    /** A point of the editor on the screen (the editor fills the host's window). */
    XInput::Point at (EditorPoint p) const { return { kWindowX + p.x, kWindowY + p.y }; }

    /** Runs a user's script on a thread of its own while the host's UI thread turns its loop,
        until the script has ended and the UI thread is back from the plug-in. When the plug-in
        keeps the UI thread after the script's end (a menu left open), the user presses Escape
        and the run records a failure. Returns false when the script did not end in time. */
    bool act (const std::string& what, const std::function<void (XInput&)>& script, std::chrono::seconds limit = std::chrono::seconds (15));

    /** Saves a picture of the screen under the shots folder, when one was asked for. */
    void shot (XInput& input, const char* name) const;

private:
    void usePrivateFolders();

    const ScenarioArgs& mArgs;
    Checks& mChecks;
    std::string mConfigFolder, mDocumentsFolder;
    std::unique_ptr<PluginLibrary> mLibrary;
    std::unique_ptr<PluginInstance> mInstance;
    int mEditor = -1;
    bool mReady = false;
};

//==============================================================================
/** The heights of a menu's rows from its top: items kMenuRow, separators kMenuSeparator. */
using MenuRows = std::vector<int>;

/** A menu of plain items and no separator. */
MenuRows plainMenu (int items);

// The command menu (KXShellPlugInViewHeader::setUpCommandMenu): Save Parameters, Save Parameters
// As..., -, Rename, Delete, -, Create Category, Delete Category, -, Copy, Paste, -, Factory
// Default, -, Reveal. It opens with its first row at the pointer.
inline const MenuRows kCommandRows { kMenuRow,       kMenuRow, kMenuSeparator, kMenuRow, kMenuRow, kMenuSeparator, kMenuRow, kMenuRow,
                                     kMenuSeparator, kMenuRow, kMenuRow,       kMenuSeparator, kMenuRow, kMenuSeparator, kMenuRow };
inline constexpr int kSaveAsRow = 1, kFactoryDefaultRow = 12;

/** A menu on the screen, found as the run of rows around the pointer that changed when it opened,
    in a narrow band at the pointer (the menu is centred there and covers its control). */
class MenuOnScreen
{
public:
    /** A band of the screen around the pointer, before or after the menu opened. */
    static XInput::Picture band (XInput& input, XInput::Point pointer);

    MenuOnScreen (const XInput::Picture& closed, const XInput::Picture& open, XInput::Point pointer, MenuRows rows);

    /** Its height is that of its rows and a border above and below them. */
    bool found() const;

    /** The middle of a row (an item's, counting separators as rows). */
    XInput::Point item (int index) const;

    std::string describe() const;

private:
    int rowsHeight() const;

    MenuRows mRows;
    int mTop = 0, mHeight = 0, mX = 0;
};

/** Clicks a control of the header, finds the menu it opened and moves the pointer over the rows
    from the current one to the one wanted, pausing on each; returns the menu (not found when it
    did not open). It opens the menu with a quick click, as a user often does. */
MenuOnScreen openMenuAndGlide (EditorSession& session, XInput& input, EditorPoint control, const MenuRows& rows, int current, int wanted);
/** The same for a control at a point of the screen (the editor where a window manager put it). */
MenuOnScreen openMenuAndGlide (XInput& input, XInput::Point control, const MenuRows& rows, int current, int wanted);
MenuOnScreen openMenuAndGlide (EditorSession& session, XInput& input, EditorPoint control, int items, int current, int wanted);
} // namespace KXTestHost
