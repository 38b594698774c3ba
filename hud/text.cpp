/*
 * Draws outlines, filled boxes, circles and font text straight into a frame buffer. Outlines go
 * through the renderer's pen, while fills and circles pick their own pixels and respect the
 * coverage mask. For text, GlyphFor turns each byte into a glyph number, and DrawGlyph paints that
 * cell and returns the advance GlyphAdvance measures from its ink. TextWidth adds up the same
 * advances, so measured and drawn text agree.
 */
#include "hud/text.h"

#include <algorithm>
#include <cstring>

#include "render/coverage.h"
#include "render/edges.h"
#include "render/raster.h"

namespace hud {

namespace {

bool Drawable(const render::FrameBuffer& fb) { return !fb.noDraw && fb.pixels != nullptr; }

// One point of a circle: clipped, skipped when covered, covered once drawn.
void CirclePixel(render::FrameBuffer& fb, int64_t x, int64_t y, uint8_t index) {
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return;
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // The coverage calls take row then column, PixelAt column then row. The circle's symmetry can
    // visit a point twice; outside the last column the second visit finds it covered and returns.
    if (fb.coverOn) {
        // The last column is drawn but never covered.
        if (ix == fb.width - 1 ? render::IsCovered(fb, iy, ix) : !render::CoverPixelIfFree(fb, iy, ix)) return;
        *render::PixelAt(fb, ix, iy) = index;
        return;
    }
    *render::PixelAt(fb, ix, iy) = index;
}

// GlyphAdvance and DrawGlyph index the pixels by row times width, so an image whose pixel array is
// shorter than its stated size is refused here.
bool FontReadable(const assets::IabImage& font) {
    return font.width > 0 && font.height > 0 &&
           font.pixels.size() >= static_cast<size_t>(font.width) * font.height;
}

// Latin-1 letters 0xC0 ... 0xFF as the plain capital they show (lower case here: no glyph).
constexpr char kPlainLetters[] = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYPs" "AAAAAAACEEEEIIII" "dnOOOOO/OUUUUYpY";

}  // namespace

void DrawRect(render::FrameBuffer& fb, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour) {
    // Each line starts where the last one ended, so the pen is placed first and the sides must
    // follow in this order.
    render::EdgeMoveTo(fb, x0, y0);
    render::DrawLine(fb, x1, y0, colour);
    render::DrawLine(fb, x1, y1, colour);
    render::DrawLine(fb, x0, y1, colour);
    render::DrawLine(fb, x0, y0, colour);
}

void FillRect(render::FrameBuffer& fb, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour) {
    if (!Drawable(fb)) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // x1 is exclusive, so on a 240-wide buffer an x1 of 240 becomes 239 and the last column filled
    // is 238. Rows are inclusive, hence the differing tests below.
    x1 = std::min(x1, fb.width - 1);
    y1 = std::min(y1, fb.height - 1);
    if (y0 > y1 || x0 >= x1) return;
    uint8_t index = static_cast<uint8_t>(colour + 10);
    for (int32_t row = y0; row <= y1; ++row) {
        uint8_t* line = render::PixelAt(fb, 0, row);
        render::ForEachFreeRun(fb, row, x0, x1 - 1,
                               [&](int a, int b) { std::memset(line + a, index, b - a + 1); });
    }
}

void DrawCircle(render::FrameBuffer& fb, int32_t cx, int32_t cy, int32_t r, int32_t colour) {
    if (!Drawable(fb) || r < 0 || r > kMaxCircleRadius) return;
    int64_t x0 = cx, y0 = cy, radius = r;
    if (x0 - radius > fb.width || x0 + radius < 0 || y0 + radius < 0 || y0 - radius > fb.height)
        return;
    uint8_t index = static_cast<uint8_t>(colour + 10);
    // The sign of d picks the next step: negative keeps y, otherwise y drops by one. For radius 3,
    // d runs -3, 3, 5 and the octant's points are (0, 3), (1, 3), (2, 2); the loop then ends with
    // x = 3 past y = 1. Radius 0 draws the centre alone.
    int64_t x = 0, y = radius, d = 3 - 2 * radius;
    while (x <= y) {
        CirclePixel(fb, x0 + y, y0 + x, index);
        CirclePixel(fb, x0 - y, y0 + x, index);
        CirclePixel(fb, x0 + y, y0 - x, index);
        CirclePixel(fb, x0 - y, y0 - x, index);
        CirclePixel(fb, x0 + x, y0 + y, index);
        CirclePixel(fb, x0 - x, y0 + y, index);
        CirclePixel(fb, x0 + x, y0 - y, index);
        CirclePixel(fb, x0 - x, y0 - y, index);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

int32_t GlyphAdvance(int32_t g, const assets::IabImage& font) {
    if (!FontReadable(font)) return kGlyphWidth;
    if (g < 0) return kSpaceAdvance;
    // Cells lie 32 to a band: glyph 41 is number 9 in band 1, so its cell starts at pixel (63, 8).
    const int64_t cellX = int64_t{g % kGlyphsPerBand} * kGlyphWidth;
    const int64_t cellY = int64_t{g / kGlyphsPerBand} * kGlyphHeight;
    int rightmost = -1;
    for (int row = 0; row < kGlyphHeight; ++row) {
        int64_t sy = cellY + row;
        if (sy >= font.height) break;
        // Each row looks only to the right of the furthest ink so far, since nothing further left
        // can change the result.
        for (int column = rightmost + 1; column < kGlyphWidth; ++column) {
            int64_t sx = cellX + column;
            if (sx >= font.width) break;
            if (font.pixels[static_cast<size_t>(sy * font.width + sx)] != kTransparent) rightmost = column;
        }
    }
    return rightmost < 0 ? kSpaceAdvance : rightmost + 2;
}

int32_t DrawGlyph(render::FrameBuffer& fb, int32_t g, int32_t x, int32_t y, uint8_t fg,
                  uint8_t bg, const assets::IabImage& font) {
    // A negative glyph must leave here, before the remainder and division below turn it into a
    // cell outside the font.
    if (!Drawable(fb) || g < 0) return GlyphAdvance(g, font);
    const int64_t cellX = int64_t{g % kGlyphsPerBand} * kGlyphWidth;
    const int64_t cellY = int64_t{g / kGlyphsPerBand} * kGlyphHeight;
    const bool fontOk = FontReadable(font);
    // The cell's columns that land on the buffer, and those the font holds, found once.
    const int64_t first = std::clamp<int64_t>(-int64_t{x}, 0, kGlyphWidth);
    // On a 240-wide buffer x = 236 gives last = 4, and x = -3 gives first = 3. A cell wholly off
    // either side leaves last equal to first, so no column is drawn.
    const int64_t last = std::clamp<int64_t>(int64_t{fb.width} - x, first, kGlyphWidth);
    const int64_t inFont = std::clamp<int64_t>(int64_t{font.width} - cellX, 0, kGlyphWidth);
    for (int row = 0; row < kGlyphHeight; ++row) {
        int64_t ty = int64_t{y} + row;
        if (ty < 0 || ty >= fb.height) continue;
        int64_t sy = cellY + row;
        const bool rowInFont = fontOk && sy < font.height;
        const uint8_t* source = rowInFont ? font.pixels.data() + static_cast<size_t>(sy * font.width) : nullptr;
        uint8_t* line = render::PixelAt(fb, 0, static_cast<int>(ty));
        for (int64_t column = first; column < last; ++column) {
            const uint8_t texel = rowInFont && column < inFont ? source[cellX + column] : kTransparent;
            uint8_t colour = texel == kTransparent ? bg : fg;
            if (colour != kTransparent) line[x + column] = colour;
        }
    }
    return GlyphAdvance(g, font);
}

int32_t GlyphFor(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return kGlyphLetterA + (c - 'A');
    if (c >= 'a' && c <= 'z') return kGlyphLetterA + (c - 'a');
    if (c >= '0' && c <= '9') return kGlyphDigit0 + (c - '0');
    switch (c) {
        case ':': return kGlyphColon;
        case '%': return kGlyphPercent;
        case '-': return kGlyphMinus;
        case '/': return kGlyphSlash;
        case '=': return kGlyphEquals;
        case '.': return kGlyphPeriod;
        case ',': return kGlyphPeriod + 1;
        case '!': return kGlyphPeriod + 2;
        case '\'': return kGlyphPeriod + 3;
        case '?': return kGlyphPeriod + 4;
        case '(': return kGlyphPeriod + 5;
        case ')': return kGlyphPeriod + 6;
        case '"': return kGlyphPeriod + 7;
        case ';': return kGlyphPeriod + 8;
        case 0xA1: return kGlyphPeriod + 9;   // inverted exclamation mark
        case 0xBF: return kGlyphPeriod + 10;  // inverted question mark
        case 0xD1:
        case 0xF1: return kGlyphPeriod + 11;  // N with tilde
        case '*': return kGlyphPeriod + 12;
        default: break;
    }
    if (c >= 0xC0) {
        // 0xC9 picks entry 9, 'E', which is glyph 14. Lower-case entries fail the test and fall
        // through to -1. 0xD1 and 0xF1 have already returned from the switch.
        char plain = kPlainLetters[c - 0xC0];
        if (plain >= 'A' && plain <= 'Z') return kGlyphLetterA + (plain - 'A');
    }
    return -1;
}

void DrawText(render::FrameBuffer& fb, const char* text, int32_t x, int32_t y, uint8_t fg,
              uint8_t bg, const assets::IabImage& font) {
    if (text == nullptr) return;
    int64_t column = x;
    for (const char* p = text; *p != '\0'; ++p) {
        // Columns far off the buffer cannot come back into it: nothing more to draw.
        if (column > fb.width) break;
        // A cell at column -7 or less cannot show, so only its advance is added, which keeps the
        // later characters in place.
        int32_t g = GlyphFor(static_cast<unsigned char>(*p));
        // DrawGlyph hands back the glyph's advance.
        column += g >= 0 && column > -kGlyphWidth ? DrawGlyph(fb, g, static_cast<int32_t>(column), y, fg, bg, font)
                                                  : GlyphAdvance(g, font);
    }
}

int32_t TextWidth(const char* text, const assets::IabImage& font) {
    if (text == nullptr || *text == '\0') return 0;
    int64_t width = 0;
    // The cap ends the sum of a very long text while it still fits the int32 result.
    for (const char* p = text; *p != '\0' && width < (int64_t{1} << 30); ++p)
        width += GlyphAdvance(GlyphFor(static_cast<unsigned char>(*p)), font);
    // Two glyphs with ink five columns wide give 6 + 6 - 1 = 11.
    return static_cast<int32_t>(width - 1);
}

}  // namespace hud
