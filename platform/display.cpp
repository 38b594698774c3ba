/*
 * Keeps one screen of 0x00RRGGBB pixels in memory, which the drawing calls write and which the
 * backend, ScreenPixels and the PNG export read. A drawing call places its rectangle by the
 * window's screen origin, clips it to the visible part of that window, writes what remains and
 * then reports the whole screen to the backend. Clipping is what keeps the indexes into gScreen in
 * range, so callers may pass positions that are negative or run past an edge. WritePng and ReadPng
 * work on plain RGB byte buffers and need no window.
 */
#include "platform/display.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/backend.h"

namespace platform {
namespace {

uint32_t gScreen[kScreenWidth * kScreenHeight] = {};

uint32_t Pack(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

void ScreenChanged() {
    // A backend may leave screenUpdated null; the pixels then simply stay in gScreen.
    if (ActiveBackend().screenUpdated) ActiveBackend().screenUpdated(gScreen);
}

// The part of the window's screen rectangle that lies on the screen; none while the window
// or one it lies in is hidden, so a hidden screen's timers never draw over the one shown.
Rect VisibleScreenRect(WindowHandle window) {
    // With an empty clip the callers' loops run zero times, so no pixel changes, though they still
    // report the screen.
    if (!IsWindowVisible(window)) return Rect{};
    Rect r = WindowScreenRect(window);
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.width, kScreenWidth), y1 = std::min(r.y + r.height, kScreenHeight);
    // The lower bound of 0 matters for a window wholly off the screen: at x 250 and width 20 the
    // right edge is cut to 240, and 240 - 250 becomes 0 instead of -10.
    return Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace

void PresentSurface(WindowHandle window, int x, int y, const Surface8& surface,
                    const Rgb palette[256]) {
    if (!IsWindow(window) || !surface.pixels || surface.width <= 0 || surface.height <= 0) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = Pack(palette[i]);
    Rect win = WindowScreenRect(window);
    Rect clip = VisibleScreenRect(window);
    for (int row = 0; row < surface.height; ++row) {
        int sy = win.y + y + row;
        if (sy < clip.y || sy >= clip.y + clip.height) continue;
        // In a bottom-up surface of height 4, row 0 of the output reads stored row 3 and row 3
        // reads stored row 0.
        int source = surface.bottomUp ? surface.height - 1 - row : row;
        const uint8_t* in = surface.pixels + static_cast<ptrdiff_t>(source) * surface.pitch;
        int sx0 = std::max(win.x + x, clip.x);
        int sx1 = std::min(win.x + x + surface.width, clip.x + clip.width);
        uint32_t* out = gScreen + sy * kScreenWidth;
        // The source column counts from the unclipped left edge, so pixels cut off at the left are
        // skipped, not shifted: with win.x + x at -5, screen column 0 shows source column 5.
        for (int sx = sx0; sx < sx1; ++sx) out[sx] = colours[in[sx - (win.x + x)]];
    }
    ScreenChanged();
}

void PresentSurface32(WindowHandle window, int x, int y, const Surface32& surface) {
    if (!IsWindow(window) || !surface.pixels || surface.width <= 0 || surface.height <= 0) return;
    Rect win = WindowScreenRect(window);
    Rect clip = VisibleScreenRect(window);
    int sx0 = std::max(win.x + x, clip.x);
    int sx1 = std::min(win.x + x + surface.width, clip.x + clip.width);
    for (int row = 0; row < surface.height; ++row) {
        int sy = win.y + y + row;
        if (sy < clip.y || sy >= clip.y + clip.height) continue;
        const uint32_t* in = surface.pixels + static_cast<ptrdiff_t>(row) * surface.pitch;
        uint32_t* out = gScreen + sy * kScreenWidth;
        // The mask clears the top byte, which keeps the screen's 0x00RRGGBB form whatever the
        // surface holds there.
        for (int sx = sx0; sx < sx1; ++sx) out[sx] = in[sx - (win.x + x)] & 0xFFFFFF;
    }
    ScreenChanged();
}

void FillWindowRect(WindowHandle window, Rect rect, Rgb colour) {
    if (!IsWindow(window)) return;
    Rect win = WindowScreenRect(window);
    Rect clip = VisibleScreenRect(window);
    int x0 = std::max(win.x + rect.x, clip.x), x1 = std::min(win.x + rect.x + rect.width, clip.x + clip.width);
    int y0 = std::max(win.y + rect.y, clip.y), y1 = std::min(win.y + rect.y + rect.height, clip.y + clip.height);
    uint32_t c = Pack(colour);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) gScreen[y * kScreenWidth + x] = c;
    }
    ScreenChanged();
}

const uint32_t* ScreenPixels() { return gScreen; }

bool WriteScreenPng(std::string_view path) {
    std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(gScreen[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(gScreen[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(gScreen[i]);
    }
    return WritePng(path, rgb.data(), kScreenWidth, kScreenHeight);
}

bool WritePng(std::string_view path, const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0) return false;
    std::string name(path);
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives libpng's longjmp
    // On an error libpng jumps back to this setjmp with a nonzero value, which skips the block and
    // reaches the shared cleanup with ok still false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that it runs even after a failure; it also reports buffered bytes
    // that could not be written.
    bool written = (std::fclose(file) == 0) && ok;
    if (!written) std::remove(name.c_str());
    return written;
}

bool ReadPng(std::string_view path, std::vector<uint8_t>* rgb, int* width, int* height) {
    std::string name(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. The
    // outputs are assigned only after a complete read, so a failure leaves the caller's values
    // alone.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    *rgb = std::move(pixels);
    return true;
}

}  // namespace platform
