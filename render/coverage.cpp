#include "render/coverage.h"

#include <algorithm>

namespace render {

namespace {

bool RowOk(int row) { return row >= 0 && row < kCoverRows; }

}  // namespace

bool FirstFreeRun(const FrameBuffer& fb, int row, int x0, int x1, FreeRunCursor* cursor,
                  int* a, int* b) {
    *cursor = FreeRunCursor{};
    if (x0 > x1) return false;
    if (!RowOk(row)) {
        // Rows beyond the mask are never covered.
        cursor->done = true;
        *a = x0;
        *b = x1;
        return true;
    }
    const uint16_t* c = fb.coverMask[row];
    int count = std::min<int>(fb.coverCount[row], kCoverPositions) & ~1;
    int k = 0;
    while (k < count && c[k] <= x0) ++k;
    cursor->positions = c;
    cursor->count = count;
    cursor->x1 = x1;
    cursor->done = false;
    if (k & 1) {
        cursor->start = c[k];
        cursor->nextStart = k + 1;
    } else {
        cursor->start = x0;
        cursor->nextStart = k;
    }
    return NextFreeRun(cursor, a, b);
}

bool NextFreeRun(FreeRunCursor* cursor, int* a, int* b) {
    while (!cursor->done) {
        int start = cursor->start;
        if (start > cursor->x1) {
            cursor->done = true;
            break;
        }
        int end = cursor->x1;
        int k = cursor->nextStart;
        if (k < cursor->count) {
            end = std::min(end, cursor->positions[k] - 1);
            if (k + 1 < cursor->count) {
                cursor->start = cursor->positions[k + 1];
                cursor->nextStart = k + 2;
            } else {
                cursor->done = true;
            }
        } else {
            cursor->done = true;
        }
        if (end >= start) {
            *a = start;
            *b = end;
            return true;
        }
    }
    return false;
}

bool IsCovered(const FrameBuffer& fb, int row, int x) {
    if (!RowOk(row)) return false;
    const uint16_t* c = fb.coverMask[row];
    int count = std::min<int>(fb.coverCount[row], kCoverPositions);
    int k = 0;
    while (k < count && c[k] <= x) ++k;
    return (k & 1) != 0;
}

void CoverRemoveInside(FrameBuffer& fb, int row, int a, int b) {
    if (!RowOk(row)) return;
    uint16_t* c = fb.coverMask[row];
    int count = fb.coverCount[row];
    int out = 0;
    for (int i = 0; i + 1 < count; i += 2) {
        if (c[i] >= a && c[i + 1] <= b) continue;
        c[out++] = c[i];
        c[out++] = c[i + 1];
    }
    fb.coverCount[row] = static_cast<uint16_t>(out);
}

void CoverDropEmpty(FrameBuffer& fb, int row) {
    if (!RowOk(row)) return;
    uint16_t* c = fb.coverMask[row];
    int count = fb.coverCount[row];
    int i = 0;
    while (i + 1 < count) {
        if (c[i] >= c[i + 1]) {
            std::copy(c + i + 2, c + count, c + i);
            count -= 2;
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
    fb.coverCount[row] = static_cast<uint16_t>(count);
}

void CoverAdd(FrameBuffer& fb, int row, int a, int b) {
    if (b <= a || !RowOk(row)) return;
    a = std::clamp(a, 0, 65535);
    b = std::clamp(b, 0, 65535);
    uint16_t* c = fb.coverMask[row];
    const int count = fb.coverCount[row];
    if (count == 0) {  // the first span of a row: nothing to remove or merge
        c[0] = static_cast<uint16_t>(a);
        c[1] = static_cast<uint16_t>(b);
        fb.coverCount[row] = 2;
        return;
    }
    if (a < b && count <= kCoverPositions && (count & 1) == 0) {
        // A row of strictly increasing positions (what every call leaves but for an empty
        // span on an empty row) takes the span in one pass: the intervals it overlaps or
        // touches become one, as removing, inserting and merging would make them.
        int i = 0;
        while (i < count && c[i + 1] < a) i += 2;  // intervals ending before the span
        int j = i;
        bool inside = false;  // an interval lies wholly within [a, b]
        while (j < count && c[j] <= b) {
            inside = inside || (c[j] >= a && c[j + 1] <= b);
            j += 2;
        }
        bool regular = true;
        for (int k = 1; k < count; ++k) regular &= c[k - 1] < c[k];
        if (regular) {
            const bool aCovered = i < count && c[i] <= a && a < c[i + 1];
            // A full row takes nothing new where the span starts free.
            if (!aCovered && count >= kCoverPositions && !inside) return;
            const int start = j > i ? std::min<int>(a, c[i]) : a;
            const int end = j > i ? std::max<int>(b, c[j - 1]) : b;
            const int newCount = count - (j - i) + 2;
            if (j - i != 2) {
                if (newCount > count) {
                    for (int k = count - 1; k >= j; --k) c[k + 2] = c[k];
                } else {
                    for (int k = j; k < count; ++k) c[k - (j - i) + 2] = c[k];
                }
            }
            c[i] = static_cast<uint16_t>(start);
            c[i + 1] = static_cast<uint16_t>(end);
            fb.coverCount[row] = static_cast<uint16_t>(newCount);
            return;
        }
    }
    CoverRemoveInside(fb, row, a, b);
    int left = fb.coverCount[row];
    int k = 0;
    while (k < left && c[k] <= a) ++k;
    if (k & 1) {
        // a lies in a covered interval: stretch it, then merge it with any interval the
        // new end now reaches, so the positions stay sorted.
        if (c[k] < b) {
            c[k] = static_cast<uint16_t>(b);
            CoverDropEmpty(fb, row);
        }
        return;
    }
    if (left >= kCoverPositions) return;
    std::copy_backward(c + k, c + left, c + left + 2);
    c[k] = static_cast<uint16_t>(a);
    c[k + 1] = static_cast<uint16_t>(b);
    fb.coverCount[row] = static_cast<uint16_t>(left + 2);
    CoverDropEmpty(fb, row);
}

bool CoverPixelIfFree(FrameBuffer& fb, int row, int x) {
    if (!RowOk(row)) return true;  // never covered, and CoverAdd leaves such rows alone
    uint16_t* c = fb.coverMask[row];
    const int count = fb.coverCount[row];
    if (count == 0 || count > kCoverPositions || (count & 1) != 0 || x < 0 || x >= 65535) {
        if (IsCovered(fb, row, x)) return false;
        CoverAdd(fb, row, x, x + 1);
        return true;
    }
    int k = 0;
    while (k < count && c[k] <= x) ++k;
    if (k & 1) return false;
    bool regular = true;
    for (int i = 1; i < count; ++i) regular &= c[i - 1] < c[i];
    if (!regular) {
        CoverAdd(fb, row, x, x + 1);
        return true;
    }
    // Free: the pixel joins the interval ending at it, the one starting after it, or both.
    const bool joinsLeft = k > 0 && c[k - 1] == x;
    const bool joinsRight = k < count && c[k] == x + 1;
    if (count >= kCoverPositions) return true;  // a full row takes nothing new
    if (joinsLeft && joinsRight) {
        for (int i = k + 1; i < count; ++i) c[i - 2] = c[i];
        fb.coverCount[row] = static_cast<uint16_t>(count - 2);
    } else if (joinsLeft) {
        c[k - 1] = static_cast<uint16_t>(x + 1);
    } else if (joinsRight) {
        c[k] = static_cast<uint16_t>(x);
    } else {
        for (int i = count - 1; i >= k; --i) c[i + 2] = c[i];
        c[k] = static_cast<uint16_t>(x);
        c[k + 1] = static_cast<uint16_t>(x + 1);
        fb.coverCount[row] = static_cast<uint16_t>(count + 2);
    }
    return true;
}

}  // namespace render
