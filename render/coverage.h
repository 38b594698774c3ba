// The per-row coverage mask that stands in for a depth buffer: the scene is drawn nearest
// first, and each filler writes only the pixels that no earlier primitive covered, then
// covers its own span. A row holds up to 128 sorted positions taken in pairs, [c0, c1),
// [c2, c3), ... being covered; a pixel x is free when an even number of positions are <= x.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

namespace render {

// Walks the free runs of [x0, x1] (inclusive) of one row, left to right.
struct FreeRunCursor {
    const uint16_t* positions = nullptr;
    int32_t count = 0;
    int32_t x1 = 0;
    int32_t start = 0;      // start of the run to report next
    int32_t nextStart = 0;  // index of the next interval start that bounds it
    bool done = true;
};

// Starts the walk and gives the first free run in [*a, *b]; false when there is none.
bool FirstFreeRun(const FrameBuffer& fb, int row, int x0, int x1, FreeRunCursor* cursor,
                  int* a, int* b);
// The next free run; false when the walk is over.
bool NextFreeRun(FreeRunCursor* cursor, int* a, int* b);

// Calls fn(a, b) for every free run [a, b] of [x0, x1] in the row (the whole of [x0, x1]
// when the mask is off), the same runs in the same order as FirstFreeRun / NextFreeRun
// give, inline so that a filler's row loop pays no call per run. As with the cursor, the
// bounds of the following run are read before fn runs, so fn may cover what it drew.
template <typename Fn>
inline void ForEachFreeRun(const FrameBuffer& fb, int row, int x0, int x1, Fn&& fn) {
    if (x0 > x1) return;
    if (!fb.coverOn || row < 0 || row >= kCoverRows) {
        fn(x0, x1);  // rows beyond the mask are never covered
        return;
    }
    const uint16_t* const c = fb.coverMask[row];
    const int count = (fb.coverCount[row] < kCoverPositions ? fb.coverCount[row] : kCoverPositions) & ~1;
    int k = 0;
    while (k < count && c[k] <= x0) ++k;
    int start = x0;
    if (k & 1) start = c[k++];  // x0 is covered: the run starts where its interval ends
    for (;;) {
        if (start > x1) return;
        int end = x1, nextStart = 0;
        bool more = false;
        if (k < count) {
            if (c[k] - 1 < end) end = c[k] - 1;
            if (k + 1 < count) {
                nextStart = c[k + 1];
                more = true;
            }
        }
        k += 2;
        if (end >= start) fn(start, end);
        if (!more) return;
        start = nextStart;
    }
}

// True when pixel x of the row lies inside a covered interval.
bool IsCovered(const FrameBuffer& fb, int row, int x);

// Covers [a, b) of the row, merging with the intervals it touches; a full row (64
// intervals) takes nothing new.
void CoverAdd(FrameBuffer& fb, int row, int a, int b);
// What IsCovered then, for a free pixel, CoverAdd(x, x + 1) do, in one look at the row:
// false when pixel x was covered already (nothing changes), else true and x is covered.
bool CoverPixelIfFree(FrameBuffer& fb, int row, int x);
// Removes every interval lying wholly inside [a, b].
void CoverRemoveInside(FrameBuffer& fb, int row, int a, int b);
// Removes adjacent positions that are not strictly increasing: drops empty intervals and
// merges touching or overlapping ones.
void CoverDropEmpty(FrameBuffer& fb, int row);

}  // namespace render
