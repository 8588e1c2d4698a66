/*
 * Builds the lists of pictures the artwork tool writes, pairing each name with a function that
 * draws it on demand. Nothing is drawn while a list is built; the closures hold their styles and
 * colours by value, so entries stay valid after these functions return. Knob strips start from
 * knob(), get their special fields changed and are recorded by strip(). The tool draws entries
 * marked drawsText on the main thread before its workers start and the others on the workers, so
 * an entry whose function sets text needs that mark.
 */
#include "tools/kxartwork/KXArtworkCatalogue.h"

#include "tools/kxartwork/KXArtworkPalette.h"
#include "tools/kxartwork/KXBadgeArtwork.h"
#include "tools/kxartwork/KXBoxArtwork.h"
#include "tools/kxartwork/KXControlArtwork.h"
#include "tools/kxartwork/KXDisplayArtwork.h"
#include "tools/kxartwork/KXKnobArtwork.h"

#include <cstdio>

using namespace KXArtworkPalette;
using Quality = KXArtworkFile::Quality;

namespace
{
// Gives a square cell and leaves the other fields at KXKnobStyle's defaults; callers change the
// returned copy where a strip differs.
KXKnobStyle knob (int cell, juce::Colour cap, juce::Colour pointer, KXKnobStyle::Surface surface)
{
    KXKnobStyle style;
    style.cellWidth = style.cellHeight = cell;
    style.cap = cap;
    style.pointer = pointer;
    style.surface = surface;
    return style;
}

// The closure keeps its own copy of the style, so a caller can change its variable afterwards and
// record a second strip without touching the first. drawsText stays false, which lets a worker
// thread draw the strip.
KXArtworkEntry strip (std::string name, KXKnobStyle style)
{
    return { std::move (name), Quality::lossless, [style] { return drawKnobStrip (style); } };
}
} // namespace

std::vector<KXArtworkEntry> getArtworkCatalogue()
{
    using Surface = KXKnobStyle::Surface;
    const auto darkCap = kHeaderGrey.darker (0.5f);
    const auto lightCap = juce::Colour (0xFFD9DCDF);
    const auto steel = juce::Colour (0xFFB8BDC2);

    std::vector<KXArtworkEntry> entries;

    // The product panel at twice its 618 x 334 design size, so 200 % stays sharp.
    entries.push_back ({ "SorvikTop.webp", Quality::photo, [] { return drawBoxTopView (2.0f); }, true });
    // The box views are the only entries with lossy colour; the rest are lossless.
    entries.push_back ({ "SorvikBottom.webp", Quality::photo, [] { return drawBoxBottomView (2.0f); }, true });

    // Logos.
    entries.push_back ({ "KXLogo_128x128ForDark.png", Quality::lossless, [] { return drawFrameworkMark (128); }, true });
    entries.push_back ({ "KXLogo_Vertical_NoText_small.png", Quality::lossless, [] { return drawFrameworkMark (64); }, true });
    entries.push_back ({ "PellarootStudiosOfficalLogoWEBbiginvert.webp", Quality::lossless, [] { return drawStudioLogo (640, 160); }, true });

    // Graphic toggle buttons and the header's help switch.
    entries.push_back ({ "KXButton.png", Quality::lossless, [] { return drawSquareButton (64, KXButtonLook::off, {}); } });
    entries.push_back ({ "KXButton_Pressed.png", Quality::lossless, [] { return drawSquareButton (64, KXButtonLook::pressed, {}); } });
    const std::pair<const char*, juce::Colour> lamps[] = {
        { "KXButton_Red.png", juce::Colour (0xFFE0483E) },
        { "KXButton_Blue.png", juce::Colour (0xFF3E8EE0) },
        { "KXButton_Green.png", juce::Colour (0xFF4CC36A) },
        { "KXButton_Yellow.png", kLampYellow },
    };
    // The init capture gives each closure its own colour, since lamps is gone by the time the
    // picture is drawn. C++17 also does not let a lambda capture a structured binding by its plain
    // name.
    for (const auto& [name, colour] : lamps)
        entries.push_back ({ name, Quality::lossless, [colour = colour] { return drawSquareButton (64, KXButtonLook::lit, colour); } });
    entries.push_back ({ "HelpButtonOff.png", Quality::lossless, [] { return drawHelpButton (40, false); }, true });
    entries.push_back ({ "HelpButtonOn.png", Quality::lossless, [] { return drawHelpButton (40, true); }, true });

    // Popup selectors' glossy box, lamp buttons, listen buttons and the switch panel.
    const char* const glossy[] = { "oglossywindowleft.png", "oglossywindowmiddle.png", "oglossywindowright.png" };
    // The slice number is both the index into the names and the argument that selects the part: 0
    // left, 1 middle, 2 right.
    for (int slice = 0; slice < 3; ++slice)
        entries.push_back ({ glossy[slice], Quality::lossless, [slice] { return drawGlossySlice (slice, 44); } });
    entries.push_back ({ "pushbutton.png", Quality::lossless, [] { return drawPushButtonOverlay (64); } });
    // The first flag separates this pair from the "Light" pair below; the second is off or on.
    entries.push_back ({ "SpeakerButtonIconOff.png", Quality::lossless, [] { return drawSpeakerIcon (40, true, false); } });
    entries.push_back ({ "SpeakerButtonIconOn.png", Quality::lossless, [] { return drawSpeakerIcon (40, true, true); } });
    entries.push_back ({ "SpeakerButtonIconLightOff.png", Quality::lossless, [] { return drawSpeakerIcon (40, false, false); } });
    entries.push_back ({ "SpeakerButtonIconLightOn.png", Quality::lossless, [] { return drawSpeakerIcon (40, false, true); } });
    entries.push_back ({ "buttons.webp", Quality::lossless, [] { return drawSwitchPanelStrip (false); }, true });
    entries.push_back ({ "faderknob.png", Quality::lossless, [] { return drawFaderCap(); } });
    // Comes from the same function as buttons.webp, with the flag set to get the shadows. Unlike
    // that entry it is not marked as text, so a worker may draw it.
    entries.push_back ({ "button_shadows.webp", Quality::lossless, [] { return drawSwitchPanelStrip (true); } });

    // Knob film strips: 16 x 17 grids of 271 frames (270 for the two marked otherwise).
    auto alpha = knob (128, kNavy.brighter (0.3f), kWhite, Surface::knurled);
    // The grid has 16 x 17 = 272 cells, so 271 frames leave one cell over and 270 leave two.
    alpha.frames = 270;
    alpha.diameter = 0.78f;
    entries.push_back (strip ("knobs_alpha_128.webp", alpha));
    entries.push_back (strip ("knob_array_light.webp", knob (96, lightCap, kNavy, Surface::satin)));
    entries.push_back (strip ("knob_array_dark.webp", knob (96, darkCap, kWhite, Surface::satin)));
    entries.push_back (strip ("knob_array_brushed.webp", knob (96, steel, kNavy, Surface::brushed)));
    entries.push_back (strip ("medium_knob_array_dark.webp", knob (64, darkCap, kWhite, Surface::knurled)));
    entries.push_back (strip ("medium_knob_array.webp", knob (64, kSlate.brighter (0.4f), kWhite, Surface::satin)));

    auto black = knob (128, juce::Colour (0xFF202224), kWhite, Surface::knurled);
    black.diameter = 0.7f;
    black.ticks = true;
    entries.push_back (strip ("kx_knob_70_black_128.webp", black));

    // 24 x 12 grid of 270 frames; a row of value lamps over the knob takes the top 24 pixels.
    auto lamp = knob (64, darkCap, kWhite, Surface::knurled);
    lamp.columns = 24;
    lamp.rows = 12;
    lamp.frames = 270;
    lamp.scaleRowHeight = 24;
    // The cell must grow by the same 24 pixels as scaleRowHeight so that the knob keeps its 64 x
    // 64 square. That makes cells of 64 x 88 and a strip of 1536 x 1056; 270 frames fill 11 of the
    // 12 rows and 6 cells of the last.
    lamp.cellHeight = 64 + 24;
    entries.push_back (strip ("tk.webp", lamp));

    // A knob whose shadow comes as a strip of its own, drawn beneath it.
    auto meld = knob (96, steel, kNavy, Surface::brushed);
    meld.castShadow = false;
    entries.push_back (strip ("meld_knob.webp", meld));
    // Changes the style already recorded for meld_knob.webp, whose closure holds an earlier copy.
    // Reusing it keeps cell size, grid and frame count equal, so each shadow frame matches the
    // knob frame with the same number.
    meld.shadowOnly = true;
    entries.push_back (strip ("meld_knob_shadow.webp", meld));

    // A pair with value arcs: one grows from the start of the travel, the other from its end.
    auto left = knob (96, darkCap, kWhite, Surface::satin);
    left.diameter = 0.68f;
    left.arc = KXKnobStyle::Arc::fromStart;
    entries.push_back (strip ("knob_l.webp", left));
    // Only the arc changes between the two, so any other setting meant for the pair belongs above
    // the first push_back.
    left.arc = KXKnobStyle::Arc::fromEnd;
    entries.push_back (strip ("knob_r.webp", left));

    // The screen behind the pitch history (drawn stretched to the widget).
    entries.push_back ({ "UI_DIsplayWindow.png", Quality::lossless, [] { return drawDisplayWindow (480, 240); } });

    // The analyser logo of the transfer-function and crossover displays, plain and lit.
    entries.push_back ({ "OberluxLogoNoGlow.png", Quality::lossless, [] { return drawAnalyserLogoPicture (120, 32, false); } });
    entries.push_back ({ "OberluxLogoGlow.png", Quality::lossless, [] { return drawAnalyserLogoPicture (120, 32, true); } });

    return entries;
}

// Yields 106 entries: 53 frames at 64 pixels, then the same 53 at 32. The name suffix tells the
// sizes apart, so each name occurs once.
std::vector<KXEmbeddedArtworkEntry> getEmbeddedArtworkCatalogue()
{
    std::vector<KXEmbeddedArtworkEntry> entries;
    const std::pair<const char*, int> sets[] = { { "_%.2d_png", 64 }, { "_%.2d_png2", 32 } };
    for (const auto& [format, size] : sets)
    {
        auto style = knob (size, kSlate.brighter (0.2f), kWhite, KXKnobStyle::Surface::knurled);
        style.frames = 53;
        style.diameter = 0.84f;
        // Names count from 1 but drawKnobFrame is called with a number from 0: name 1 draws frame
        // 0 and name 53 draws frame 52.
        for (int frame = 1; frame <= style.frames; ++frame)
        {
            char name[32];
            // "%.2d" pads to two digits, so frame 7 becomes "_07_png" or "_07_png2". The longest
            // name has 8 characters, well inside the buffer.
            std::snprintf (name, sizeof (name), format, frame);
            // The entry's std::string copies the characters, so the buffer can be reused on the
            // next turn.
            entries.push_back ({ name, [style, frame] { return drawKnobFrame (style, frame - 1); } });
        }
    }
    return entries;
}
