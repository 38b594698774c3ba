// Drawing calls onto a window's surface, the handheld's drawing subset: rectangles, lines,
// pens and brushes, opaque and transparent text in the stock fonts, and copying an 8-bit
// bitmap with its own colour table. A Canvas draws into an 8-bit surface (colours go to the
// nearest entry of its colour table) or a true-colour one; coordinates are the canvas's own,
// moved by its origin and cut to its clip rectangle.
//
// A window paints through a WindowSurface: BeginPaint gives a canvas of the window's size,
// EndPaint copies it onto the screen at the window's place.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/windows.h"
#include "ui/font.h"

namespace ui {

using platform::Rect;
using platform::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kLightGrey{192, 192, 192};
constexpr Rgb kDarkGrey{64, 64, 64};

// A colour as the screen holds it, 0x00RRGGBB.
inline uint32_t Packed(Rgb c) {
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

struct Pen {
    Rgb colour = kWhite;
    bool none = false;  // draws no outline
};

struct Brush {
    Rgb colour = kBlack;
    bool hollow = false;  // fills nothing
};

// An 8-bit bitmap with its own colour table (the handheld's device-independent bitmap).
struct Bitmap8 {
    int width = 0;
    int height = 0;
    bool bottomUp = false;        // row 0 is the bottom row
    std::vector<uint8_t> pixels;  // width * height
    Rgb colours[256] = {};
};

// A true-colour bitmap, 0x00RRGGBB, top row first.
struct Bitmap32 {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Sizes a bitmap and clears it (to index 0 / black).
void ResizeBitmap(Bitmap8* bitmap, int width, int height);
void ResizeBitmap(Bitmap32* bitmap, int width, int height);

// A drawing context. Exactly one of the two targets is set.
struct Canvas {
    Bitmap8* target8 = nullptr;
    Bitmap32* target32 = nullptr;
    int originX = 0, originY = 0;  // added to every coordinate
    Rect clip;                     // in target pixels; width 0 leaves nothing drawable
    Pen pen;
    Brush brush;
    Rgb textColour = kWhite;
    Rgb backColour = kBlack;
    bool transparent = false;    // text leaves its background as it was
    const Font* font = nullptr;  // nullptr: the control font
    int penX = 0, penY = 0;      // where LineTo starts
};

// A canvas over the whole of a bitmap.
Canvas CanvasFor(Bitmap8* bitmap);
Canvas CanvasFor(Bitmap32* bitmap);

// The canvas's font (the control font when none is chosen).
const Font& CanvasFont(const Canvas& canvas);

void SetPixel(Canvas& canvas, int x, int y, Rgb colour);
// The colour at a point of the target (black outside it).
Rgb GetPixel(const Canvas& canvas, int x, int y);
void FillRect(Canvas& canvas, Rect rect, const Brush& brush);
void FillRect(Canvas& canvas, Rect rect, Rgb colour);
// A one-pixel frame just inside `rect`.
void FrameRect(Canvas& canvas, Rect rect, Rgb colour);
// The pen's outline just inside `rect`, the brush inside it.
void Rectangle(Canvas& canvas, Rect rect);
void MoveTo(Canvas& canvas, int x, int y);
// A line in the pen's colour from the pen position up to, not including, (x, y).
void LineTo(Canvas& canvas, int x, int y);

// One line of text with the top of its cell at (x, y): the glyphs in the text colour, and
// unless the canvas is transparent the cell behind them in the background colour.
void TextOut(Canvas& canvas, int x, int y, std::string_view text);

// Formats of DrawText, the handheld's values.
enum : unsigned {
    kTextLeft = 0x00,
    kTextCenter = 0x01,
    kTextRight = 0x02,
    kTextVCenter = 0x04,  // with kTextSingleLine
    kTextBottom = 0x08,   // with kTextSingleLine
    kTextWordBreak = 0x10,
    kTextSingleLine = 0x20,
    kTextCalcRect = 0x400,  // measures only
};
// Text laid out in `rect`: lines broken at line feeds (and, with kTextWordBreak, between
// words that would pass the right edge), aligned as `format` says, cut to the rectangle.
// Returns the height the text takes.
int DrawText(Canvas& canvas, std::string_view text, Rect rect, unsigned format);

// Copies a bitmap with its own colours to (x, y), and stretched (nearest pixel) into `dest`.
void CopyBitmap(Canvas& canvas, int x, int y, const Bitmap8& bitmap);
void StretchBitmap(Canvas& canvas, Rect dest, const Bitmap8& bitmap);

// The index of `colours` nearest to `colour` (the first of equals).
uint8_t NearestColour(const Rgb colours[256], Rgb colour);

// Copies an 8-bit bitmap onto the screen at (x, y) of a window, through its own colours.
void PresentBitmap(platform::WindowHandle window, int x, int y, const Bitmap8& bitmap);

// The pixels a window paints before they go to the screen.
struct WindowSurface {
    Bitmap32 bitmap;
};
// A canvas of the window's size over `surface`, with the window's current picture kept.
Canvas BeginPaint(WindowSurface* surface, platform::WindowHandle window);
// Copies the surface onto the screen at the window's place.
void EndPaint(WindowSurface* surface, platform::WindowHandle window);

}  // namespace ui
