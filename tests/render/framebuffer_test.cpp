// The frame buffer's sizes and life cycle, the palette, the tint and presenting.
#include <gtest/gtest.h>

#include "foundation/engine.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "render/camera.h"
#include "render_support.h"

namespace {

using namespace render;
using render_test::MakeBuffer;

// Window procedure for the test windows; it ignores its message and returns 0.
intptr_t NoOp(platform::WindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }

// Widths go up to the next multiple of 4 (238 to 240, 1 to 4), while heights are kept and cut off
// at 319. The centres are halves rounded down, so 319 gives 159 and a height of 1 gives 0.
TEST(FrameBuffer, SizesAreRoundedAndLimited) {
    struct Case {
        int width, height, wantWidth, wantHeight, centreX, centreY;
    } cases[] = {
        {240, 294, 240, 294, 120, 147},
        {238, 100, 240, 100, 120, 50},
        {1, 1, 4, 1, 2, 0},
        {240, 400, 240, 319, 120, 159},
    };
    for (const Case& c : cases) {
        FrameBuffer fb;
        ASSERT_TRUE(FrameBufferCreate(fb, platform::kNoWindow, c.width, c.height));
        EXPECT_EQ(fb.width, c.wantWidth) << c.width;
        EXPECT_EQ(fb.height, c.wantHeight) << c.height;
        EXPECT_EQ(fb.centreX, c.centreX);
        EXPECT_EQ(fb.centreY, c.centreY);
        EXPECT_EQ(fb.kind, kSurfaceHeap);
        EXPECT_EQ(fb.bits.size(), static_cast<size_t>(fb.width) * fb.height);
        // With the width already a multiple of 4, rows follow one another without padding.
        EXPECT_EQ(fb.pitch, fb.width);
    }
}

// A refused size has to leave the buffer in the same state as one never created, so that a later
// begin fails instead of drawing into missing pixels.
TEST(FrameBuffer, UnusableSizesFailAndLeaveNoPixels) {
    for (auto [w, h] : {std::pair{0, 100}, {-4, 100}, {100, 0}, {5000, 10}}) {
        FrameBuffer fb;
        EXPECT_FALSE(FrameBufferCreate(fb, platform::kNoWindow, w, h)) << w << "x" << h;
        EXPECT_EQ(fb.kind, kSurfaceNone);
        EXPECT_TRUE(fb.bits.empty());
        EXPECT_FALSE(FrameBufferBegin(fb, 320));
    }
}

TEST(FrameBuffer, WindowSurfaceTakesTheClientSize) {
    platform::headless::Reset();
    auto window = platform::CreateWindow("VIEW", platform::kNoWindow, {0, 0, 238, 294}, NoOp, nullptr);
    FrameBuffer fb;
    // The 10 by 10 passed here is ignored in favour of the window's client area, whose width of
    // 238 is then rounded like any other.
    ASSERT_TRUE(FrameBufferCreate(fb, window, 10, 10));
    EXPECT_EQ(fb.kind, kSurfaceWindow);
    EXPECT_EQ(fb.width, 240);
    EXPECT_EQ(fb.height, 294);
    FrameBufferDestroy(fb);
    EXPECT_EQ(fb.kind, kSurfaceNone);
    EXPECT_FALSE(FrameBufferBegin(fb, 320));
}

TEST(FrameBuffer, BeginSetsTheProjectionAndClearsCoverage) {
    auto fb = MakeBuffer(240, 294);
    // A leftover count from an earlier frame, which would mask pixels of the next one if begin did
    // not clear it.
    fb->coverCount[5] = 4;
    ASSERT_TRUE(FrameBufferBegin(*fb, 320));
    EXPECT_EQ(fb->coverCount[5], 0);
    EXPECT_EQ(fb->focal, 240);
    // The ratios carry 8 fraction bits: 240 over 240 is 256, and 240 over 294 is 208 after
    // rounding down.
    EXPECT_EQ(fb->focalRatioX, (240 << 8) / 240);
    EXPECT_EQ(fb->focalRatioY, (240 << 8) / 294);
    EXPECT_EQ(fb->begun, 1);
    FrameBufferEnd(*fb);
    ASSERT_TRUE(FrameBufferBegin(*fb, 256));
    EXPECT_EQ(fb->focal, 192);
    // Zoom 0 keeps the projection of the last frame.
    ASSERT_TRUE(FrameBufferBegin(*fb, 0));
    EXPECT_EQ(fb->focal, 192);
}

// The three results agree with width * zoom / 320; for example 100 * 256 / 320 = 80.
TEST(Projection, FocalFollowsWidthAndZoom) {
    EXPECT_EQ(FocalFor(240, 320), 240);
    EXPECT_EQ(FocalFor(240, 256), 192);
    EXPECT_EQ(FocalFor(100, 256), 80);
}

// A shaded entry sits at 10 + 19 * level + hue. Levels 0 to 11 therefore fill entries 10 to 237,
// and the fixed colours checked here start at 238.
TEST(Palette, LevelsHuesAndFixedEntries) {
    BuildPalette(1.0, 15);
    const PaletteState& p = gPalette;
    // Level 0 is the hue table itself; entry 1 is black.
    for (int h = 0; h < kHueCount; ++h) {
        EXPECT_EQ(p.built[10 + h].r, kHueTable[h].r) << h;
        EXPECT_EQ(p.built[10 + h].b, kHueTable[h].b) << h;
    }
    EXPECT_EQ(p.built[1].r + p.built[1].g + p.built[1].b, 0);
    // Level 10 at light 15: factor 10/11 * (15/128 - 1) + 1.
    double f10 = 10 / 11.0 * (15 / 128.0 - 1) + 1;
    // The factor is about 0.197, so the full 255 of hue 1 becomes 50 at level 10.
    EXPECT_EQ(p.built[10 + 19 * 10 + 1].r, static_cast<int>(255 * f10));
    // Level 11 is a fixed 0.862.
    EXPECT_EQ(p.built[10 + 19 * 11 + 1].g, static_cast<int>(255 * 0.862));
    EXPECT_EQ(p.built[238 + 2].r, 230);
    EXPECT_EQ(p.built[247].r, 208);
    EXPECT_EQ(p.built[253].r, 149 + 63);
    EXPECT_EQ(p.built[253].g, 255);
    // The light setting brightens the ramp: at 128 every level equals level 0.
    BuildPalette(1.0, 128);
    // At light 128 the term 128/128 - 1 is zero and the factor is 1 whatever the level, so hue 4
    // keeps its blue of 239.
    EXPECT_EQ(gPalette.built[10 + 19 * 10 + 4].b, 239);
}

// Entries up to 218, the end of level 10, map to themselves. Higher ones keep their hue but drop
// to level 10, as 200 + (i - 10) % 19: 224 gives 205 and 511 gives 207.
TEST(Palette, RemapFoldsLevelsPastTheTenth) {
    BuildPalette(1.0, 15);
    EXPECT_EQ(Remap[0], 0);
    EXPECT_EQ(Remap[218], 218);
    EXPECT_EQ(Remap[219], 200);
    EXPECT_EQ(Remap[219 + 5], 205);
    EXPECT_EQ(Remap[511], 200 + (511 - 10) % 19);
}

TEST(ShadeTable, LightToBrightnessLevel) {
    // The table is indexed by light + 320, so that negative light is a valid index, and holds the
    // first palette entry of a level. The second argument is the brightest level allowed: with 4,
    // light 300 gets level 4, while dark light still reaches 10.
    BuildShadeTable(256, 0);
    struct Case {
        int light, level;
    } cases[] = {{318, 0}, {160, 0}, {159, 0}, {137, 0}, {136, 1}, {0, 6}, {-72, 9}, {-73, 10}, {-320, 10}};
    for (const Case& c : cases) EXPECT_EQ(ShadeTable[320 + c.light], 10 + 19 * c.level) << c.light;
    BuildShadeTable(256, 4);
    EXPECT_EQ(ShadeTable[320 + 300], 10 + 19 * 4);
    EXPECT_EQ(ShadeTable[320 - 300], 10 + 19 * 10);
    BuildShadeTable(256, 99);  // limited to 10
    EXPECT_EQ(ShadeTable[320 + 300], 10 + 19 * 10);
    // The table is global, so the usual one is rebuilt for whatever runs next.
    BuildShadeTable(256, 0);
}

TEST(Palette, TintWashesTheShadedEntriesOnly) {
    BuildPalette(1.0, 15);
    PaletteTint(255, 0, 128);
    const platform::Rgb* shown = ShownPalette();
    // Black takes on the tint itself, while white in entry 11 has no room to rise and stays at
    // 255.
    EXPECT_EQ(shown[10].r, 255);  // black hue towards full red
    EXPECT_EQ(shown[10].g, 0);
    EXPECT_EQ(shown[10].b, 128);
    EXPECT_EQ(shown[11].b, 255);
    EXPECT_EQ(shown[246].r, gPalette.built[246].r);  // outside 10 ... 245
    EXPECT_EQ(shown[247].r, gPalette.built[247].r);
    // A tint of zero must bring the built colours back; a tint left on would colour later tests.
    PaletteTint(0, 0, 0);
    EXPECT_EQ(ShownPalette()[10].r, 0);
}

TEST(Present, SameTintTwiceRecomputesOnceButPresentsTwice) {
    platform::headless::Reset();
    auto window = platform::CreateWindow("VIEW", platform::kNoWindow, {0, 0, 8, 4}, NoOp, nullptr);
    FrameBuffer fb;
    ASSERT_TRUE(FrameBufferCreate(fb, window, 0, 0));
    // Bottom row (row 0) white, top rows black hue.
    std::fill(fb.bits.begin(), fb.bits.end(), 10);
    for (int x = 0; x < fb.width; ++x) fb.pixels[x] = 11;
    // Both counters keep running across tests, so the checks compare differences.
    int updates = gPalette.tintUpdates;
    int presents = platform::headless::PresentCount();
    // Red is the low byte of the tint but the high byte of a screen pixel, which is why 0x000040
    // is looked for after a shift by 16.
    FrameBufferPresent(fb, 0x000040);
    FrameBufferPresent(fb, 0x000040);
    EXPECT_EQ(gPalette.tintUpdates, updates + 1);
    EXPECT_EQ(platform::headless::PresentCount(), presents + 2);
    const uint32_t* screen = platform::ScreenPixels();
    // The window is 4 rows high, so buffer row 0 lands on screen row 3. Screen rows are
    // kScreenWidth apart, not the window's width.
    EXPECT_EQ(screen[3 * platform::kScreenWidth + 0], 0xFFFFFFu & 0xFFFFFF);  // bottom row on screen
    EXPECT_EQ(screen[0] >> 16, 0x40u);                                       // tinted black
    FrameBufferPresent(fb, 0);
    EXPECT_EQ(platform::ScreenPixels()[0], 0u);
}

TEST(FrameBuffer, RgbConversionPutsRowZeroAtTheBottom) {
    auto fb = render_test::MakeBuffer(4, 2, 10);
    fb->pixels[0] = 11;  // row 0, column 0: bottom-left on screen
    auto rgb = FrameBufferToRgb(*fb);
    ASSERT_EQ(rgb.size(), 4u * 2 * 3);
    // The output runs from the top down with three bytes a pixel: row 1, column 0 starts at byte
    // 12 and holds the white pixel of buffer row 0.
    EXPECT_EQ(rgb[(1 * 4 + 0) * 3], 255);
    EXPECT_EQ(rgb[0], 0);
}

}  // namespace
