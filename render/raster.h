// Everything that writes pixels into a frame buffer: the flat and Gouraud span fillers
// behind the coverage mask, lines, single pixels, discs and haloed discs (suns, far
// planets), rotated sprites (engine glows), image copies and the background clear. The
// textured span fillers are in render/texfill.h.
//
// Colours: a colour code c below 209 is hue c mod 19 darkened by c / 19 levels; at a
// brightness base B from the shade table its palette index is Remap[B + c]. Texel 247 is
// transparent wherever texels are drawn; texels 209-255 other than 247 are palette indices.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/coverage.h"
#include "render/framebuffer.h"
#include "render/palette.h"

namespace render {

constexpr int kTexelRawFrom = 209;  // texels from here on are palette indices

// The row loop every polygon filler shares: for each touched row with a span of at least
// two columns, calls fn(row, xLeft, xRight) with the span clipped to the buffer (the
// original ends stay in fb.edgeTable[row]).
template <typename Fn>
inline void ForEachSpan(const FrameBuffer& fb, Fn&& fn) {
    int first = std::max(fb.yMin, 0);
    int last = std::min({fb.yMax, fb.height - 1, kEdgeRows - 1});
    for (int row = first; row <= last; ++row) {
        const EdgeRow& e = fb.edgeTable[row];
        if (e.xRight == kEmptyEdge || e.xLeft == kEmptyEdge) continue;
        int32_t left = std::max(e.xLeft, 0);
        int32_t right = std::min(e.xRight, fb.width - 1);
        if (left >= right) continue;  // a single column is never filled
        fn(row, left, right);
    }
}

// Calls fn(x, value) for x = a ... b with value running from va to vb by a Bresenham walk
// from both ends at once.
template <typename Fn>
inline void WalkBothEnds(int a, int b, int32_t va, int32_t vb, Fn&& fn) {
    int n = b - a;
    if (n <= 0) {
        if (n == 0) fn(a, va);
        return;
    }
    int32_t delta = vb - va;
    int32_t q = delta / n;
    int32_t r = delta % n;
    int32_t sign = delta < 0 ? -1 : 1;
    if (r < 0) r = -r;
    int32_t err = 2 * r - n;
    int lo = a, hi = b;
    int32_t vlo = va, vhi = vb;
    while (lo < hi) {
        fn(lo, vlo);
        fn(hi, vhi);
        ++lo;
        --hi;
        vlo += q;
        vhi -= q;
        if (err >= 0) {
            vlo += sign;
            vhi -= sign;
            err += 2 * (r - n);
        } else {
            err += 2 * r;
        }
    }
    if (lo == hi) fn(lo, vlo);
}

// (delta << 16) / n for 1 <= n <= 4096 through a reciprocal table: the per-span and
// per-segment steps of the fillers without a division.
int64_t StepOf(int64_t delta, int n);

// The palette index of a colour code c < 209 at brightness base `shade`.
inline uint8_t ShadedIndex(int32_t shade, int32_t code) {
    int32_t i = shade + code;
    return static_cast<uint8_t>(Remap[std::clamp(i, 0, kRemapSize - 1)]);
}

// The polygon of the edge table in one palette index. Each run is written two pixels past
// its end (within the row) to hide cracks between neighbouring facets.
void FillFlat(FrameBuffer& fb, uint8_t index);

// The polygon of the edge table with the attribute table's lights interpolated along each
// span; pixel = Remap[ShadeTable[light] + colourCode].
void FillGouraud(FrameBuffer& fb, int32_t colourCode);

// A line from the pen to (x, y) in palette index colour + 10; the pen moves to (x, y).
// Honours the coverage mask and covers the pixels it drew (not the last column).
void DrawLine(FrameBuffer& fb, int32_t x, int32_t y, int32_t colour);

// One pixel, only when 0 < x < width and 1 <= y < height.
void PutPixel(FrameBuffer& fb, int32_t x, int32_t y, uint8_t index);

// A filled disc in palette index colour + 10 (midpoint circle). A negative radius draws
// nothing.
void FillDisc(FrameBuffer& fb, int32_t x, int32_t y, int32_t r, int32_t colour);

// A bright disc of 0.8 r inside a dimmer one of r (suns, far planets).
void DiscWithHalo(FrameBuffer& fb, int32_t x, int32_t y, int32_t r, int32_t colourCode);

// A square texture of 2^sizeShift texels rotated by angle * 128 and scaled to half-width
// `size`, centred on (x, y); texels as the unlit texture filler draws them. Only the
// pixels it writes are covered. A size of 0 draws nothing.
void DrawSprite(FrameBuffer& fb, int32_t x, int32_t y, int32_t size, int32_t angle,
                int32_t sizeShift, const uint8_t* texels);

// An image (rows top first) with its lower-left corner at (x, y), texels + 10; clipped to
// the buffer.
void ImageBlit(FrameBuffer& fb, int32_t x, int32_t y, const uint8_t* texels, int32_t width,
               int32_t height);

// An image of srcW x srcH scaled to w x h with its lower-left corner at (x, y), texels + 10;
// clipped to the buffer.
void ImageStretch(FrameBuffer& fb, const uint8_t* texels, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t srcW, int32_t srcH);

// Sets every free pixel to index (the mask is read, not changed).
void ClearToIndex(FrameBuffer& fb, uint8_t index);

// Covers the spans of the edge table without drawing.
void CoverSpans(FrameBuffer& fb);

// Uncovers every row.
void CoverageClear(FrameBuffer& fb);

}  // namespace render
