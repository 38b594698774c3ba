// The display: a 240 x 320 screen of true colour onto which windows copy their 8-bit
// palettized surfaces. Presenting converts each pixel through the 256-entry palette, as the
// handheld's display did with its logical palette; the backend then shows the screen
// (scaled up in a window) or keeps it for tests to read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace platform {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// An 8-bit surface to present: `rows` rows of `width` pixels, `pitch` bytes apart.
// Row 0 is the bottom row on screen when bottomUp is set (the frame buffer's layout).
struct Surface8 {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool bottomUp = true;
};

// Copies `surface` into `window` with its top-left corner at (x, y) of the window,
// converting through `palette`; the part outside the window and the screen is clipped.
void PresentSurface(WindowHandle window, int x, int y, const Surface8& surface,
                    const Rgb palette[256]);

// A true-colour surface to present: 0x00RRGGBB pixels, row 0 at the top.
struct Surface32 {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
};

// Copies `surface` into `window` with its top-left corner at (x, y), clipped as above.
void PresentSurface32(WindowHandle window, int x, int y, const Surface32& surface);

// Fills a rectangle of a window with one colour (panel drawing).
void FillWindowRect(WindowHandle window, Rect rect, Rgb colour);

// The screen as 0x00RRGGBB pixels, row 0 at the top.
const uint32_t* ScreenPixels();

// Writes the screen as a PNG file (native path, UTF-8). False when it cannot be written.
bool WriteScreenPng(std::string_view path);

// Writes any true-colour picture as PNG: `rgb` holds width*height*3 bytes, top row first.
bool WritePng(std::string_view path, const uint8_t* rgb, int width, int height);

// Reads a PNG into 8-bit RGB, top row first. False when the file is not a readable PNG.
bool ReadPng(std::string_view path, std::vector<uint8_t>* rgb, int* width, int* height);

}  // namespace platform
