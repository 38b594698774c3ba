// A small 8-bit drawing surface for the content tools: the game's images, textures and
// the panel bitmap are drawn on it by code. Values are whatever the target format wants
// (renderer colour codes for most images, palette indices for the panel bitmap). Row 0 is
// the first row of the pixel block; Flip turns a top-down drawing into the bottom-up
// order the game's images use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// The 7 x 8 glyph cells of the game's font, read from content/font.txt: 41 glyphs in the
// game's order, then extra glyphs the tools use for labels (arrows, ^, +, <, >, v).
struct GlyphFont {
    // Rows of each glyph, top row first, '#' set; 8 rows of 7 columns.
    std::vector<std::vector<std::string>> glyphs;
    std::string order;  // the character of each glyph, in file order
};

// Parses the font source; false with *why on a malformed file.
bool ParseGlyphFont(std::string_view text, GlyphFont* font, std::string* why);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;  // row-major, row 0 first

    Canvas() = default;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), px(size_t(w) * h, fill) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * width + x]; }
    uint8_t get(int x, int y) const { return px[size_t(y) * width + x]; }
    void Set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) = v;
    }
    void Fill(int x0, int y0, int x1, int y1, uint8_t v);        // inclusive corners
    void Frame(int x0, int y0, int x1, int y1, uint8_t v);       // outline, inclusive
    void Line(int x0, int y0, int x1, int y1, uint8_t v);
    void Disc(int cx, int cy, int r, uint8_t v);
    void Circle(int cx, int cy, int r, uint8_t v);
    // Draws text top-down with the font's glyphs at scale `scale`; returns the width used.
    int Text(const GlyphFont& font, std::string_view text, int x, int y, uint8_t v,
             int scale = 1);
    // Text centred on (cx, cy).
    void TextCentred(const GlyphFont& font, std::string_view text, int cx, int cy, uint8_t v,
                     int scale = 1);
    // Turns the rows upside down (top-down drawing to bottom-up storage).
    void Flip();
};

// Width in pixels of `text` drawn at `scale` (7 per glyph, one column less at the end).
int TextWidth(std::string_view text, int scale = 1);

// A repeatable pseudo-random sequence for the generators (the same numbers everywhere).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }  // inclusive
    double Unit() { return double(Next() & 0xFFFFFF) / double(0x1000000); }
};

// Smooth value noise on a periodic lattice (period px × py cells), 0 ... 1.
double LatticeNoise(uint32_t seed, double x, double y, int periodX, int periodY);
// A few octaves of LatticeNoise.
double FractalNoise(uint32_t seed, double x, double y, int periodX, int periodY, int octaves);

}  // namespace content
