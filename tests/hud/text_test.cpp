#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hud/text.h"
#include "render/coverage.h"
#include "tests/hud/hud_support.h"
#include "tests/render/render_support.h"

namespace {

using render_test::At;
using render_test::Count;
using render_test::MakeBuffer;

// Pixels of colour index in row y, as a string of '#' and '.' over columns [x0, x1].
std::string RowPattern(const render::FrameBuffer& fb, int y, int x0, int x1, uint8_t index) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += At(fb, x, y) == index ? '#' : '.';
    return s;
}

TEST(FillRect, FillsInclusiveRowsAndExclusiveColumnsClippedToTheBuffer) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int pixels;           // pixels of index 15 afterwards
        int firstX, lastX;    // columns filled in row firstRow (-1: none)
        int firstRow;
    };
    const Case cases[] = {
        {"x1 = x0 draws nothing", 5, 2, 5, 6, 0, -1, -1, 2},
        {"y1 = y0 fills one row", 2, 3, 6, 3, 4, 2, 5, 3},
        {"a block", 1, 1, 4, 2, 6, 1, 3, 1},
        {"past the right edge stops at width - 2", 10, 0, 100, 0, 5, 10, 14, 0},
        {"negative corner clipped at 0", -5, -5, 2, 0, 2, 0, 1, 0},
        {"y0 above y1 draws nothing", 0, 5, 4, 4, 0, -1, -1, 5},
        {"wholly above the buffer", 0, 20, 4, 30, 0, -1, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fb = MakeBuffer(16, 8);
        hud::FillRect(*fb, c.x0, c.y0, c.x1, c.y1, 5);
        EXPECT_EQ(Count(*fb, 15), c.pixels);
        if (c.firstX >= 0) {
            EXPECT_EQ(At(*fb, c.firstX, c.firstRow), 15);
            EXPECT_EQ(At(*fb, c.lastX, c.firstRow), 15);
            if (c.lastX + 1 < fb->width) {
                EXPECT_EQ(At(*fb, c.lastX + 1, c.firstRow), 0);
            }
        }
    }
}

TEST(FillRect, LeavesCoveredSpansAndCoversNothing) {
    auto fb = MakeBuffer(16, 4);
    fb->coverOn = 1;
    render::CoverAdd(*fb, 1, 4, 7);  // columns 4 ... 6 covered
    hud::FillRect(*fb, 2, 1, 10, 1, 1);
    EXPECT_EQ(RowPattern(*fb, 1, 0, 11, 11), "..##...###..");
    EXPECT_EQ(fb->coverCount[1], 2);
}

TEST(DrawCircle, RadiusZeroPlotsTheCentreOnly) {
    auto fb = MakeBuffer(16, 16);
    hud::DrawCircle(*fb, 7, 8, 0, 2);
    EXPECT_EQ(Count(*fb, 12), 1);
    EXPECT_EQ(At(*fb, 7, 8), 12);
}

TEST(DrawCircle, OutlineIsClippedAndSkippedWhenNegativeOrOutside) {
    auto fb = MakeBuffer(32, 32);
    hud::DrawCircle(*fb, 10, 10, 5, 0);
    EXPECT_EQ(At(*fb, 15, 10), 10);
    EXPECT_EQ(At(*fb, 5, 10), 10);
    EXPECT_EQ(At(*fb, 10, 15), 10);
    EXPECT_EQ(At(*fb, 10, 5), 10);
    EXPECT_EQ(At(*fb, 10, 10), 0);
    int ring = Count(*fb, 10);

    auto clipped = MakeBuffer(32, 32);
    hud::DrawCircle(*clipped, 0, 0, 5, 0);  // a quarter inside
    EXPECT_GT(Count(*clipped, 10), 0);
    EXPECT_LT(Count(*clipped, 10), ring);

    auto none = MakeBuffer(32, 32);
    hud::DrawCircle(*none, 10, 10, -1, 0);
    hud::DrawCircle(*none, -6, 10, 5, 0);
    hud::DrawCircle(*none, 10, 38, 5, 0);
    hud::DrawCircle(*none, 16, 16, hud::kMaxCircleRadius + 1, 0);
    EXPECT_EQ(Count(*none, 10), 0);
}

TEST(DrawCircle, WithCoverageSkipsCoveredPointsAndCoversDrawnOnes) {
    auto fb = MakeBuffer(32, 32);
    fb->coverOn = 1;
    render::CoverAdd(*fb, 10, 14, 16);  // the circle's right-most point (15, 10) covered
    hud::DrawCircle(*fb, 10, 10, 5, 0);
    EXPECT_EQ(At(*fb, 15, 10), 0);
    EXPECT_EQ(At(*fb, 5, 10), 10);
    EXPECT_TRUE(render::IsCovered(*fb, 10, 5));
    EXPECT_TRUE(render::IsCovered(*fb, 15, 10));
}

TEST(DrawText, TheDistanceTextAdvancesByEachGlyphsWidth) {
    auto fb = MakeBuffer(64, 16);
    auto font = hud_test::TestFont();
    hud::DrawText(*fb, "D: 12 M", 3, 4, 12, hud::kTransparent, font);
    EXPECT_EQ(hud_test::ReadText(*fb, 3, 4, 7, 12), "D: 12 M");
    // Glyph numbers 13, 36, 1, 2 and 22 at their columns: glyphs advance 7, spaces 3.
    const int starts[] = {3, 10, 20, 27, 37};
    const int glyphs[] = {13, 36, 1, 2, 22};
    for (int i = 0; i < 5; ++i) {
        int g = 0;
        for (int column = 0; column < 6; ++column)
            if (At(*fb, starts[i] + column, 4) == 12) g |= 1 << column;
        EXPECT_EQ(g, glyphs[i]) << "column " << starts[i];
    }
    // The spaces are blank and the text spans 3 ... 42, as TextWidth says.
    EXPECT_EQ(hud::TextWidth("D: 12 M", font), 40);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool inSpace = (x >= 17 && x < 20) || (x >= 34 && x < 37);
            if (inSpace || x < 3 || x > 42) {
                EXPECT_EQ(At(*fb, x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(At(*fb, 42, 11), 12);  // the last glyph's always-set pixel
}

TEST(DrawText, LowerCaseMatchesUpperCaseAndUnknownBytesOnlyAdvance) {
    auto font = hud_test::TestFont();
    auto lower = MakeBuffer(128, 8);
    auto upper = MakeBuffer(128, 8);
    hud::DrawText(*lower, "speed: 9%", 0, 0, 11, hud::kTransparent, font);
    hud::DrawText(*upper, "SPEED: 9%", 0, 0, 11, hud::kTransparent, font);
    EXPECT_EQ(lower->bits, upper->bits);

    auto odd = MakeBuffer(64, 8);
    hud::DrawText(*odd, "A\x7f\x80" "B", 0, 0, 11, hud::kTransparent, font);
    EXPECT_EQ(hud_test::ReadText(*odd, 0, 0, 4, 11), "A  B");
    hud::DrawText(*odd, nullptr, 0, 0, 11, hud::kTransparent, font);
    EXPECT_EQ(hud::TextWidth(nullptr, font), 0);
    EXPECT_EQ(hud::TextWidth("", font), 0);
}

// The punctuation of the game's texts has glyphs; accented letters show as their plain
// capital, the Spanish marks and the N with tilde as their own.
TEST(DrawText, PunctuationAndLatinLettersHaveGlyphs) {
    struct Case {
        unsigned char c;
        int32_t glyph;
    } cases[] = {
        {'.', 41}, {',', 42}, {'!', 43}, {'\'', 44}, {'?', 45}, {'(', 46}, {')', 47},
        {'"', 48}, {';', 49}, {0xA1, 50}, {0xBF, 51}, {0xD1, 52}, {0xF1, 52}, {'*', 53},
        {0xC1, 10}, {0xE1, 10}, {0xC9, 14}, {0xE9, 14}, {0xCD, 18}, {0xED, 18},
        {0xD3, 24}, {0xF3, 24}, {0xDA, 30}, {0xFA, 30}, {0xFC, 30}, {0xC7, 12},
        {' ', -1}, {'#', -1}, {0x7F, -1}, {0xA0, -1}, {0xD7, -1}, {0xDF, -1}, {0xF7, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(hud::GlyphFor(c.c), c.glyph) << int{c.c};
    for (const Case& c : cases) EXPECT_LE(c.glyph, int32_t{hud::kGlyphLast});

    auto font = hud_test::TestFont();
    auto fb = MakeBuffer(128, 8);
    hud::DrawText(*fb, "OK, GO!", 0, 0, 11, hud::kTransparent, font);
    EXPECT_EQ(hud_test::ReadText(*fb, 0, 0, 7, 11), "OK, GO!");
}

// A glyph advances by its inked width and one free column, so narrow glyphs take less room;
// a blank glyph or a glyph number past the image takes a space's width, an unreadable font
// its whole cell.
TEST(DrawText, GlyphsAdvanceByTheirInkedWidth) {
    assets::IabImage font;
    font.width = 256;
    font.height = 16;
    font.pixels.assign(256 * 16, hud::kTransparent);
    auto ink = [&](int g, int column, int row) {
        font.pixels[static_cast<size_t>((g / 32) * 8 + row) * 256 + (g % 32) * 7 + column] = 1;
    };
    ink(18, 0, 0);  // I: three columns wide
    ink(18, 2, 6);
    ink(22, 4, 3);  // M: five
    ink(41, 1, 6);  // '.': two
    ink(63, 6, 0);  // the full cell
    struct Case {
        int32_t glyph, advance;
    } cases[] = {{18, 4}, {22, 6}, {41, 3}, {63, 8}, {0, hud::kSpaceAdvance}, {-1, hud::kSpaceAdvance},
                 {64, hud::kSpaceAdvance}, {9999, hud::kSpaceAdvance}};
    for (const Case& c : cases) EXPECT_EQ(hud::GlyphAdvance(c.glyph, font), c.advance) << c.glyph;
    EXPECT_EQ(hud::TextWidth("MI.", font), 6 + 4 + 3 - 1);
    EXPECT_EQ(hud::TextWidth("I I", font), 4 + hud::kSpaceAdvance + 4 - 1);

    auto fb = MakeBuffer(32, 8);
    hud::DrawText(*fb, "I.M", 0, 0, 11, hud::kTransparent, font);
    EXPECT_EQ(At(*fb, 0, 0), 11);  // I at 0
    EXPECT_EQ(At(*fb, 5, 6), 11);  // '.' at 4
    EXPECT_EQ(At(*fb, 11, 3), 11); // M at 7

    assets::IabImage broken;
    broken.width = 256;
    broken.height = 16;  // no pixels
    EXPECT_EQ(hud::GlyphAdvance(18, broken), hud::kGlyphWidth);
    EXPECT_EQ(hud::TextWidth("II", broken), 2 * hud::kGlyphWidth - 1);
}

TEST(DrawGlyph, BackgroundAndTransparentColours) {
    auto font = hud_test::TestFont();
    auto fb = MakeBuffer(16, 12, 99);
    EXPECT_EQ(hud::DrawGlyph(*fb, 1, 2, 2, 11, hud::kTransparent, font), hud_test::kTestAdvance);
    EXPECT_EQ(At(*fb, 2, 2), 11);   // glyph 1: bit 0 set
    EXPECT_EQ(At(*fb, 3, 2), 99);   // background left alone
    EXPECT_EQ(Count(*fb, 11), 2);

    auto filled = MakeBuffer(16, 12, 99);
    hud::DrawGlyph(*filled, 1, 2, 2, hud::kTransparent, 40, font);
    EXPECT_EQ(At(*filled, 2, 2), 99);  // transparent foreground
    EXPECT_EQ(Count(*filled, 40), 7 * 8 - 2);

    auto edge = MakeBuffer(16, 12, 99);
    hud::DrawGlyph(*edge, 63, -3, 8, 11, 40, font);  // clipped on the left and at the top
    EXPECT_EQ(Count(*edge, 11) + Count(*edge, 40), 4 * 4);
}

// A glyph hanging off any side of the buffer, or off the font's right side, shows the part
// of it a larger buffer shows there.
TEST(DrawGlyph, ClippedAsALargerBufferCropped) {
    auto font = hud_test::TestFont();
    auto narrow = hud_test::TestFont();
    narrow.width = 200;  // glyphs 28 on of a band run past its columns
    narrow.pixels.assign(200 * 16 + 1, hud::kTransparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 200; ++x) narrow.pixels[static_cast<size_t>(y) * 200 + x] = font.pixels[y * 256 + x];
    struct Case {
        int glyph, x, y;
        const assets::IabImage* font;
    };
    const Case cases[] = {{63, -3, 2, &font},  {63, -6, 0, &font},   {63, 13, 3, &font}, {63, 10, -5, &font},
                          {63, 12, 9, &font},  {63, -7, 0, &font},   {63, 16, 0, &font}, {60, 4, 2, &narrow},
                          {61, -2, -1, &narrow}, {28, 14, 10, &narrow}, {29, 3, 3, &narrow}};
    constexpr int kPad = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glyph << " at " << c.x << ", " << c.y);
        auto fb = MakeBuffer(16, 12, 99);
        auto large = MakeBuffer(16 + 2 * kPad, 12 + 2 * kPad, 99);
        EXPECT_EQ(hud::DrawGlyph(*fb, c.glyph, c.x, c.y, 11, 40, *c.font),
                  hud::DrawGlyph(*large, c.glyph, c.x + kPad, c.y + kPad, 11, 40, *c.font));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(At(*fb, x, y), At(*large, x + kPad, y + kPad)) << x << ", " << y;
        // The cell's columns past the font's are background.
        for (int column = std::max(0, c.font->width - (c.glyph % 32) * 7); column < 7; ++column)
            for (int row = 0; row < 8; ++row) ASSERT_EQ(At(*large, c.x + kPad + column, c.y + kPad + row), 40);
    }
}

}  // namespace
