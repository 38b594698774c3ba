// Films exported as animated GIFs: read back with giflib, every frame keeps its size, its
// palette indices (top row first) and the time until the next frame.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "render/palette.h"
#include "tests/render/render_support.h"
#include "tools/film_export.h"

namespace {

// Small 4 by 3 frames go through `StartExport`, `ExportFrame` and `FinishExport`, and giflib then
// reads the finished file back. The palette is built first because its colours are compared with
// the file's colour map. Each frame has its own background index, so a lost or swapped frame would
// show.
TEST(FilmExport, AGifHoldsEveryFrameAtItsScaleWithItsDelayInTheGamePalette) {
    const std::string folder = platform::CreateTemporaryFolder("orvex-export-test");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/f.gif";
    render::BuildPalette(1.0, 15);
    const struct {
        int scale;
        std::vector<int32_t> times;
        // Delays are differences of times cut to hundredths, so rounding does not add up: 1055
        // becomes 105 and 1200 becomes 120, giving 5 and 15. The last frame counts as 70 ms: 1270
        // gives 127, and 127 - 121 = 6 after the borrowed hundredth.
        std::vector<int> delays;  // centiseconds
    } cases[] = {
        {1, {0, 70, 140}, {7, 7, 7}},
        // A frame of no time lasts a hundredth, taken from the next: the delays keep the film's clock.
        {3, {1000, 1055, 1200, 1200}, {5, 15, 1, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        tool::FrameExport out;
        std::string why;
        ASSERT_TRUE(tool::StartExport(&out, path, "", 4, 3, c.scale, &why)) << why;
        for (size_t i = 0; i < c.times.size(); ++i) {
            auto fb = render_test::MakeBuffer(4, 3, static_cast<uint8_t>(20 + i));
            render::PixelAt(*fb, 1, 2)[0] = 200;  // row 2: the top row on screen
            tool::ExportFrame(&out, *fb, c.times[i]);
        }
        ASSERT_TRUE(tool::FinishExport(&out, &why)) << why;

        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(gif->SWidth, 4 * c.scale);
        EXPECT_EQ(gif->SHeight, 3 * c.scale);
        ASSERT_EQ(gif->ImageCount, static_cast<int>(c.times.size()));
        ASSERT_NE(gif->SColorMap, nullptr);
        const platform::Rgb& shown = render::ShownPalette()[200];
        EXPECT_EQ(gif->SColorMap->Colors[200].Red, shown.r);
        EXPECT_EQ(gif->SColorMap->Colors[200].Blue, shown.b);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            GraphicsControlBlock block{};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &block), GIF_OK);
            EXPECT_EQ(block.DelayTime, c.delays[i]) << "frame " << i;
            const int w = 4 * c.scale;
            // Source pixel 1 of the top row starts at column `scale`.
            EXPECT_EQ(image.RasterBits[c.scale], 200) << "the top row comes first";
            // First pixel of the bottom row, which must be background: at scale 3 it is 12 * 8 =
            // 96.
            EXPECT_EQ(image.RasterBits[static_cast<size_t>(w) * (3 * c.scale - 1)], 20 + i);
        }
        DGifCloseFile(gif, &error);
    }
    platform::DeleteFolder(folder);
}

// The folder does not exist, so the start must fail and put its reason in `why`.
TEST(FilmExport, SaysWhyWhenItCannotStart) {
    tool::FrameExport out;
    std::string why;
    EXPECT_FALSE(tool::StartExport(&out, "/nonexistent-folder/x.gif", "", 4, 3, 1, &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_FALSE(tool::ProgramOnPath("orvex-no-such-program"));
}

}  // namespace
