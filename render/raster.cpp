/*
 * Writes palette indices into a frame buffer. The polygon fillers take their shape from the edge
 * table, which must be filled beforehand; DrawSprite fills that table itself and so replaces the
 * polygon that was there. With the coverage mask on, polygon fillers, sprites, discs and lines
 * look for free pixels and then cover what they drew, so nearer things have to be drawn first.
 * ClearToIndex only reads the mask, while PutPixel, ImageBlit and ImageStretch ignore it.
 */
#include "render/raster.h"

#include <cstring>

#include "foundation/math.h"
#include "render/edges.h"

namespace render {

namespace {

// Light at column x of a span whose ends carry l0 at xl and l1 at xr.
int32_t LightAt(int64_t l0, int64_t l1, int64_t xl, int64_t xr, int64_t x) {
    // A span of one column has no width to divide by and takes the left light.
    if (xr == xl) return static_cast<int32_t>(l0);
    // In 64 bits, as ends far off the buffer make the product large. Lights 10 to 20 over columns
    // 0 to 4 give 10 + 10 * 1 / 4 = 12 at column 1.
    return static_cast<int32_t>(l0 + (l1 - l0) * (x - xl) / (xr - xl));
}

inline bool InBuffer(const FrameBuffer& fb, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < fb.width && y < fb.height;
}

// Lines far outside the buffer are cut to a band around it first, so that a wild vertex
// cannot make the walk take billions of steps. Liang-Barsky in 64-bit; false when nothing
// is left.
bool ClipToBand(const FrameBuffer& fb, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    const int64_t band = 1024;
    const int64_t minX = -band, minY = -band, maxX = fb.width + band, maxY = fb.height + band;
    auto inside = [&](int64_t x, int64_t y) {
        return x >= minX && x <= maxX && y >= minY && y <= maxY;
    };
    // A line already within the band keeps its exact ends; only the others go through the rounding
    // below.
    if (inside(x0, y0) && inside(x1, y1)) return true;
    double t0 = 0, t1 = 1;
    double dx = static_cast<double>(x1 - x0), dy = static_cast<double>(y1 - y0);
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {static_cast<double>(x0 - minX), static_cast<double>(maxX - x0),
                   static_cast<double>(y0 - minY), static_cast<double>(maxY - y0)};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this side, so it lies wholly outside it or is not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // Where the line enters across a side, t0 can only rise; where it leaves, t1 can only
        // fall. Once the two would cross, nothing is left.
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    // Both ends are worked out from the old x0 and y0, so none may be stored before all four are
    // known.
    int64_t nx0 = x0 + static_cast<int64_t>(t0 * dx), ny0 = y0 + static_cast<int64_t>(t0 * dy);
    int64_t nx1 = x0 + static_cast<int64_t>(t1 * dx), ny1 = y0 + static_cast<int64_t>(t1 * dy);
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

// The symmetric line walk: plot(x, y) for every pixel, both ends at once.
template <typename Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot&& plot) {
    int64_t dx = x1 - x0, dy = y1 - y0;
    bool yMajor = (dx < 0 ? -dx : dx) <= (dy < 0 ? -dy : dy);
    // Major coordinate a, minor b; order the ends so the major coordinate rises.
    int64_t a0 = yMajor ? y0 : x0, b0 = yMajor ? x0 : y0;
    int64_t a1 = yMajor ? y1 : x1, b1 = yMajor ? x1 : y1;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    int64_t major = a1 - a0, minor = b1 - b0;
    auto put = [&](int64_t a, int64_t b) {
        if (yMajor) plot(b, a); else plot(a, b);
    };
    // The minor distance is 0 here too, so this is a single point, and the division by major below
    // is avoided.
    if (major == 0) {
        put(a0, b0);
        return;
    }
    // The major axis is the longer one, so q is 0 except on an exact diagonal, where it is 1 or -1
    // and r is 0.
    int64_t q = minor / major;
    int64_t r = minor % major;
    int64_t sign = minor < 0 ? -1 : 1;
    if (r < 0) r = -r;
    // From (0, 0) to (4, 2), r is 2 and err starts at 0. The passes plot (0, 0) with (4, 2), (1,
    // 1) with (3, 1), then (2, 1) alone, so the line is the same whichever end it is drawn from.
    int64_t err = 2 * r - major;
    int64_t loA = a0, loB = b0, hiA = a1, hiB = b1;
    while (loA <= hiA) {
        put(loA, loB);
        // With an odd number of pixels the two walks meet on one, which is plotted once.
        if (hiA != loA) put(hiA, hiB);
        ++loA;
        --hiA;
        loB += q;
        hiB -= q;
        if (err >= 0) {
            loB += sign;
            hiB -= sign;
            err += 2 * (r - major);
        } else {
            err += 2 * r;
        }
    }
}

// One row of a disc: [start, end) clipped, free runs only, then covered one column to the
// right as the disc filler always has.
void DiscRow(FrameBuffer& fb, int64_t row, int64_t start, int64_t end, uint8_t index) {
    if (row < 0 || row >= fb.height) return;
    int64_t s = std::max<int64_t>(start, 0), e = std::min<int64_t>(end, fb.width);
    if (s >= e) return;
    uint8_t* line = PixelAt(fb, 0, static_cast<int>(row));
    ForEachFreeRun(fb, static_cast<int>(row), static_cast<int>(s), static_cast<int>(e - 1),
                   [&](int a, int b) { std::memset(line + a, index, b - a + 1); });
    if (fb.coverOn) {
        // A row [7, 13) draws columns 7 to 12 and covers 8 to 13. The buffer's last column is kept
        // out of the mask.
        int64_t to = std::min<int64_t>(end, fb.width - 2) + 1;
        CoverAdd(fb, static_cast<int>(row), static_cast<int>(s + 1), static_cast<int>(to));
    }
}

// ceil(2^32 / n) for n = 1 ... 4096.
struct Reciprocals {
    uint64_t of[4097] = {};
    Reciprocals() {
        // Rounded up so that whole steps come out whole: 3 over 3 gives 1431655766 * 3 >> 16 =
        // 65536, where a reciprocal rounded down would give 65535.
        for (uint64_t n = 1; n <= 4096; ++n) of[n] = ((uint64_t{1} << 32) + n - 1) / n;
    }
};
const Reciprocals kReciprocals;

}  // namespace

int64_t StepOf(int64_t delta, int n) {
    if (n < 1) return 0;
    if (n > 4096) return delta * 65536 / n;
    // A 64-bit delta can need 128 bits here. The shift rounds down, so -1 over 3 gives -21846,
    // while the division used above 4096 rounds towards zero.
    __int128 p = static_cast<__int128>(delta) * kReciprocals.of[n];
    return static_cast<int64_t>(p >> 16);
}

void FillFlat(FrameBuffer& fb, uint8_t index) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    // Every write is the same byte and nothing reads the pixels meanwhile, so writes that
    // meet in memory (whole rows one above the other) are merged into one memset.
    uint8_t* from = nullptr;
    uint8_t* to = nullptr;
    if (!fb.coverOn) {
        // Without the mask every span is one run: the same walk as below, its state in locals.
        const int first = std::max(fb.yMin, 0);
        const int last = std::min({fb.yMax, fb.height - 1, kEdgeRows - 1});
        const int lastColumn = fb.width - 1;
        uint8_t* s = nullptr;
        uint8_t* e = nullptr;
        for (int row = first; row <= last; ++row) {
            const EdgeRow edge = fb.edgeTable[row];
            if (edge.xRight == kEmptyEdge || edge.xLeft == kEmptyEdge) continue;
            const int32_t left = std::max(edge.xLeft, 0);
            const int32_t right = std::min(edge.xRight, lastColumn);
            if (left >= right) continue;
            uint8_t* const line = PixelAt(fb, 0, row);
            uint8_t* const runStart = line + left;
            // One past the last byte to write: in a wide enough row, a right end of 100 fills up
            // to column 102 and runEnd is line + 103.
            uint8_t* const runEnd = line + std::min(right + 2, lastColumn) + 1;
            // Merged only when the run starts inside the pending one or right at its end.
            // Otherwise the pending bytes are written first and this run becomes the pending one.
            if (s != nullptr && runStart >= s && runStart <= e) {
                if (runEnd > e) e = runEnd;
                continue;
            }
            if (s != nullptr) std::memset(s, index, static_cast<size_t>(e - s));
            s = runStart;
            e = runEnd;
        }
        // The last pending run is still unwritten when the loop ends.
        if (s != nullptr) std::memset(s, index, static_cast<size_t>(e - s));
        return;
    }
    ForEachSpan(fb, [&](int row, int left, int right) {
        uint8_t* line = PixelAt(fb, 0, row);
        int lastColumn = fb.width - 1;
        ForEachFreeRun(fb, row, left, right, [&](int a, int b) {
            int end = std::min(b + 2, lastColumn);
            uint8_t* s = line + a;
            uint8_t* e = line + end + 1;
            if (from != nullptr && s >= from && s <= to) {
                if (e > to) to = e;
                return;
            }
            if (from != nullptr) std::memset(from, index, static_cast<size_t>(to - from));
            from = s;
            to = e;
        });
        // Covered only after the free runs were taken, or the row would hide itself. The two extra
        // columns are not added, so a neighbouring facet can still draw there.
        if (fb.coverOn) CoverAdd(fb, row, left, std::min(right, fb.width - 2) + 1);
    });
    if (from != nullptr) std::memset(from, index, static_cast<size_t>(to - from));
}

void FillGouraud(FrameBuffer& fb, int32_t colourCode) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    // Pixel per light value, filled over the lights the runs reach: one byte load per
    // pixel instead of the shade and remap look-ups.
    const int32_t code = std::clamp(colourCode, -10, kRemapSize - 201);
    // Bases run from 10 to 200, so with the code held to -10 ... 311 the sum stays within Remap's
    // 0 ... 511.
    const int32_t* const remap = Remap + code;
    const int32_t* const shades = ShadeTable;  // read once: the byte stores below may alias it
    uint8_t pixelOf[kShadeTableSize];
    int filledLo = kShadeTableSize, filledHi = -1;  // entries filled: [filledLo, filledHi]
    // Keeps the filled entries one unbroken interval, closing any gap on the way: with 300 to 320
    // filled, a request for 330 to 340 fills 321 to 340. Entries outside the interval are
    // uninitialised and must not be read.
    auto fill = [&](int lo, int hi) {
        if (filledLo > filledHi) {
            for (int i = lo; i <= hi; ++i) pixelOf[i] = static_cast<uint8_t>(remap[shades[i]]);
            filledLo = lo;
            filledHi = hi;
            return;
        }
        for (int i = lo; i < filledLo; ++i) pixelOf[i] = static_cast<uint8_t>(remap[shades[i]]);
        for (int i = filledHi + 1; i <= hi; ++i) pixelOf[i] = static_cast<uint8_t>(remap[shades[i]]);
        filledLo = std::min(filledLo, lo);
        filledHi = std::max(filledHi, hi);
    };
    ForEachSpan(fb, [&](int row, int left, int right) {
        const EdgeRow& e = fb.edgeTable[row];
        const AttrRow& at = fb.attrTable[row];
        // An end without a light takes 0 on the left; on the right it takes the left light, which
        // makes the span even.
        int32_t l0 = at.atLeft == kEmptyEdge ? 0 : at.atLeft;
        int32_t l1 = at.atRight == kEmptyEdge ? l0 : at.atRight;
        // Measured between the unclipped ends, so that cutting the span at the buffer does not
        // shift its lights: 0 to 200 over columns -100 to 300 starts with 50 at column 0.
        int32_t cl0 = LightAt(l0, l1, e.xLeft, e.xRight, left);
        int32_t cl1 = LightAt(l0, l1, e.xLeft, e.xRight, right);
        uint8_t* line = PixelAt(fb, 0, row);
        ForEachFreeRun(fb, row, left, right, [&](int a, int b) {
            // Held one light short of each end of the table, because the rounded step can end one
            // past lb: from 0 to -1 over 3 columns the walk ends on -2.
            int32_t la = std::clamp(LightAt(cl0, cl1, left, right, a), -319, 317);
            int32_t lb = std::clamp(LightAt(cl0, cl1, left, right, b), -319, 317);
            int64_t step = b > a ? StepOf(lb - la, b - a) : 0;
            // The walk is monotone: its first and last lights bound every light of the run.
            int64_t lastLight = ((int64_t{la} << 16) + step * (b - a)) >> 16;
            int lo = static_cast<int>(std::min<int64_t>(la, lastLight)) + kShadeTableOffset;
            int hi = static_cast<int>(std::max<int64_t>(la, lastLight)) + kShadeTableOffset;
            if (lo < 0 || hi >= kShadeTableSize) return;  // cannot happen: lights stay in range
            if (lo < filledLo || hi > filledHi) fill(lo, hi);
            // Lights stay within +-2^25 in 16.16: 32-bit wrap-around arithmetic is exact.
            uint32_t light = (static_cast<uint32_t>(la + kShadeTableOffset) << 16);
            // A falling light has a negative step; as an unsigned value it wraps, so the same
            // addition counts down. With the offset already in `light`, its upper half is the
            // table index.
            const uint32_t s = static_cast<uint32_t>(step);
            uint8_t* const out = line;  // a local: the byte stores may not alias it
            const uint8_t* const table = pixelOf;
            for (int x = a; x <= b; ++x, light += s) out[x] = table[light >> 16];
        });
        if (fb.coverOn) CoverAdd(fb, row, left, std::min(right, fb.width - 2) + 1);
    });
}

void DrawLine(FrameBuffer& fb, int32_t x, int32_t y, int32_t colour) {
    int64_t x0 = fb.penX, y0 = fb.penY, x1 = x, y1 = y;
    // The pen moves before any early return, so a chain of lines goes on from the right place even
    // when this one is not drawn.
    fb.penX = x;
    fb.penY = y;
    if (fb.noDraw || fb.pixels == nullptr) return;
    if (!ClipToBand(fb, x0, y0, x1, y1)) return;
    uint8_t index = static_cast<uint8_t>(colour + 10);
    WalkLine(x0, y0, x1, y1, [&](int64_t px, int64_t py) {
        if (!InBuffer(fb, px, py)) return;
        int ix = static_cast<int>(px), iy = static_cast<int>(py);
        if (fb.coverOn && IsCovered(fb, iy, ix)) return;
        *PixelAt(fb, ix, iy) = index;
    });
    if (!fb.coverOn) return;
    // The same ends give the same pixels as the drawing walk. They are covered one by one,
    // including those that were covered already.
    WalkLine(x0, y0, x1, y1, [&](int64_t px, int64_t py) {
        if (!InBuffer(fb, px, py) || px == fb.width - 1) return;
        CoverAdd(fb, static_cast<int>(py), static_cast<int>(px), static_cast<int>(px) + 1);
    });
}

void PutPixel(FrameBuffer& fb, int32_t x, int32_t y, uint8_t index) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    if (x <= 0 || x >= fb.width || y < 1 || y >= fb.height) return;
    *PixelAt(fb, x, y) = index;
}

void FillDisc(FrameBuffer& fb, int32_t x, int32_t y, int32_t r, int32_t colour) {
    if (fb.noDraw || fb.pixels == nullptr || r < 0) return;
    // Past this radius the disc covers any buffer whose centre it could matter to.
    const int64_t kLargest = 1 << 16;
    int64_t radius = std::min<int64_t>(r, kLargest);
    uint8_t index = static_cast<uint8_t>(colour + 10);
    // Radius 2 starts with d = -1. Pass a = 0 fills row y from x - 2 to x + 1; pass a = 1 fills
    // rows y - 1 and y + 1 over the same columns, and rows y - 2 and y + 2 from x - 1 to x. The
    // outer rows are empty at a = 0, so radius 0 draws nothing.
    int64_t a = 0, b = radius, d = 3 - 2 * radius;
    while (a <= b) {
        DiscRow(fb, int64_t{y} + a, int64_t{x} - b, int64_t{x} + b, index);
        DiscRow(fb, int64_t{y} - a, int64_t{x} - b, int64_t{x} + b, index);
        DiscRow(fb, int64_t{y} + b, int64_t{x} - a, int64_t{x} + a, index);
        DiscRow(fb, int64_t{y} - b, int64_t{x} - a, int64_t{x} + a, index);
        if (d < 0) {
            d += 4 * a + 6;
        } else {
            d += 4 * (a - b) + 10;
            --b;
        }
        ++a;
    }
}

void DiscWithHalo(FrameBuffer& fb, int32_t x, int32_t y, int32_t r, int32_t colourCode) {
    // The bright centre goes first and covers itself, so the larger disc mainly fills the ring
    // around it; this needs the mask to be on. With a shade table of step 256 and minLevel 0,
    // ShadeOf(256) is 10 and ShadeOf(128) is 29, so code 5 gives index 15 inside and 34 in the
    // ring.
    int32_t inner = static_cast<int32_t>(int64_t{r} * 4 / 5);
    FillDisc(fb, x, y, inner, ((ShadeOf(256) + colourCode) & 255) - 10);
    // FillDisc adds 10, which is why shaded indices have 10 taken off. Codes from kTexelRawFrom up
    // skip the shade, so 240 ends as entry 250.
    int32_t outer = colourCode < kTexelRawFrom ? ShadeOf(128) + colourCode - 10 : colourCode;
    FillDisc(fb, x, y, r, outer);
}

void DrawSprite(FrameBuffer& fb, int32_t x, int32_t y, int32_t size, int32_t angle,
                int32_t sizeShift, const uint8_t* texels) {
    if (fb.noDraw || fb.pixels == nullptr || texels == nullptr || size == 0) return;
    if (sizeShift < 0 || sizeShift > 12) return;
    if (size < 0) size = -size;
    size = std::min(size, 1 << 16);
    foundation::Angle theta = angle * 128;
    // (ex, ey) runs from the centre to the middle of one side of the turned square, with 1.0
    // counted as 32768.
    int64_t ex = (int64_t{size} * foundation::Cos(theta)) >> 15;
    int64_t ey = (int64_t{size} * foundation::Sin(theta)) >> 15;
    int64_t len2 = ex * ex + ey * ey;
    // A small size can round to nothing, and len2 is a divisor below.
    if (len2 == 0) return;
    // Corners: centre -e1-e2, +e1-e2, +e1+e2, -e1+e2 with e2 = e1 turned a quarter.
    int64_t cx[4] = {x - ex + ey, x + ex + ey, x + ex - ey, x - ex - ey};
    int64_t cy[4] = {y - ey - ex, y + ey - ex, y + ey + ex, y - ey + ex};
    EdgesClear(fb);
    EdgeMoveTo(fb, static_cast<int32_t>(cx[0]), static_cast<int32_t>(cy[0]));
    // i & 3 brings the fourth edge back to corner 0, which closes the square.
    for (int i = 1; i <= 4; ++i) EdgeTo(fb, static_cast<int32_t>(cx[i & 3]), static_cast<int32_t>(cy[i & 3]));

    const int32_t n = 1 << sizeShift;
    const int64_t half = int64_t{n} << 15;  // n/2 in 16.16
    // Texture coordinates in 16.16: u = n/2 + (d . e1) * (n/2) / |e1|^2, v likewise with e2.
    int64_t dudx = (ex * half) / len2, dudy = (ey * half) / len2;
    // With ex 32, ey 0 and 64 texels, half is 2097152 and len2 is 1024, so dudx and dvdy are
    // 65536: one texel per pixel.
    int64_t dvdx = (-ey * half) / len2, dvdy = (ex * half) / len2;
    ForEachSpan(fb, [&](int row, int left, int right) {
        uint8_t* line = PixelAt(fb, 0, row);
        int64_t dy = row - int64_t{y};
        ForEachFreeRun(fb, row, left, right, [&](int a, int b) {
            int64_t dx = a - int64_t{x};
            int64_t u = half + dx * dudx + dy * dudy;
            int64_t v = half + dx * dvdx + dy * dvdy;
            int runStart = -1;
            for (int px = a; px <= b; ++px, u += dudx, v += dvdx) {
                // The far side of the square maps to n itself, so both coordinates are held inside
                // the texture: 64 becomes 63 for 64 texels.
                int64_t tu = std::clamp<int64_t>(u >> 16, 0, n - 1);
                int64_t tv = std::clamp<int64_t>(v >> 16, 0, n - 1);
                uint8_t t = texels[(tv << sizeShift) + tu];
                // A transparent texel ends the covered stretch, so what is drawn later can still
                // show through the hole.
                if (t == kTransparentIndex) {
                    if (runStart >= 0 && fb.coverOn) CoverAdd(fb, row, runStart, px);
                    runStart = -1;
                    continue;
                }
                line[px] = t >= kTexelRawFrom ? t : static_cast<uint8_t>(t + 10);
                if (runStart < 0) runStart = px;
            }
            if (runStart >= 0 && fb.coverOn) CoverAdd(fb, row, runStart, b + 1);
        });
    });
}

void ImageBlit(FrameBuffer& fb, int32_t x, int32_t y, const uint8_t* texels, int32_t width,
               int32_t height) {
    if (fb.noDraw || fb.pixels == nullptr || texels == nullptr || width < 1 || height < 1) return;
    // In 64 bits, since x + width may not fit in 32.
    int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + width, fb.width);
    if (x0 >= x1) return;
    for (int32_t i = 0; i < height; ++i) {
        int64_t row = int64_t{y} + height - 1 - i;  // image row 0 is the top one
        if (row < 0 || row >= fb.height) continue;
        const uint8_t* in = texels + static_cast<size_t>(i) * width;
        uint8_t* out = PixelAt(fb, 0, static_cast<int>(row));
        // px - x starts above 0 when the image hangs over the left edge, which skips the hidden
        // texels.
        for (int64_t px = x0; px < x1; ++px) out[px] = static_cast<uint8_t>(in[px - x] + 10);
    }
}

void ImageStretch(FrameBuffer& fb, const uint8_t* texels, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t srcW, int32_t srcH) {
    if (fb.noDraw || fb.pixels == nullptr || texels == nullptr) return;
    if (w < 1 || h < 1 || srcW < 1 || srcH < 1) return;
    // Source pixels per target pixel in units of 1/32768: 64 columns stretched to 256 give a step
    // of 8192, so each source column is repeated four times.
    int64_t stepX = (int64_t{srcW} << 15) / w, stepY = (int64_t{srcH} << 15) / h;
    for (int32_t j = 0; j < h; ++j) {
        int64_t row = int64_t{y} + h - 1 - j;
        if (row < 0 || row >= fb.height) continue;
        int64_t sy = std::min<int64_t>((j * stepY) >> 15, srcH - 1);
        const uint8_t* in = texels + sy * srcW;
        uint8_t* out = PixelAt(fb, 0, static_cast<int>(row));
        // An x of -5 starts at i = 5, the first column inside the buffer.
        int64_t from = std::max<int64_t>(0, -int64_t{x}), to = std::min<int64_t>(w, fb.width - int64_t{x});
        for (int64_t i = from; i < to; ++i) {
            int64_t sx = std::min<int64_t>((i * stepX) >> 15, srcW - 1);
            out[x + i] = static_cast<uint8_t>(in[sx] + 10);
        }
    }
}

void ClearToIndex(FrameBuffer& fb, uint8_t index) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    for (int row = 0; row < fb.height; ++row) {
        uint8_t* line = PixelAt(fb, 0, row);
        // Covered pixels keep their contents, so the background can be cleared after the scene has
        // been drawn.
        ForEachFreeRun(fb, row, 0, fb.width - 1,
                       [&](int a, int b) { std::memset(line + a, index, b - a + 1); });
    }
}

// Marks the same columns as the polygon fillers do, again without the last one, but does not ask
// coverOn first.
void CoverSpans(FrameBuffer& fb) {
    ForEachSpan(fb, [&](int row, int left, int right) {
        CoverAdd(fb, row, left, std::min(right, fb.width - 2) + 1);
    });
}

// coverCount has to stay an array member: with a pointer, sizeof would clear only the size of the
// pointer.
void CoverageClear(FrameBuffer& fb) { std::memset(fb.coverCount, 0, sizeof fb.coverCount); }

}  // namespace render
