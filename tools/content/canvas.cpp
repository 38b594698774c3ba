/*
 * Draws shapes and text into a buffer of one byte per pixel, reads the glyph font that the text
 * needs, and computes repeatable noise. Fill clips its own bounds and writes directly; the other
 * shapes and the text go through Set, which drops pixels outside the surface, so they may run over
 * the edges. Text relies on ParseGlyphFont having checked that each glyph has 8 rows of 7
 * characters. The noise functions keep no state: a value depends on the arguments alone, so pixels
 * can be computed in any order.
 */
#include "tools/content/canvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace content {

bool ParseGlyphFont(std::string_view text, GlyphFont* font, std::string* why) {
    // Filled locally, so a malformed source leaves *font as it was.
    GlyphFont out;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Without this a source with CRLF line ends would have rows 8 characters wide, and they
        // would be refused.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments and glyph rows can both begin with '#'. A 7-character line such as "#.....#" is
        // a row while the current glyph has fewer than 8, and a comment once it is full.
        if (line.empty() || line[0] == '#') {
            // A comment, unless it is a glyph row (rows are exactly 7 wide after a header).
            if (line.size() != 7 || out.glyphs.empty() || out.glyphs.back().size() >= 8) continue;
        }
        // The character is one byte, or a Latin-1 one in UTF-8 (two bytes, kept as its byte).
        const bool latin1 = line.size() == 4 && (uint8_t(line[2]) == 0xC2 || uint8_t(line[2]) == 0xC3) &&
                            (uint8_t(line[3]) & 0xC0) == 0x80;
        if (line.rfind("= ", 0) == 0 && (line.size() == 3 || latin1)) {
            // A glyph is checked for its 8 rows when the next header arrives; the last one has no
            // successor and is checked after the loop.
            if (!out.glyphs.empty() && out.glyphs.back().size() != 8) {
                *why = "line " + std::to_string(lineNo) + ": the glyph before has not 8 rows";
                return false;
            }
            // The two low bits of the first byte become the top bits of the result: C3 A9 gives C0
            // | 29 = E9.
            out.order.push_back(latin1 ? char(((uint8_t(line[2]) & 0x03) << 6) | (uint8_t(line[3]) & 0x3F))
                                       : line[2]);
            out.glyphs.emplace_back();
            continue;
        }
        if (out.glyphs.empty() || line.size() != 7 || out.glyphs.back().size() >= 8 ||
            line.find_first_not_of("#.") != std::string::npos) {
            *why = "line " + std::to_string(lineNo) + ": expected a row of 7 '#' or '.'";
            return false;
        }
        out.glyphs.back().push_back(line);
    }
    if (out.glyphs.empty() || out.glyphs.back().size() != 8) {
        *why = "the last glyph has not 8 rows";
        return false;
    }
    *font = std::move(out);
    return true;
}

void Canvas::Fill(int x0, int y0, int x1, int y1, uint8_t v) {
    // The bounds are cut to the surface before any pixel is written, which is why at() needs no
    // check here. Corners given in reverse order draw nothing.
    for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) at(x, y) = v;
}

void Canvas::Frame(int x0, int y0, int x1, int y1, uint8_t v) {
    Line(x0, y0, x1, y0, v);
    Line(x1, y0, x1, y1, v);
    Line(x1, y1, x0, y1, v);
    Line(x0, y1, x0, y0, v);
}

void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t v) {
    // Bresenham's line, with dy kept negative so one error term serves all directions; both steps
    // may happen in one round, giving a diagonal move. From (0, 0) to (3, 1) it sets (0, 0), (1,
    // 0), (2, 1) and (3, 1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        Set(x0, y0, v);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void Canvas::Disc(int cx, int cy, int r, uint8_t v) {
    // The limit r * r + r is close to (r + 0.5) squared, which rounds the edge. For r = 2 it is 6,
    // so (2, 1) with 5 is inside and (2, 2) with 8 is not.
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r + r) Set(cx + x, cy + y, v);
}

void Canvas::Circle(int cx, int cy, int r, uint8_t v) {
    // Only one eighth of the circle is walked, and the bits of `s` mirror it: 1 flips x, 2 flips
    // y, 4 swaps them. For r = 3 the walk gives (0, 3), (1, 3) and (2, 2).
    int x = 0, y = r, d = 3 - 2 * r;
    while (x <= y) {
        for (int s = 0; s < 8; ++s) {
            int a = (s & 4) ? y : x, b = (s & 4) ? x : y;
            Set(cx + ((s & 1) ? -a : a), cy + ((s & 2) ? -b : b), v);
        }
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

int TextWidth(std::string_view text, int scale) {
    // The last two columns of the final cell are not counted. Two characters at scale 2 measure
    // (14 - 2) * 2 = 24, while Text returns the full advance of 28.
    return text.empty() ? 0 : (int(text.size()) * 7 - 2) * scale;
}

namespace {
const std::vector<std::string>* FindGlyph(const GlyphFont& font, char c) {
    // The exact character goes first, so a small letter with its own glyph keeps it; others fall
    // back to the capital.
    size_t i = font.order.find(c);
    if (i == std::string::npos) i = font.order.find(char(std::toupper(uint8_t(c))));
    return i == std::string::npos ? nullptr : &font.glyphs[i];
}
}  // namespace

int Canvas::Text(const GlyphFont& font, std::string_view text, int x, int y, uint8_t v,
                 int scale) {
    int pen = x;
    for (char c : text) {
        if (const auto* g = FindGlyph(font, c)) {
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 7; ++col)
                    if ((*g)[r][col] == '#')
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                Set(pen + col * scale + sx, y + r * scale + sy, v);
        }
        // The pen moves on even when there is no glyph, so an unknown character leaves a blank
        // cell.
        pen += 7 * scale;
    }
    return pen - x;
}

void Canvas::TextCentred(const GlyphFont& font, std::string_view text, int cx, int cy,
                         uint8_t v, int scale) {
    Text(font, text, cx - TextWidth(text, scale) / 2, cy - 7 * scale / 2, v, scale);
}

void Canvas::Flip() {
    // Rows are swapped in pairs from the outside in. With an odd height the middle row stays: of 5
    // rows, 0 swaps with 4 and 1 with 3.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(px.begin() + size_t(y) * width, px.begin() + size_t(y + 1) * width,
                         px.begin() + size_t(height - 1 - y) * width);
}

namespace {
double Hash(uint32_t seed, int x, int y) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products give the
    // same bits everywhere.
    uint32_t h = seed * 374761393u + uint32_t(x) * 668265263u + uint32_t(y) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}
// The remainder of a negative number is negative in C++, hence the second step: Wrap(-1, 8) is (-1
// + 8) % 8 = 7.
int Wrap(int v, int period) { return period > 0 ? ((v % period) + period) % period : v; }
}  // namespace

double LatticeNoise(uint32_t seed, double x, double y, int periodX, int periodY) {
    // floor, not a plain cast, keeps the fractions within 0 ... 1 for negative coordinates too.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Smoothing flattens the slope at the lattice points, so cell borders do not show as creases:
    // 0.25 becomes 0.15625, and 0.5 stays.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto h = [&](int ix, int iy) { return Hash(seed, Wrap(ix, periodX), Wrap(iy, periodY)); };
    double a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * fx;
    double b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

double FractalNoise(uint32_t seed, double x, double y, int periodX, int periodY, int octaves) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has its own seed, and the periods double along with the coordinates, so the
        // sum repeats over the same span as the first octave.
        sum += amp * LatticeNoise(seed + uint32_t(o) * 101u, x, y, periodX, periodY);
        norm += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY = periodY > 0 ? periodY * 2 : 0;
    }
    // Dividing by the summed weights, 1.75 for three octaves, keeps the result within 0 ... 1.
    // `octaves` must be at least 1, or this is 0 / 0.
    return sum / norm;
}

}  // namespace content
