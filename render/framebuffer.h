// The frame buffer: the 8-bit palettized off-screen surface that every window showing
// rendered graphics owns, with the scan-edge tables the polygon set-up fills and the
// per-row coverage mask that stands in for a depth buffer. Row 0 is the bottom row on
// screen, so row numbers grow upwards as the projection's do. Presenting converts the
// surface through the (tinted) palette into the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/windows.h"

namespace render {

constexpr int kMaxFrameHeight = 319;
constexpr int kMaxFrameWidth = 4096;   // coverage positions are 16-bit
constexpr int kEdgeRows = 330;
constexpr int kCoverRows = 320;
constexpr int kCoverPositions = 128;   // 64 covered intervals per row
constexpr int32_t kEmptyEdge = 0x7f7f7f7f;

enum SurfaceKind : int32_t { kSurfaceNone = 0, kSurfaceHeap = 1, kSurfaceWindow = 5 };

struct EdgeRow {
    int32_t xLeft = kEmptyEdge, xRight = kEmptyEdge;
};
struct AttrRow {
    int32_t atLeft = kEmptyEdge, atRight = kEmptyEdge;  // light values at the row's two ends
};

struct FrameBuffer {
    uint8_t* pixels = nullptr;     // row 0 (the bottom row on screen)
    uint8_t* rowZero = nullptr;    // copy of pixels
    std::vector<uint8_t> bits;     // the surface memory, width * height bytes
    int32_t orientation = 1;       // 1: row y at bits + y * width; else rows run backwards
    int32_t penX = 0, penY = 0;    // pen of the edge walkers and of DrawLine
    int32_t width = 0;             // pixels per row, a multiple of 4
    int32_t height = 0;            // rows, at most 319
    int32_t pitch = 0;             // bytes from row y to row y + 1
    int32_t width2 = 0, height2 = 0;
    int32_t centreX = 0, centreY = 0;  // projection centre, width/2 and height/2
    int32_t focal = 0;             // focal length in pixels of the frame (SetProjection)
    int32_t focalRatioX = 0;       // (focal << 8) / width
    int32_t focalRatioY = 0;       // (focal << 8) / height
    EdgeRow edgeTable[kEdgeRows];
    AttrRow attrTable[kEdgeRows];
    int32_t yList[16] = {};        // vertex rows of the polygon being set up, ascending
    int32_t yMin = 0, yMax = -1;   // rows touched in the edge tables
    int32_t width3 = 0;            // copies taken by FrameBufferBegin
    uint8_t* bits2 = nullptr;
    int32_t begun = 0;             // 1 between FrameBufferBegin and FrameBufferEnd
    int32_t kind = kSurfaceNone;   // SurfaceKind
    platform::WindowHandle window = platform::kNoWindow;  // window presented into, or none
    int32_t blitX = 0, blitY = 0;  // where the surface goes in the window
    uint16_t coverMask[kCoverRows][kCoverPositions] = {};  // sorted positions, pairs [c0, c1)
    uint16_t coverCount[kCoverRows] = {};
    int32_t coverOn = 0;           // 1 while a 3D view is drawn: fillers honour and extend the mask
    int32_t paintersMode = 0;      // copy of noDraw taken at creation: back-to-front frame order
    int32_t noDraw = 0;            // nonzero: the primitives draw nothing (never set by the system)
};

// Creates the surface: with a window its client size, else width x height. The width is
// rounded up to a multiple of 4 and the height limited to 319; the palette is rebuilt from
// the engine's light setting. False (record left cleared) for a width or height below 1 or
// a width above 4096.
bool FrameBufferCreate(FrameBuffer& fb, platform::WindowHandle window, int width, int height);

// Frees the surface; kind becomes none.
void FrameBufferDestroy(FrameBuffer& fb);

// Starts a frame: clears the coverage counts, sets the projection (focal and its ratios)
// when zoom is not 0 (else the surface keeps the one it has), and fixes the row addressing on the first call after End.
// False when the surface has no pixels.
bool FrameBufferBegin(FrameBuffer& fb, int32_t zoom);

// Ends a frame.
void FrameBufferEnd(FrameBuffer& fb);

// Shows a window surface: applies the tint (red low byte, green, blue) to the palette and
// copies the surface to (blitX, blitY) of the window. A surface without window does nothing.
void FrameBufferPresent(FrameBuffer& fb, uint32_t tint);

// The surface as true colour through `palette` (ShownPalette() when null): width * height
// * 3 bytes, top row on screen first, as platform::WritePng takes it.
std::vector<uint8_t> FrameBufferToRgb(const FrameBuffer& fb,
                                      const platform::Rgb* palette = nullptr);

// Writes the surface as a PNG through the shown palette. False when it cannot be written.
bool FrameBufferWritePng(const FrameBuffer& fb, const char* path);

// Pixel address of (x, y); no bounds check.
inline uint8_t* PixelAt(FrameBuffer& fb, int x, int y) {
    return fb.pixels + static_cast<intptr_t>(y) * fb.pitch + x;
}

}  // namespace render
