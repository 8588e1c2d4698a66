// Every picture the editor loads by name is in each bundle, with the size, grid and number of
// frames the widgets cut it by.
#include "core/model/type/KXResourcePaths.h"
#include "widgets/images/KXResourceImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
// One expected picture. The defaults describe a plain image of a single frame, so only film strips
// need to fill in the grid.
struct Picture
{
    const char* name;
    int width, height;
    // frames may be less than columns * rows: 16 x 17 gives 272 cells, so a strip of 271 leaves
    // one cell empty and a strip of 270 leaves two.
    int columns = 1, rows = 1, frames = 1; // film strips: a grid filled row by row
    // False for a strip whose compared frames need not differ; the frame comparisons are then
    // skipped, but size, grid and empty cells are still checked.
    bool framesDiffer = true;
};

// Design sizes: the panel backgrounds are twice the 618 x 334 panel; the header's logo and
// help switch twice their 32 and 20 pixel places; knob cells 128 (the names say so), 96 and 64.
const Picture kPictures[] = {
    { "SorvikTop.webp", 1236, 668 },
    { "SorvikBottom.webp", 1236, 668 },
    { "KXLogo_128x128ForDark.png", 128, 128 },
    { "KXLogo_Vertical_NoText_small.png", 64, 64 },
    { "PellarootStudiosOfficalLogoWEBbiginvert.webp", 640, 160 },
    { "KXButton.png", 64, 64 },
    { "KXButton_Pressed.png", 64, 64 },
    { "KXButton_Red.png", 64, 64 },
    { "KXButton_Blue.png", 64, 64 },
    { "KXButton_Green.png", 64, 64 },
    { "KXButton_Yellow.png", 64, 64 },
    { "HelpButtonOff.png", 40, 40 },
    { "HelpButtonOn.png", 40, 40 },
    { "oglossywindowleft.png", 12, 44 },
    { "oglossywindowmiddle.png", 8, 44 },
    { "oglossywindowright.png", 12, 44 },
    { "pushbutton.png", 64, 64 },
    { "SpeakerButtonIconOff.png", 40, 40 },
    { "SpeakerButtonIconOn.png", 40, 40 },
    { "SpeakerButtonIconLightOff.png", 40, 40 },
    { "SpeakerButtonIconLightOn.png", 40, 40 },
    // The vertical fader's cap: its grip sits between two margins of 42 pixels.
    { "faderknob.png", 96, 168 },
    // The switch panel: 25 frames of 536 x 154 stacked, the click boxes' own proportions.
    { "buttons.webp", 536, 25 * 154, 1, 25, 25 },
    { "button_shadows.webp", 536, 25 * 154, 1, 25, 25 },
    { "knobs_alpha_128.webp", 16 * 128, 17 * 128, 16, 17, 270 },
    { "knob_array_light.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "knob_array_dark.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "knob_array_brushed.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "medium_knob_array_dark.webp", 16 * 64, 17 * 64, 16, 17, 271 },
    { "medium_knob_array.webp", 16 * 64, 17 * 64, 16, 17, 271 },
    { "kx_knob_70_black_128.webp", 16 * 128, 17 * 128, 16, 17, 271 },
    { "tk.webp", 24 * 64, 12 * 88, 24, 12, 270 },
    { "meld_knob.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "meld_knob_shadow.webp", 16 * 96, 17 * 96, 16, 17, 271, false },
    { "knob_l.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "knob_r.webp", 16 * 96, 17 * 96, 16, 17, 271 },
    { "UI_DIsplayWindow.png", 480, 240 },
    { "OberluxLogoNoGlow.png", 120, 32 },
    { "OberluxLogoGlow.png", 120, 32 },
};

// True as soon as one pixel is not fully transparent. Only alpha counts, so an opaque black pixel
// is ink as well.
bool hasInk (const juce::Image& cell)
{
    const juce::Image::BitmapData data (cell, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < cell.getHeight(); ++y)
        for (int x = 0; x < cell.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return true;

    return false;
}

// Compares colour and alpha pixel by pixel over the size of a, so b must be at least as large; the
// cells of one strip all have the same size.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;

    return true;
}
} // namespace

#ifdef KX_BUNDLES_DIR

TEST (ArtworkTable, EveryBundleCarriesTheSamePictures)
{
    const std::filesystem::path bundles (KX_BUNDLES_DIR);
    const std::filesystem::path folders[] = {
        bundles / "WQTarvelDI.aaxplugin" / "Contents" / "Resources",
        bundles / "WQTarvelDI_VST3.vst3" / "Contents" / "Resources",
        bundles / "WQTarvelDI_VST2" / "Contents" / "Resources",
    };

    // Sets make the comparison independent of the order in which the directory is listed.
    std::set<std::string> expected;
    for (const auto& picture : kPictures)
        expected.insert (picture.name);

    for (const auto& folder : folders)
    {
        std::set<std::string> present;
        // The listing does not descend into subfolders, but a subfolder's own name counts as an
        // entry and would make the sets differ.
        for (const auto& entry : std::filesystem::directory_iterator (folder))
            present.insert (entry.path().filename().string());

        // Equality works both ways: a missing picture fails, and so does an extra file that is not
        // in the table.
        EXPECT_EQ (present, expected) << folder;
        // Sizes in bytes are compared with the first bundle, not the contents. file_size throws
        // when the file does not exist, so a missing picture ends the test here after the set
        // comparison has reported it.
        for (const auto& name : expected)
            EXPECT_EQ (std::filesystem::file_size (folder / name), std::filesystem::file_size (folders[0] / name)) << folder / name;
    }
}

TEST (ArtworkTable, PicturesHaveTheirSizesGridsAndFrames)
{
    // Has to come before the first load, because the pictures below are requested by bare name.
    KX::setResourcesFolderForTesting (KX_BUNDLES_DIR "/WQTarvelDI_VST3.vst3/Contents/Resources");

    for (const auto& picture : kPictures)
    {
        // Adds the picture's name to each failure message of this pass through the loop.
        SCOPED_TRACE (picture.name);
        const auto image = loadResourceImage (picture.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        // A single picture has no grid to cut, and its size has been checked already.
        if (picture.frames == 1)
            continue;

        // The grid must divide the image without remainder, or the cell size below would be
        // rounded down and the cuts would drift.
        ASSERT_EQ (image.getWidth() % picture.columns, 0);
        ASSERT_EQ (image.getHeight() % picture.rows, 0);
        const int w = image.getWidth() / picture.columns, h = image.getHeight() / picture.rows;
        // Column is the remainder and row the quotient: with 16 columns of 128 pixels, frame 17 is
        // column 1, row 1, cut at (128, 128).
        auto cell = [&] (int frame) { return image.getClippedImage ({ (frame % picture.columns) * w, (frame / picture.columns) * h, w, h }); };

        // Frames fill the grid row by row; the cells after the last frame stay empty.
        for (int frame = 0; frame < picture.columns * picture.rows; ++frame)
            EXPECT_EQ (hasInk (cell (frame)), frame < picture.frames) << "cell " << frame;

        if (picture.framesDiffer)
        {
            // First against last frame: for 270 frames these are cells 0 and 269.
            EXPECT_FALSE (samePixels (cell (0), cell (picture.frames - 1)));
            // Two neighbours in the middle, cells 134 and 135 of 270, or 11 and 12 of 25, so a
            // strip that repeats one frame around its middle fails too.
            EXPECT_FALSE (samePixels (cell (picture.frames / 2 - 1), cell (picture.frames / 2)));
        }
    }

    KX::setResourcesFolderForTesting ({});
}

#else

// Takes the place of the tests above when KX_BUNDLES_DIR is not defined, so the run reports a skip
// rather than no artwork test at all.
TEST (ArtworkTable, NeedsTheBuiltBundles)
{
    GTEST_SKIP() << "built without the plug-in bundles and their artwork";
}

#endif
