/*
 * Manages the life of a palettized surface: allocation, per-frame reset, conversion to true colour
 * and display. Creation sizes the memory, then derives the row addressing and empties the scan and
 * coverage tables from that size. Each begin empties the coverage counts and, on the first call
 * after an end, derives the addressing again from the orientation. Presenting and the RGB export
 * both read through the row-zero pointer and signed pitch, so neither needs to know which way the
 * rows lie in memory.
 */
#include "render/framebuffer.h"

#include <cstring>

#include "foundation/engine.h"
#include "platform/log.h"
#include "render/camera.h"
#include "render/palette.h"

namespace render {

namespace {

// Rows run upwards from the start of the block (orientation 1) or downwards from its end.
void FixRowAddressing(FrameBuffer& fb) {
    uint8_t* base = fb.bits.data();
    if (fb.orientation == 1) {
        fb.pixels = base;
        fb.pitch = fb.width;
    } else {
        // With width 4 and height 3, row 0 starts at byte 8 and the pitch is -4, so row 2 lands on
        // byte 0.
        fb.pixels = base + static_cast<size_t>(fb.height - 1) * fb.width;
        fb.pitch = -fb.width;
    }
    fb.rowZero = fb.pixels;
}

void ClearTables(FrameBuffer& fb) {
    for (auto& row : fb.edgeTable) row = EdgeRow{};
    for (auto& row : fb.attrTable) row = AttrRow{};
    for (auto& y : fb.yList) y = kEmptyEdge;
    // An inverted range means no rows are touched; it needs the height to be set already.
    fb.yMin = fb.height;
    fb.yMax = -1;
    std::memset(fb.coverMask, 0, sizeof fb.coverMask);
    std::memset(fb.coverCount, 0, sizeof fb.coverCount);
}

}  // namespace

bool FrameBufferCreate(FrameBuffer& fb, platform::WindowHandle window, int width, int height) {
    // The whole record is reset, so a blit position or orientation set before this call is lost,
    // and a failure further down leaves no stale surface.
    FrameBufferDestroy(fb);
    fb = FrameBuffer{};
    if (window != platform::kNoWindow) {
        if (!platform::IsWindow(window)) {
            platform::LogWarning("frame buffer: no such window");
            return false;
        }
        platform::Rect client = platform::WindowRect(window);
        width = client.width;
        height = client.height;
    }
    if (width < 1 || height < 1 || width > kMaxFrameWidth) {
        platform::LogWarning("frame buffer: unusable size");
        return false;
    }
    // 641 becomes 644. The limit of 4096 is itself a multiple of 4, so rounding cannot pass it.
    width = (width + 3) & ~3;
    if (height > kMaxFrameHeight) height = kMaxFrameHeight;

    BuildPalette(1.0, foundation::gEngine.light);
    fb.bits.assign(static_cast<size_t>(width) * height, 0);
    fb.width = fb.width2 = width;
    fb.height = fb.height2 = height;
    fb.centreX = width / 2;
    fb.centreY = height / 2;
    fb.orientation = 1;
    fb.window = window;
    fb.kind = window != platform::kNoWindow ? kSurfaceWindow : kSurfaceHeap;
    fb.paintersMode = fb.noDraw;
    FixRowAddressing(fb);
    ClearTables(fb);
    return true;
}

void FrameBufferDestroy(FrameBuffer& fb) {
    fb.bits.clear();
    fb.bits.shrink_to_fit();
    fb.pixels = fb.rowZero = fb.bits2 = nullptr;
    fb.kind = kSurfaceNone;
    fb.begun = 0;
}

bool FrameBufferBegin(FrameBuffer& fb, int32_t zoom) {
    if (fb.bits.empty() || fb.width < 1 || fb.height < 1) return false;
    std::memset(fb.coverCount, 0, sizeof fb.coverCount);
    if (zoom != 0) SetProjection(fb, zoom);
    // A repeated begin without an end clears coverage again but keeps the addressing, so a changed
    // orientation waits for the next frame.
    if (!fb.begun) {
        FixRowAddressing(fb);
        fb.width3 = fb.width;
        fb.bits2 = fb.bits.data();
    }
    fb.begun = 1;
    return true;
}

void FrameBufferEnd(FrameBuffer& fb) { fb.begun = 0; }

void FrameBufferPresent(FrameBuffer& fb, uint32_t tint) {
    if (fb.kind != kSurfaceWindow || fb.bits.empty()) return;
    PaletteTint(tint & 255, (tint >> 8) & 255, (tint >> 16) & 255);
    if (fb.pixels == nullptr) FixRowAddressing(fb);
    platform::Surface8 surface;
    surface.pixels = fb.pixels;
    surface.width = fb.width;
    surface.height = fb.height;
    surface.pitch = fb.pitch;
    surface.bottomUp = true;
    platform::PresentSurface(fb.window, fb.blitX, fb.blitY, surface, ShownPalette());
}

std::vector<uint8_t> FrameBufferToRgb(const FrameBuffer& fb, const platform::Rgb* palette) {
    if (palette == nullptr) palette = ShownPalette();
    std::vector<uint8_t> rgb;
    // Destroying a surface keeps its width and height, so the null pointer is what marks it as
    // gone.
    if (fb.pixels == nullptr || fb.width < 1 || fb.height < 1) return rgb;
    rgb.resize(static_cast<size_t>(fb.width) * fb.height * 3);
    uint8_t* out = rgb.data();
    for (int screenRow = 0; screenRow < fb.height; ++screenRow) {
        // Screen row 0 reads the highest surface row, which turns the bottom-up order into
        // top-down.
        const uint8_t* in =
            fb.pixels + static_cast<intptr_t>(fb.height - 1 - screenRow) * fb.pitch;
        for (int x = 0; x < fb.width; ++x) {
            const platform::Rgb& c = palette[in[x]];
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    return rgb;
}

bool FrameBufferWritePng(const FrameBuffer& fb, const char* path) {
    std::vector<uint8_t> rgb = FrameBufferToRgb(fb);
    if (rgb.empty()) return false;
    return platform::WritePng(path, rgb.data(), fb.width, fb.height);
}

}  // namespace render
