// Flat shapes and bitmap text drawn straight into a frame buffer: rectangle outlines, filled
// rectangles, circles and text in the 7 x 8 font "char.iab". The head-up display, the
// cockpit instruments and several front-end views draw with these.
//
// Colours: the shapes take a colour of the renderer's numbering and store it + 10 (the
// first ten palette entries are the system colours); glyph and text colours are palette
// indices stored unchanged, and 247 as a text colour leaves the pixel alone. While the
// buffer's coverage mask is on, shapes draw only where nothing is covered yet; lines and
// circles also cover what they draw, so a display drawn before the scene stays in front.
#pragma once

#include <cstdint>

#include "assets/images.h"
#include "render/framebuffer.h"

namespace hud {

constexpr int kGlyphWidth = 7;     // the cell of a glyph in the font image
constexpr int kGlyphHeight = 8;
constexpr int kGlyphsPerBand = 32;
constexpr int kSpaceAdvance = 3;   // a space, and a character the font lacks
constexpr uint8_t kTransparent = 247;

// Glyph numbers of the font.
enum : int32_t {
    kGlyphDigit0 = 0,    // 0 ... 9
    kGlyphLetterA = 10,  // A ... Z are 10 ... 35
    kGlyphColon = 36,
    kGlyphPercent = 37,
    kGlyphMinus = 38,
    kGlyphSlash = 39,
    kGlyphEquals = 40,
    kGlyphPeriod = 41,   // then , ! ' ? ( ) " ; ¡ ¿ Ñ * in this order
    kGlyphLast = 53,
};

// The outline from (x0, y0) through (x1, y0), (x1, y1), (x0, y1) back to (x0, y0) with
// render::DrawLine; the pen ends at (x0, y0).
void DrawRect(render::FrameBuffer& fb, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour);

// Fills rows y0 ... y1 (inclusive) and columns x0 ... x1 - 1 (x1 exclusive), clipped to the
// buffer with x1 limited to width - 1. With coverage on, covered spans stay as they are and
// the filled pixels are not covered.
void FillRect(render::FrameBuffer& fb, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour);

// The outline of a circle of radius r about (cx, cy) by the midpoint method, every point
// clipped. Nothing for r < 0, for a circle wholly outside the buffer, or for a radius
// beyond kMaxCircleRadius. With coverage on, covered points are skipped and drawn ones
// covered (except in the last column).
constexpr int32_t kMaxCircleRadius = 1 << 15;
void DrawCircle(render::FrameBuffer& fb, int32_t cx, int32_t cy, int32_t r, int32_t colour);

// Glyph g of `font` with its first column at x and first row at y (font rows go to rows y,
// y + 1, ... in order). Font pixels of 247 are background and get bg, the others fg; a
// colour of 247 writes nothing. Coverage is neither read nor changed. Pixels of a glyph
// cell outside the font image are taken as background. Returns the glyph's advance.
int32_t DrawGlyph(render::FrameBuffer& fb, int32_t g, int32_t x, int32_t y, uint8_t fg,
                  uint8_t bg, const assets::IabImage& font);

// The columns a glyph takes along a line: its inked width and one free column (glyphs
// start at the left of their cell); kSpaceAdvance for a glyph without ink or outside the
// font, kGlyphWidth when the font image cannot be read.
int32_t GlyphAdvance(int32_t g, const assets::IabImage& font);

// The glyph a character shows, or -1 for a character the font lacks (a space included).
// Lower-case letters show as upper case; accented Latin-1 letters as their plain letter.
int32_t GlyphFor(unsigned char c);

// A NUL-terminated byte string from (x, y) along the row, each character advancing by its
// glyph's advance (kSpaceAdvance for a space or a character without a glyph, whose cell is
// left untouched). No line breaks. A null text draws nothing.
void DrawText(render::FrameBuffer& fb, const char* text, int32_t x, int32_t y, uint8_t fg,
              uint8_t bg, const assets::IabImage& font);

// The columns DrawText covers with `text`: its advances less the last free column; 0 for
// an empty or null text.
int32_t TextWidth(const char* text, const assets::IabImage& font);

}  // namespace hud
