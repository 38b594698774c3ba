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
// when the mask is off).
template <typename Fn>
inline void ForEachFreeRun(const FrameBuffer& fb, int row, int x0, int x1, Fn&& fn) {
    if (!fb.coverOn) {
        if (x0 <= x1) fn(x0, x1);
        return;
    }
    FreeRunCursor cursor;
    int a = 0, b = 0;
    for (bool more = FirstFreeRun(fb, row, x0, x1, &cursor, &a, &b); more;
         more = NextFreeRun(&cursor, &a, &b)) {
        fn(a, b);
    }
}

// True when pixel x of the row lies inside a covered interval.
bool IsCovered(const FrameBuffer& fb, int row, int x);

// Covers [a, b) of the row, merging with the intervals it touches; a full row (64
// intervals) takes nothing new.
void CoverAdd(FrameBuffer& fb, int row, int a, int b);
// Removes every interval lying wholly inside [a, b].
void CoverRemoveInside(FrameBuffer& fb, int row, int a, int b);
// Removes adjacent positions that are not strictly increasing: drops empty intervals and
// merges touching or overlapping ones.
void CoverDropEmpty(FrameBuffer& fb, int row);

}  // namespace render
