/*
 * Draws rectangles, lines, text and stretched bitmaps into an 8-bit or true-colour pixel buffer,
 * and sends finished pictures to the screen. A drawing call first turns its colour into an Ink,
 * which holds the form either target needs, then passes it to Fill or Plot. Those two add the
 * canvas origin, cut to the clip rectangle and hand what is left to Put, which checks nothing
 * itself. For a window, BeginPaint must come before EndPaint, as it sizes and fills the surface
 * shown.
 */
#include "ui/draw.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ui {
namespace {

// Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: {255, 128, 0} gives 0xFF8000.
uint32_t Pack(Rgb c) {
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}
Rgb Unpack(uint32_t p) {
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p)};
}

// Gives 0 when no target is set, so Clip comes out empty and Fill and Plot never reach Put, which
// would follow a null pointer.
int TargetWidth(const Canvas& c) {
    return c.target8 ? c.target8->width : c.target32 ? c.target32->width : 0;
}
int TargetHeight(const Canvas& c) {
    return c.target8 ? c.target8->height : c.target32 ? c.target32->height : 0;
}

// The clip rectangle cut to the target.
Rect Clip(const Canvas& c) {
    int x0 = std::max(c.clip.x, 0), y0 = std::max(c.clip.y, 0);
    int x1 = std::min(c.clip.x + c.clip.width, TargetWidth(c));
    int y1 = std::min(c.clip.y + c.clip.height, TargetHeight(c));
    // Sizes are held at 0, so a clip lying wholly off the target is empty, not negative. A clip at
    // x -5 and 20 wide on a 100-wide target becomes x 0, width 15.
    return Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Writes one pixel in target coordinates, already clipped; `index` is the colour's entry
// for an 8-bit target.
inline void Put(Canvas& c, int tx, int ty, uint32_t packed, uint8_t index) {
    if (c.target8) {
        // A bottom-up bitmap stores its lowest row first, so in one 10 high the top line, ty 0, is
        // row 9.
        int row = c.target8->bottomUp ? c.target8->height - 1 - ty : ty;
        c.target8->pixels[static_cast<size_t>(row) * c.target8->width + tx] = index;
    } else {
        c.target32->pixels[static_cast<size_t>(ty) * c.target32->width + tx] = packed;
    }
}

// A colour prepared for the target: its packed form and its nearest table entry.
struct Ink {
    uint32_t packed;
    uint8_t index;
};
// The table search may run through all 256 entries, so callers make the ink once per shape, not
// per pixel.
Ink InkFor(const Canvas& c, Rgb colour) {
    return Ink{Pack(colour), c.target8 ? NearestColour(c.target8->colours, colour) : uint8_t{0}};
}

// Takes r in canvas coordinates. A zero or negative width or height draws nothing, since the loops
// then start at or past their end; Rectangle relies on this for very small shapes.
void Fill(Canvas& c, Rect r, Ink ink) {
    Rect clip = Clip(c);
    int x0 = std::max(r.x + c.originX, clip.x),
        x1 = std::min(r.x + c.originX + r.width, clip.x + clip.width);
    int y0 = std::max(r.y + c.originY, clip.y),
        y1 = std::min(r.y + c.originY + r.height, clip.y + clip.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Put(c, x, y, ink.packed, ink.index);
}

void Plot(Canvas& c, int x, int y, Ink ink) {
    Rect clip = Clip(c);
    int tx = x + c.originX, ty = y + c.originY;
    if (clip.Contains(tx, ty)) Put(c, tx, ty, ink.packed, ink.index);
}

// Draws one line of glyphs with the top of the cell at y; returns the pen's end.
int Glyphs(Canvas& c, int x, int y, std::string_view text, int clipRight) {
    const Font& font = CanvasFont(c);
    Ink fg = InkFor(c, c.textColour);
    Ink bg = InkFor(c, c.backColour);
    int width = TextWidth(font, text);
    // The background goes down for the whole line first, so a glyph that reaches past its own cell
    // isn't painted over by the next one's.
    if (!c.transparent) Fill(c, Rect{x, y, std::min(width, clipRight - x), font.height}, bg);
    int pen = x;
    for (char ch : text) {
        const Glyph& g = font.glyphs[static_cast<uint8_t>(ch)];
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col) {
                int px = pen + g.x + col;
                if (px < clipRight && font.Pixel(g, col, row)) Plot(c, px, y + g.y + row, fg);
            }
        pen += g.advance;
    }
    return pen;
}

// The lines of a text laid out in `width` pixels.
std::vector<std::string_view> Lines(const Font& font, std::string_view text, int width,
                                    unsigned format) {
    std::vector<std::string_view> lines;
    if (format & kTextSingleLine) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    // The <= gives an empty text, or one ending in a line feed, a last empty line: "a\n" yields
    // "a" and "", and DrawText counts both in its height.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!(format & kTextWordBreak)) {
            lines.push_back(para);
        } else {
            // Greedy breaking at spaces; a word wider than the line is cut where it must be.
            while (true) {
                // The size test ends the loop for a single character wider than the line, which
                // can't be split further.
                if (TextWidth(font, para) <= width || para.size() <= 1) {
                    lines.push_back(para);
                    break;
                }
                size_t fit = 0;
                int w = 0;
                while (fit < para.size() &&
                       w + font.glyphs[static_cast<uint8_t>(para[fit])].advance <= width) {
                    w += font.glyphs[static_cast<uint8_t>(para[fit])].advance;
                    ++fit;
                }
                // Searching from fit itself, one past the last character that fits, lets a space
                // right at the edge serve as the break. With every character 10 wide and a width
                // of 50, "abc defgh" has fit 5, the space is found at 3, and the lines are "abc"
                // and "defgh".
                size_t cut = para.find_last_of(' ', fit);
                size_t next;
                if (cut != std::string_view::npos && cut > 0 && cut <= fit) {
                    next = cut + 1;
                } else {
                    // With no usable space the cut falls inside the word, and takes at least one
                    // character so that each pass shortens para even when nothing fits.
                    cut = std::max<size_t>(fit, 1);
                    next = cut;
                }
                lines.push_back(para.substr(0, cut));
                para = para.substr(next);
                while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
                if (para.empty()) break;
            }
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

void ResizeBitmap(Bitmap8* bitmap, int width, int height) {
    bitmap->width = std::max(width, 0);
    bitmap->height = std::max(height, 0);
    bitmap->pixels.assign(static_cast<size_t>(bitmap->width) * bitmap->height, 0);
}

void ResizeBitmap(Bitmap32* bitmap, int width, int height) {
    bitmap->width = std::max(width, 0);
    bitmap->height = std::max(height, 0);
    bitmap->pixels.assign(static_cast<size_t>(bitmap->width) * bitmap->height, 0);
}

Canvas CanvasFor(Bitmap8* bitmap) {
    Canvas c;
    c.target8 = bitmap;
    // The canvas keeps a pointer, so the bitmap must outlive it. The clip is fixed at the present
    // size: if the bitmap grows, a new canvas is needed to reach the added part.
    c.clip = Rect{0, 0, bitmap->width, bitmap->height};
    return c;
}

Canvas CanvasFor(Bitmap32* bitmap) {
    Canvas c;
    c.target32 = bitmap;
    c.clip = Rect{0, 0, bitmap->width, bitmap->height};
    return c;
}

const Font& CanvasFont(const Canvas& canvas) {
    return canvas.font ? *canvas.font : StockFont(FontId::Control);
}

uint8_t NearestColour(const Rgb colours[256], Rgb colour) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        long dr = colours[i].r - colour.r, dg = colours[i].g - colour.g,
             db = colours[i].b - colour.b;
        long d = dr * dr + dg * dg + db * db;
        // The strict < keeps the lowest index among equally near entries. The -1 marks that
        // nothing has been compared yet, so entry 0 is taken first.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

void SetPixel(Canvas& canvas, int x, int y, Rgb colour) {
    Plot(canvas, x, y, InkFor(canvas, colour));
}

Rgb GetPixel(const Canvas& canvas, int x, int y) {
    int tx = x + canvas.originX, ty = y + canvas.originY;
    if (tx < 0 || ty < 0 || tx >= TargetWidth(canvas) || ty >= TargetHeight(canvas)) return kBlack;
    if (canvas.target8) {
        const Bitmap8& b = *canvas.target8;
        int row = b.bottomUp ? b.height - 1 - ty : ty;
        return b.colours[b.pixels[static_cast<size_t>(row) * b.width + tx]];
    }
    return Unpack(canvas.target32->pixels[static_cast<size_t>(ty) * canvas.target32->width + tx]);
}

void FillRect(Canvas& canvas, Rect rect, const Brush& brush) {
    if (!brush.hollow) Fill(canvas, rect, InkFor(canvas, brush.colour));
}

void FillRect(Canvas& canvas, Rect rect, Rgb colour) {
    Fill(canvas, rect, InkFor(canvas, colour));
}

void FrameRect(Canvas& canvas, Rect r, Rgb colour) {
    if (r.width <= 0 || r.height <= 0) return;
    Ink ink = InkFor(canvas, colour);
    Fill(canvas, Rect{r.x, r.y, r.width, 1}, ink);
    Fill(canvas, Rect{r.x, r.y + r.height - 1, r.width, 1}, ink);
    Fill(canvas, Rect{r.x, r.y, 1, r.height}, ink);
    Fill(canvas, Rect{r.x + r.width - 1, r.y, 1, r.height}, ink);
}

void Rectangle(Canvas& canvas, Rect r) {
    if (canvas.pen.none) {
        FillRect(canvas, r, canvas.brush);
        return;
    }
    // The fill leaves out the one-pixel border the pen will cover: a 10 by 6 rectangle is filled 8
    // by 4.
    FillRect(canvas, Rect{r.x + 1, r.y + 1, r.width - 2, r.height - 2}, canvas.brush);
    FrameRect(canvas, r, canvas.pen.colour);
}

void MoveTo(Canvas& canvas, int x, int y) {
    canvas.penX = x;
    canvas.penY = y;
}

// Bresenham's line: err carries the distance from the ideal line and decides whether x, y or both
// step. From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at 2; the points drawn are (0, 0),
// (1, 0) and (2, 1). The end point is left for the next line to start on.
void LineTo(Canvas& canvas, int x, int y) {
    if (!canvas.pen.none) {
        Ink ink = InkFor(canvas, canvas.pen.colour);
        int x0 = canvas.penX, y0 = canvas.penY;
        int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            Plot(canvas, x0, y0, ink);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    MoveTo(canvas, x, y);
}

void TextOut(Canvas& canvas, int x, int y, std::string_view text) {
    Glyphs(canvas, x, y, text, 1 << 30);
}

int DrawText(Canvas& canvas, std::string_view text, Rect rect, unsigned format) {
    const Font& font = CanvasFont(canvas);
    std::vector<std::string_view> lines = Lines(font, text, rect.width, format);
    int total = static_cast<int>(lines.size()) * font.height;
    if (format & kTextCalcRect) return total;
    int y = rect.y;
    if (format & kTextSingleLine) {
        if (format & kTextVCenter)
            y = rect.y + (rect.height - font.height) / 2;
        else if (format & kTextBottom)
            y = rect.y + rect.height - font.height;
    }
    // Everything is cut to the rectangle.
    Canvas cut = canvas;
    // The clip is in target pixels and rect in canvas coordinates, hence the added origin. Working
    // on a copy leaves the caller's clip alone, while both canvases draw into the same target.
    int cx0 = std::max(canvas.clip.x, rect.x + canvas.originX);
    int cy0 = std::max(canvas.clip.y, rect.y + canvas.originY);
    int cx1 = std::min(canvas.clip.x + canvas.clip.width, rect.x + canvas.originX + rect.width);
    int cy1 = std::min(canvas.clip.y + canvas.clip.height, rect.y + canvas.originY + rect.height);
    cut.clip = Rect{cx0, cy0, std::max(cx1 - cx0, 0), std::max(cy1 - cy0, 0)};
    for (std::string_view line : lines) {
        int w = TextWidth(font, line);
        int x = rect.x;
        if (format & kTextCenter)
            x = rect.x + (rect.width - w) / 2;
        else if (format & kTextRight)
            x = rect.x + rect.width - w;
        Glyphs(cut, x, y, line, 1 << 30);
        y += font.height;
    }
    return total;
}

void CopyBitmap(Canvas& canvas, int x, int y, const Bitmap8& bitmap) {
    StretchBitmap(canvas, Rect{x, y, bitmap.width, bitmap.height}, bitmap);
}

void StretchBitmap(Canvas& canvas, Rect dest, const Bitmap8& bitmap) {
    if (dest.width <= 0 || dest.height <= 0 || bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * bitmap.height) {
        return;
    }
    Ink inks[256];
    // Each table entry is matched to the target once, so the pixel loop only looks inks up,
    // however large dest is.
    for (int i = 0; i < 256; ++i) inks[i] = InkFor(canvas, bitmap.colours[i]);
    for (int dy = 0; dy < dest.height; ++dy) {
        // Scales the row back to the source: 2 rows stretched to 4 are read as 0, 0, 1, 1, and 4
        // shrunk to 2 as 0 and 2. The product is 64-bit to avoid overflow, and the result stays
        // below bitmap.height.
        int sy = static_cast<int>(int64_t{dy} * bitmap.height / dest.height);
        int row = bitmap.bottomUp ? bitmap.height - 1 - sy : sy;
        const uint8_t* line = bitmap.pixels.data() + static_cast<size_t>(row) * bitmap.width;
        for (int dx = 0; dx < dest.width; ++dx) {
            int sx = static_cast<int>(int64_t{dx} * bitmap.width / dest.width);
            Plot(canvas, dest.x + dx, dest.y + dy, inks[line[sx]]);
        }
    }
}

void PresentBitmap(platform::WindowHandle window, int x, int y, const Bitmap8& bitmap) {
    if (bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * bitmap.height) return;
    platform::PresentSurface(window, x, y,
                             platform::Surface8{bitmap.pixels.data(), bitmap.width, bitmap.height,
                                                bitmap.width, bitmap.bottomUp},
                             bitmap.colours);
}

Canvas BeginPaint(WindowSurface* surface, platform::WindowHandle window) {
    Rect r = platform::WindowScreenRect(window);
    Bitmap32& b = surface->bitmap;
    // The buffer is kept between paints of the same size; the loop below rewrites each pixel, so
    // old contents don't show through.
    if (b.width != r.width || b.height != r.height) ResizeBitmap(&b, r.width, r.height);
    // What the screen shows there now, so transparent drawing keeps what lies beneath.
    const uint32_t* screen = platform::ScreenPixels();
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            int sx = r.x + x, sy = r.y + y;
            bool on =
                sx >= 0 && sy >= 0 && sx < platform::kScreenWidth && sy < platform::kScreenHeight;
            b.pixels[static_cast<size_t>(y) * b.width + x] =
                on ? screen[sy * platform::kScreenWidth + sx] : 0;
        }
    // The canvas points into surface, which must stay alive and unresized while it is drawn on.
    return CanvasFor(&b);
}

void EndPaint(WindowSurface* surface, platform::WindowHandle window) {
    const Bitmap32& b = surface->bitmap;
    platform::PresentSurface32(window, 0, 0,
                               platform::Surface32{b.pixels.data(), b.width, b.height, b.width});
}

}  // namespace ui
