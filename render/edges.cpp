#include "render/edges.h"

#include <algorithm>
#include <utility>

namespace render {

namespace {

// A Bresenham walk of `value` over rows: per row it moves by the quotient of its total
// change by the row count and by one more step whenever the error term is not negative.
// It can start at any row offset, so edges reaching far outside the buffer cost only the
// rows inside it.
struct RowDda {
    int64_t value = 0;
    int64_t err = 0;
    int64_t q = 0, sign = 1, inc = 0, incExtra = 0;

    // The walk from `from` towards `to` over dy rows, advanced to row offset i.
    void Start(int64_t from, int64_t to, int64_t dy, int64_t i) {
        int64_t delta = to - from;
        q = delta / dy;
        int64_t r = delta % dy;
        sign = delta < 0 ? -1 : 1;
        if (r < 0) r = -r;
        inc = 2 * r;
        incExtra = 2 * (r - dy);
        if (i == 0) {  // the usual case: the edge starts inside the buffer
            value = from;
            err = 2 * r - dy;
            return;
        }
        // Extra steps taken in the first i rows: floor((2ri + dy) / 2dy).
        __int128 extra = (static_cast<__int128>(2 * r) * i + dy) / (2 * static_cast<__int128>(dy));
        value = from + q * i + sign * static_cast<int64_t>(extra);
        err = static_cast<int64_t>(2 * r - dy + static_cast<__int128>(2 * r) * i -
                                   static_cast<__int128>(2 * dy) * extra);
    }
    void Step(int64_t direction) {
        value += direction * q;
        if (err >= 0) {
            value += direction * sign;
            err += incExtra;
        } else {
            err += inc;
        }
    }
};

void UpdateRange(FrameBuffer& fb, int32_t y) {
    fb.yMin = std::max(0, std::min(fb.yMin, y));
    fb.yMax = std::min(fb.height - 1, std::max(fb.yMax, y));
}

void InsertRow(FrameBuffer& fb, int32_t y) {
    int p = 0;
    while (p < 16 && fb.yList[p] <= y) ++p;
    if (p >= 16) return;
    // The entries from p on move up one place. The list is ascending (it only ever grows
    // by this insertion), so from the first entry equal to the last one on all are equal
    // and stay as they are: only up to that entry is moved.
    const int32_t last = fb.yList[15];
    int end = p;
    while (end < 15 && fb.yList[end] != last) ++end;
    int32_t carry = y;
    for (int i = p; i <= end; ++i) std::swap(carry, fb.yList[i]);
}

inline void Merge(FrameBuffer& fb, int row, int32_t c, int32_t light, bool shaded) {
    EdgeRow& e = fb.edgeTable[row];
    AttrRow& l = fb.attrTable[row];
    if (e.xLeft < c) {
        e.xRight = c;
        if (shaded) l.atRight = light;
    } else if (c < e.xLeft) {
        e.xRight = e.xLeft;
        e.xLeft = c;
        if (shaded) {
            l.atRight = l.atLeft;
            l.atLeft = light;
        }
    }
}

bool RowInside(const FrameBuffer& fb, int64_t row) {
    return row >= 0 && row < fb.height && row < kEdgeRows;
}

// Walks (x0, y0)-(x1, y1) with y0 <= y1 from both ends: the low cursor takes the rows up
// to the middle, the high cursor (mirrored steps) the rest; only rows inside the buffer
// are visited.
void WalkEdge(FrameBuffer& fb, int64_t x0, int64_t y0, int64_t l0, int64_t x1, int64_t y1,
              int64_t l1, bool shaded) {
    int64_t dy = y1 - y0;
    if (dy == 0) {
        if (RowInside(fb, y0)) {
            Merge(fb, static_cast<int>(y0), static_cast<int32_t>(x0), static_cast<int32_t>(l0), shaded);
            Merge(fb, static_cast<int>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(l1), shaded);
        }
        return;
    }
    int64_t lastRow = std::min<int64_t>(std::min(fb.height, kEdgeRows) - 1, y1);
    int64_t half = dy / 2;  // low cursor: offsets 0 ... half; high cursor: the rest
    // Low cursor.
    int64_t firstLow = std::max<int64_t>(0, -y0);
    int64_t lastLow = std::min(half, lastRow - y0);
    if (firstLow <= lastLow) {
        RowDda col, light;
        col.Start(x0, x1, dy, firstLow);
        if (shaded) light.Start(l0, l1, dy, firstLow);
        for (int64_t i = firstLow;; ++i) {
            Merge(fb, static_cast<int>(y0 + i), static_cast<int32_t>(col.value),
                  static_cast<int32_t>(light.value), shaded);
            if (i == lastLow) break;
            col.Step(1);
            if (shaded) light.Step(1);
        }
    }
    // High cursor: offset j from the top end covers row y1 - j, for j = 0 ... dy - half - 1.
    int64_t jCount = dy - half;  // rows y1 ... y0 + half + 1
    int64_t firstHigh = std::max<int64_t>(0, y1 - lastRow);
    int64_t lastHigh = std::min(jCount - 1, y1);  // row y1 - j >= 0
    if (firstHigh <= lastHigh) {
        RowDda col, light;
        col.Start(x1, x0, dy, firstHigh);
        if (shaded) light.Start(l1, l0, dy, firstHigh);
        for (int64_t j = firstHigh;; ++j) {
            Merge(fb, static_cast<int>(y1 - j), static_cast<int32_t>(col.value),
                  static_cast<int32_t>(light.value), shaded);
            if (j == lastHigh) break;
            col.Step(1);
            if (shaded) light.Step(1);
        }
    }
}

void Walk(FrameBuffer& fb, int32_t x, int32_t y, int32_t lightFrom, int32_t lightTo,
          bool shaded) {
    UpdateRange(fb, y);
    InsertRow(fb, y);
    int64_t px = fb.penX, py = fb.penY;
    if (py <= y) {
        WalkEdge(fb, px, py, lightFrom, x, y, lightTo, shaded);
    } else {
        WalkEdge(fb, x, y, lightTo, px, py, lightFrom, shaded);
    }
    fb.penX = x;
    fb.penY = y;
}

bool LightOk(int32_t l) { return l >= -319 && l <= 319; }

}  // namespace

void EdgesClear(FrameBuffer& fb) {
    int from = std::max(0, fb.yMin);
    int to = std::min(kEdgeRows - 1, fb.yMax);
    for (int row = from; row <= to; ++row) {
        fb.edgeTable[row] = EdgeRow{};
        fb.attrTable[row] = AttrRow{};
    }
    for (auto& y : fb.yList) y = kEmptyEdge;
    fb.yMin = fb.height;
    fb.yMax = -1;
}

void EdgeMoveTo(FrameBuffer& fb, int32_t x, int32_t y) {
    fb.penX = x;
    fb.penY = y;
    UpdateRange(fb, y);
}

void EdgeTo(FrameBuffer& fb, int32_t x, int32_t y) { Walk(fb, x, y, 0, 0, false); }

void EdgeToShaded(FrameBuffer& fb, int32_t x, int32_t y, int32_t lightFrom, int32_t lightTo) {
    bool fromOk = LightOk(lightFrom), toOk = LightOk(lightTo);
    int32_t from = fromOk ? lightFrom : (toOk ? lightTo : 0);
    int32_t to = toOk ? lightTo : (fromOk ? lightFrom : 0);
    Walk(fb, x, y, from, to, true);
}

}  // namespace render
