#include "render/sky.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/engine.h"
#include "assets/images.h"
#include "platform/random.h"
#include "render/coverage.h"
#include "render/draw_object.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render/setup.h"
#include "render/texfill.h"

namespace render {

using foundation::Mat3;
using foundation::Vec3;


namespace {

int32_t P15(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 15); }

// Sum of the three products, each shifted by 15 first, as the star and galaxy tests take it.
int32_t Dot15(Vec3 a, Vec3 b) { return P15(a.x, b.x) + P15(a.y, b.y) + P15(a.z, b.z); }

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// ±(8191 - acos) of a Fixed15 value: the arc-sine in Angle units, -8191 ... 8191.
int32_t ArcSine(int32_t s) {
    int32_t k = std::min(8191, std::abs(s) >> 2);
    int32_t a = 8191 - foundation::AcosTable[k];
    return s < 0 ? -a : a;
}

Vec3 RandomDirection() {
    int32_t x = platform::Rand() - 16384;
    int32_t y = platform::Rand() - 16384;
    int32_t z = platform::Rand() - 16384;
    Vec3 d = foundation::Normalize15({x, y, z});
    if (d == Vec3{}) d = {32767, 0, 0};
    return d;
}

int32_t StarColourOf(int i) {
    if (i < 50) return 12;
    if (i < 100) return 14;
    if (i < 200) return 19;
    return 11;
}

// One map coordinate pair, in Angle units.
struct SkyCoord {
    int32_t lat = 0, lon = 0;
};

// The world direction of the ray through screen point (x, y).
SkyCoord RayCoord(const View& view, int64_t x, int64_t y, int64_t focal) {
    Vec3 ray{Clamp32(x * 64), Clamp32(y * 64), Clamp32(focal * 64)};
    Vec3 world = MatVecWide(view.cameraToWorld, ray);
    SkyCoord c;
    DirToSphereCoords(world, &c.lat, &c.lon);
    return c;
}

// Brings b next to a across the seam: longitudes more than three quarters of a turn apart
// are one turn apart the short way round, so the interpolation between them crosses the
// seam instead of sweeping the whole map.
void KeepBeside(int32_t a, int32_t* b) {
    while (*b - a > 24576) *b -= 32768;
    while (a - *b > 24576) *b += 32768;
}

constexpr int kPanoramaSegment = 16;  // pixels between two exactly mapped rays
// Entries between a whole segment's pixel places in the table of their map columns: every
// segment of the widest buffer.
constexpr int kStride = (kMaxFrameWidth / kPanoramaSegment + 4) & ~3;

using I32x4 = int32_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

I32x4 LoadLanes(const int32_t* p) {
    I32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreLanes(int32_t* p, I32x4 v) { std::memcpy(p, &v, sizeof v); }

// v / 16 in each lane, rounded toward zero as the integer quotient is.
I32x4 QuotientBy16(I32x4 v) { return (v + ((v >> 31) & 15)) >> 4; }

// What the panorama draws of one row, for the pieces of it that are not whole segments on
// one map row.
struct PanoramaRow {
    const uint8_t* map = nullptr;     // the map as pixels
    const int32_t* lons = nullptr;    // longitude and latitude at each grid column
    const int32_t* lats = nullptr;
    int64_t width = 0, height = 0, mask = -1, rowsEnd = 0;
    bool narrow = false;              // the 32-bit stepping serves
    int widthBits = 0, columnShift = 0, uShift = 0;
    uint8_t* line = nullptr;          // the buffer row
};

// Pixels x ... b of the row, segment by segment.
[[gnu::noinline]] void DrawPanoramaPieces(const PanoramaRow& row, int x, int b) {
    // Locals: the byte stores below could alias anything reached through the record.
    const uint8_t* const map = row.map;
    const int32_t* const lons = row.lons;
    const int32_t* const lats = row.lats;
    const int64_t w = row.width, h = row.height, mask = row.mask, end = row.rowsEnd;
    const bool fast = row.narrow;
    const int rowShift = row.widthBits, cs = row.columnShift, us = row.uShift;
    uint8_t* const out = row.line;
    while (x <= b) {
        const int s = static_cast<int>(static_cast<unsigned>(x) / kPanoramaSegment);  // x >= 0
        const int segEnd = std::min(b, s * kPanoramaSegment + (kPanoramaSegment - 1));
        // Map column and row in 16.16 at the segment's left end and their steps.
        const int64_t u0 = (int64_t{lons[s]} * w) << 1, u1 = (int64_t{lons[s + 1]} * w) << 1;
        const int64_t v0 = (int64_t{8192 - lats[s]} * h) << 2, v1 = (int64_t{8192 - lats[s + 1]} * h) << 2;
        const int64_t du = (u1 - u0) / kPanoramaSegment, dv = (v1 - v0) / kPanoramaSegment;
        const int f = x - s * kPanoramaSegment;
        int64_t u = u0 + du * f, v = v0 + dv * f;
        // v runs straight: when both ends lie within the map, no pixel needs the clamp.
        const int64_t vLast = v + dv * (segEnd - x);
        const bool inside = v >= 0 && v < end && vLast >= 0 && vLast < end;
        if (fast && inside) {
            uint32_t cu = static_cast<uint32_t>(static_cast<uint64_t>(u) << us);
            const uint32_t step = static_cast<uint32_t>(static_cast<uint64_t>(du) << us);
            uint8_t* const o = out + x;
            const int n = segEnd - x + 1;
            int k = 0;
            if ((v >> 16) == (vLast >> 16)) {
                // One map row along the piece. Four columns apart, each stepped on its
                // own: cu + k * step wraps in 32 bits as the sum does.
                const uint8_t* const mapLine = map + ((v >> 16) << rowShift);
                const uint32_t step4 = step * 4;
                uint32_t c0 = cu, c1 = cu + step, c2 = cu + step * 2, c3 = cu + step * 3;
                for (; k + 4 <= n; k += 4) {
                    o[k] = mapLine[c0 >> cs];
                    o[k + 1] = mapLine[c1 >> cs];
                    o[k + 2] = mapLine[c2 >> cs];
                    o[k + 3] = mapLine[c3 >> cs];
                    c0 += step4;
                    c1 += step4;
                    c2 += step4;
                    c3 += step4;
                }
                for (; k < n; ++k, c0 += step) o[k] = mapLine[c0 >> cs];
            } else {
                uint32_t cv = static_cast<uint32_t>(v);
                const uint32_t rise32 = static_cast<uint32_t>(dv);
                for (; k < n; ++k, cu += step, cv += rise32)
                    o[k] = map[((cv >> 16) << rowShift) + (cu >> cs)];
            }
            x = segEnd + 1;
        } else if (mask >= 0 && inside && (v >> 16) == (vLast >> 16)) {
            const uint8_t* const mapLine = map + (v >> 16) * w;
            for (; x <= segEnd; ++x, u += du) out[x] = mapLine[(u >> 16) & mask];
        } else if (mask >= 0 && inside) {
            for (; x <= segEnd; ++x, u += du, v += dv)
                out[x] = map[(v >> 16) * w + ((u >> 16) & mask)];
        } else if (mask >= 0) {
            for (; x <= segEnd; ++x, u += du, v += dv) {
                int64_t mapRow = v >> 16;
                mapRow = mapRow < 0 ? 0 : mapRow >= h ? h - 1 : mapRow;
                out[x] = map[mapRow * w + ((u >> 16) & mask)];
            }
        } else {
            for (; x <= segEnd; ++x, u += du, v += dv) {
                int64_t mapRow = v >> 16;
                mapRow = mapRow < 0 ? 0 : mapRow >= h ? h - 1 : mapRow;
                int64_t column = (u >> 16) % w;
                if (column < 0) column += w;
                out[x] = map[mapRow * w + column];
            }
        }
    }
}

}  // namespace

void DirToSphereCoords(Vec3 v, int32_t* latitude, int32_t* longitude) {
    Vec3 n = foundation::Normalize15(v);
    int32_t lat = ArcSine(n.y);
    int32_t c = foundation::Cos(lat);
    // |n.x| << 15 stays below 2^30: the 32-bit quotient is the 64-bit one.
    int64_t q = c == 0 ? 0 : (n.x * 32768) / c;
    q = std::clamp<int64_t>(q, -32767, 32767);
    // Taken as the latitude is, through the arc-cosine table as 8191 less it: with that
    // sign the mirror below carries the longitude round the whole turn (an angle from the
    // cosine alone, mirrored so, would fold the map onto half its columns).
    int32_t lon = ArcSine(static_cast<int32_t>(q));
    if (n.z < 0) lon = 16384 - lon;
    *latitude = lat;
    *longitude = lon;
}

void BuildStarfield(StarField& field) {
    field.starCount = kMaxStars;
    for (int i = 0; i < field.starCount; ++i) {
        Star& s = field.stars[i];
        s.direction = RandomDirection();
        s.starColour = StarColourOf(i);
        s.starKind = std::min(2, 3 * platform::Rand() / 32767);
    }
    for (Galaxy& g : field.galaxies) {
        g.direction = RandomDirection();
        // Rows 1 ... 15 hold the galaxy images.
        g.galaxyImage = 1 + static_cast<int32_t>(int64_t{platform::Rand()} * 15 / 32768);
        const assets::ImageEntry& image = assets::ImageTable[g.galaxyImage];
        g.galaxyTexels = image.width * image.height;
        g.galaxySize = 5 + 22 * platform::Rand() / 32767;
        g.galaxyAngle = (platform::Rand() << 13) / 32767;
        double e = 1.0 + platform::Rand() / 32768.0;

        // Two unit vectors across the direction.
        double d[3] = {g.direction.x / 32767.0, g.direction.y / 32767.0, g.direction.z / 32767.0};
        double helper[3] = {0, 0, 0};
        helper[std::abs(d[0]) < 0.6 ? 0 : 1] = 1.0;
        double a[3] = {d[1] * helper[2] - d[2] * helper[1], d[2] * helper[0] - d[0] * helper[2],
                       d[0] * helper[1] - d[1] * helper[0]};
        double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (double& c : a) c /= la;
        double b[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
        double theta = g.galaxyAngle * (2.0 * 3.14159265358979323846 / 32768.0);
        double ct = std::cos(theta), st = std::sin(theta);
        double k = 0.5 / g.galaxySize + 0.04;
        double u[3], w[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = e * ct * a[i] + st * b[i];
            w[i] = e * st * a[i] - ct * b[i];
        }
        const double signU[4] = {1, 0, -1, 0}, signW[4] = {0, 1, 0, -1};
        for (int c = 0; c < 4; ++c) {
            double p[3];
            for (int i = 0; i < 3; ++i) p[i] = (d[i] + k * (signU[c] * u[i] + signW[c] * w[i])) * 32767.0;
            g.corners[c] = {static_cast<int32_t>(std::lround(p[0])), static_cast<int32_t>(std::lround(p[1])),
                            static_cast<int32_t>(std::lround(p[2]))};
        }
    }
}

void DrawPanorama(FrameBuffer& fb, const View& view, const uint8_t* texels, int32_t width,
                  int32_t height, PanoramaPixels& mapped) {
    if (fb.noDraw || fb.pixels == nullptr || texels == nullptr || width < 1 || height < 1) return;
    if (mapped.source != texels || mapped.width != width || mapped.height != height ||
        mapped.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        // The shaded texels step past the reserved indices, raw ones stay.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        mapped.pixels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t t = texels[i];
            mapped.pixels[i] = static_cast<uint8_t>(t < kTexelRawFrom ? t + 10 : t);
        }
        mapped.source = texels;
        mapped.width = width;
        mapped.height = height;
    }
    const int64_t focal = std::max(fb.focal, 1);
    // Exact map coordinates on a grid of 16 x 16 pixels, each longitude brought beside its
    // left neighbour (the first of a row beside the one above) across the seam; bilinear
    // in between.
    const int columns = (fb.width + kPanoramaSegment - 1) / kPanoramaSegment + 1;
    const int rows = (fb.height + kPanoramaSegment - 1) / kPanoramaSegment + 1;
    std::vector<SkyCoord> grid(static_cast<size_t>(columns) * rows);
    for (int gr = 0; gr < rows; ++gr) {
        SkyCoord* line = &grid[static_cast<size_t>(gr) * columns];
        for (int s = 0; s < columns; ++s) {
            line[s] = RayCoord(view, int64_t{s} * kPanoramaSegment - fb.centreX,
                               int64_t{gr} * kPanoramaSegment - fb.centreY, focal);
            if (s > 0) {
                KeepBeside(line[s - 1].lon, &line[s].lon);
            } else if (gr > 0) {
                KeepBeside(grid[static_cast<size_t>(gr - 1) * columns].lon, &line[0].lon);
            }
        }
    }
    // A map a power of two wide wraps by a mask.
    const int64_t wrapMask = (width & (width - 1)) == 0 ? width - 1 : -1;
    // A power of two from 2 to 65536 wide and at most 32768 high: map columns come out of
    // 32-bit steps, whose wrap-around keeps exactly the bits the mask keeps, and map rows
    // inside the map fit 32 bits too.
    int widthBits = 0;
    while (widthBits < 31 && (int32_t{1} << widthBits) < width) ++widthBits;
    const bool narrow = wrapMask > 0 && widthBits <= 16 && height <= 32768;
    const int uShift = 16 - widthBits, columnShift = 32 - widthBits;
    const int64_t rowsEnd = int64_t{height} << 16;  // v from here on is clamped to the last row
    // At least 8 columns wide and at most 16384 rows high, the whole segments are set up
    // four at a time in 32-bit lanes: a column step is then a whole multiple of the
    // longitude step (no quotient to round), and a map row term of a latitude inside
    // -8191 ... 8191, with 15 of its steps added, stays below 2^31.
    const bool lanes = narrow && widthBits >= 3 && height <= 16384 && columns <= kStride;
    const int wholeSegments = lanes ? fb.width / kPanoramaSegment : 0;  // the last may be cut short
    // Per grid column: the band's lower longitude and latitude, how far they move to its
    // upper ray (the upper longitude brought beside the lower), that times the row's place
    // in the band, and the row's own values with the map row term; the columns past the
    // last repeat it, so that four lanes and the column after each can always be read.
    const int padded = (columns + 3) & ~3;
    const size_t laneCount = static_cast<size_t>(padded) + 4;
    std::vector<int32_t> lanesStore(laneCount * 9, 0);
    int32_t* const belowLon = lanesStore.data();
    int32_t* const belowLat = belowLon + laneCount;
    int32_t* const riseLon = belowLat + laneCount;
    int32_t* const riseLat = riseLon + laneCount;
    int32_t* const partLon = riseLat + laneCount;
    int32_t* const partLat = partLon + laneCount;
    int32_t* const lonRow = partLat + laneCount;
    int32_t* const latRow = lonRow + laneCount;
    int32_t* const vRow = latRow + laneCount;
    // The whole segments as the 32-bit stepping draws them: the offset of the one map row
    // each lies on (kCrossesRows when it crosses rows inside the map, -1 when it leaves the
    // map), and the map column of each of its pixels, a row of this table per pixel place
    // (one stride of it covers every segment of the widest buffer); for those that cross
    // rows, the offset of each pixel's map row in a table alike.
    constexpr int32_t kCrossesRows = -2;
    std::vector<int32_t> wholeLine(static_cast<size_t>(padded), -1);
    const auto wholeColumns = std::make_unique_for_overwrite<uint32_t[]>(lanes ? kStride * kPanoramaSegment : 0);
    const auto wholeRows = std::make_unique_for_overwrite<int32_t[]>(lanes ? kStride * kPanoramaSegment : 0);
    const U32x4 rowTerm = U32x4{} + static_cast<uint32_t>(height) * 4;
    // log2(height * 4) when the height is a power of two (at most 16 for the lanes).
    const int heightShift = (height & (height - 1)) == 0 ? 2 + std::countr_zero(static_cast<uint32_t>(height)) : -1;
    const U32x4 rowsEnd32 = U32x4{} + static_cast<uint32_t>(lanes ? rowsEnd : 0);
    for (int row = 0; row < fb.height; ++row) {
        const int gr = row / kPanoramaSegment, fr = row % kPanoramaSegment;
        if (fr == 0) {
            const SkyCoord* below = &grid[static_cast<size_t>(gr) * columns];
            const SkyCoord* above = below + columns;
            for (int s = 0; s < columns; ++s) {
                int32_t up = above[s].lon;
                KeepBeside(below[s].lon, &up);
                belowLon[s] = below[s].lon;
                belowLat[s] = below[s].lat;
                riseLon[s] = up - below[s].lon;
                riseLat[s] = above[s].lat - below[s].lat;
                partLon[s] = 0;
                partLat[s] = 0;
            }
        } else {
            // rise * fr, one rise a row: the products are exact.
            for (int k = 0; k < padded; k += 4) {
                StoreLanes(partLon + k, LoadLanes(partLon + k) + LoadLanes(riseLon + k));
                StoreLanes(partLat + k, LoadLanes(partLat + k) + LoadLanes(riseLat + k));
            }
        }
        // A row the mask covers whole needs none of its segments.
        if (fb.coverOn && row < kCoverRows && fb.coverCount[row] >= 2 && fb.coverMask[row][0] == 0 &&
            fb.coverMask[row][1] >= fb.width)
            continue;
        // Longitude and latitude at each grid column, with the map row term
        // (8192 - lat) * height * 4 for the lanes (by a shift when the height allows).
        for (int k = 0; k < padded; k += 4) {
            const I32x4 lat = LoadLanes(belowLat + k) + QuotientBy16(LoadLanes(partLat + k));
            StoreLanes(lonRow + k, LoadLanes(belowLon + k) + QuotientBy16(LoadLanes(partLon + k)));
            StoreLanes(latRow + k, lat);
            if (!lanes) continue;
            if (heightShift >= 0)
                StoreLanes(vRow + k, (8192 - lat) << heightShift);
            else
                StoreLanes(vRow + k, reinterpret_cast<I32x4>((8192 - reinterpret_cast<U32x4>(lat)) * rowTerm));
        }
        for (int s = columns; s <= padded; ++s) {
            lonRow[s] = lonRow[columns - 1];
            vRow[s] = vRow[columns - 1];
        }
        // Each longitude beside its left neighbour: interpolated between two longitudes
        // already beside each other, it mostly is, and the walk along the row is needed
        // only when a pair is not. The lanes find that out as they set up the segments
        // (and set them up again after the walk).
        auto apartOf = [](I32x4 d) { return (d > 24576) | (d < -24576); };
        auto anyOf = [](I32x4 m) {
            uint64_t halves[2];
            std::memcpy(halves, &m, sizeof halves);
            return (halves[0] | halves[1]) != 0;
        };
        auto walk = [&] {
            for (int s = 1; s < columns; ++s) KeepBeside(lonRow[s - 1], &lonRow[s]);
            for (int s = columns; s <= padded; ++s) lonRow[s] = lonRow[columns - 1];
        };
        if (lanes) {
            // Twice only when the walk moved a longitude.
            for (bool walked = false;; walked = true) {
                I32x4 apart{};
                // The segments' u = lon * width * 2 and du = (u' - u) / 16 in 16.16, shifted up
                // by 16 - widthBits and cut to 32 bits: lon << 17 and the longitude step << 13.
                for (int k = 0; k < padded; k += 4) {
                    const I32x4 lon = LoadLanes(lonRow + k), v = LoadLanes(vRow + k);
                    const I32x4 dLon = LoadLanes(lonRow + k + 1) - lon;
                    apart |= apartOf(dLon);
                    // Shifts and the products by them in unsigned lanes: the values fit, the
                    // cut-off bits are the ones the 32-bit stepping drops.
                    const U32x4 dv = reinterpret_cast<U32x4>(QuotientBy16(LoadLanes(vRow + k + 1) - v));
                    const I32x4 vLast = v + reinterpret_cast<I32x4>((dv << 4) - dv);
                    // v runs straight: starting and ending inside the map (0 ... rowsEnd - 1, an
                    // unsigned compare each), it stays inside.
                    const I32x4 inside =
                        (reinterpret_cast<U32x4>(v) < rowsEnd32) & (reinterpret_cast<U32x4>(vLast) < rowsEnd32);
                    const I32x4 oneRow = inside & ((v >> 16) == (vLast >> 16));
                    const I32x4 crosses = inside & ~oneRow;
                    const I32x4 line = reinterpret_cast<I32x4>(reinterpret_cast<U32x4>(v >> 16) << widthBits);
                    StoreLanes(wholeLine.data() + k,
                               (oneRow & line) | (crosses & kCrossesRows) | ~inside);
                    if (anyOf(crosses)) {
                        U32x4 at = reinterpret_cast<U32x4>(v);
                        int32_t* const rowsTo = &wholeRows[k];
#pragma GCC unroll 16
                        for (int i = 0; i < kPanoramaSegment; ++i, at += dv)
                            StoreLanes(rowsTo + i * kStride, reinterpret_cast<I32x4>((at >> 16) << widthBits));
                    }
                    U32x4 column = reinterpret_cast<U32x4>(lon) << 17;
                    const U32x4 step = reinterpret_cast<U32x4>(dLon) << 13;
                    int32_t* const to = reinterpret_cast<int32_t*>(&wholeColumns[k]);
#pragma GCC unroll 16
                    for (int i = 0; i < kPanoramaSegment; ++i, column += step)
                        StoreLanes(to + i * kStride, reinterpret_cast<I32x4>(column >> columnShift));
                }
                if (walked || !anyOf(apart)) break;
                walk();
            }
        } else {
            I32x4 apart{};
            for (int k = 0; k < padded; k += 4) apart |= apartOf(LoadLanes(lonRow + k + 1) - LoadLanes(lonRow + k));
            if (anyOf(apart)) walk();
        }
        const PanoramaRow pieces{mapped.pixels.data(), lonRow,   latRow,     width,  height, wrapMask, rowsEnd,
                                 narrow,               widthBits, columnShift, uShift, PixelAt(fb, 0, row)};
        ForEachFreeRun(fb, row, 0, fb.width - 1, [&](int a, int b) {
            // Locals: the byte stores below could alias anything reached through a capture.
            const uint8_t* const map = pieces.map;
            const int32_t* const wl = wholeLine.data();
            const uint32_t* const wc = wholeColumns.get();
            const int32_t* const wr = wholeRows.get();
            uint8_t* const out = pieces.line;
            // Pixels x0 ... x1 of segment s: from the tables when the segment is whole and
            // inside the map.
            auto piece = [&](int s, int x0, int x1) {
                const int32_t line = s < wholeSegments ? wl[s] : -1;
                const uint32_t* const c = wc + s;
                const int i0 = x0 - s * kPanoramaSegment;
                if (line >= 0) {
                    for (int x = x0, i = i0; x <= x1; ++x, ++i) out[x] = map[line + c[i * kStride]];
                } else if (line == kCrossesRows) {
                    const int32_t* const r = wr + s;
                    for (int x = x0, i = i0; x <= x1; ++x, ++i) out[x] = map[r[i * kStride] + c[i * kStride]];
                } else {
                    DrawPanoramaPieces(pieces, x0, x1);
                }
            };
            // The whole segments inside [a, b] (a >= 0), and the pieces either side.
            const int first = (a + kPanoramaSegment - 1) / kPanoramaSegment;
            const int last = std::min((b + 1) / kPanoramaSegment, wholeSegments);
            if (first >= last) {
                for (int s = a / kPanoramaSegment; s <= b / kPanoramaSegment; ++s)
                    piece(s, std::max(a, s * kPanoramaSegment), std::min(b, s * kPanoramaSegment + (kPanoramaSegment - 1)));
                return;
            }
            if (a < first * kPanoramaSegment) piece(first - 1, a, first * kPanoramaSegment - 1);
            for (int s = first; s < last; ++s) {
                const int32_t line = wl[s];
                const uint32_t* const c = wc + s;
                uint8_t* const o = out + s * kPanoramaSegment;
                if (line >= 0) {
                    // On one map row: its columns as set up for the row.
                    const uint8_t* const mapLine = map + line;
#pragma GCC unroll 16
                    for (int i = 0; i < kPanoramaSegment; ++i) o[i] = mapLine[c[i * kStride]];
                } else if (line == kCrossesRows) {
                    const int32_t* const r = wr + s;
#pragma GCC unroll 16
                    for (int i = 0; i < kPanoramaSegment; ++i) o[i] = map[r[i * kStride] + c[i * kStride]];
                } else {
                    DrawPanoramaPieces(pieces, s * kPanoramaSegment, s * kPanoramaSegment + (kPanoramaSegment - 1));
                }
            }
            // Past the last whole segment the run may reach into the one cut short.
            for (int s = last; s * kPanoramaSegment <= b; ++s)
                piece(s, s * kPanoramaSegment, std::min(b, s * kPanoramaSegment + (kPanoramaSegment - 1)));
        });
    }
}

void DrawSky(StarField& field, FrameBuffer& fb, const View& view, int32_t backgroundIndex,
             const FrameParams& frame) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    // 1. The projection of this view.
    SetProjection(fb, view.zoom);
    if (field.backdrop != nullptr) {
        DrawSurfaceBackdrop(fb, view, *field.backdrop, 0, frame);
        return;
    }
    const foundation::EngineVars& engine = foundation::gEngine;
    // 2. Background.
    if (backgroundIndex != 0) {
        ClearToIndex(fb, static_cast<uint8_t>(backgroundIndex + 10));
    } else if (engine.milkyWay == 0) {
        ClearToIndex(fb, kFirstShadedIndex);
    } else {
        const assets::ImageEntry* sky = assets::imageByRef(25, assets::kImageSky);
        if (sky != nullptr && !sky->pixels.empty() &&
            static_cast<int64_t>(sky->pixels.size()) >= int64_t{sky->width} * sky->height) {
            DrawPanorama(fb, view, sky->pixels.data(), sky->width, sky->height, field.panorama);
        } else {
            ClearToIndex(fb, kFirstShadedIndex);  // no panorama loaded: empty sky
        }
    }
    // 3. Galaxies.
    if (engine.constellations != 0 && backgroundIndex == 0) {
        for (const Galaxy& g : field.galaxies) {
            if (Dot15(view.forward, g.direction) <= kGalaxyDepthMin) continue;
            if (g.galaxyImage < 0 || g.galaxyImage >= assets::kImageTableRows) continue;
            const assets::ImageEntry& image = assets::ImageTable[g.galaxyImage];
            if (image.pixels.empty() || image.width < 1 || image.height < 1 ||
                static_cast<int64_t>(image.pixels.size()) < int64_t{image.width} * image.height)
                continue;
            FacetGeometry quad;
            quad.vertexCount = 4;
            for (int i = 0; i < 4; ++i) quad.vertices[i] = g.corners[i];
            FacetSetup(fb, view.worldToCamera, quad, {}, {}, true, SetupLighting{}, 4);
            // Origin at corner 0, the two axes along the quad's edges to corners 1 and 3: corner 2
            // lies across the diagonal, and an axis to it would shear the image and fold half
            // of it over (u is taken absolute).
            Vec3 axes[3] = {MatVecWide(view.worldToCamera, g.corners[0]),
                            MatVecWide(view.worldToCamera, g.corners[1]),
                            MatVecWide(view.worldToCamera, g.corners[3])};
            TexUnlitFixed(fb, axes, {}, TextureScale{}, image.width, image.height, 0, kFirstShadedIndex,
                          image.pixels.data());
        }
    }
    // 4. Stars.
    const int64_t focal = fb.focal;
    const int count = std::clamp(field.starCount, 0, kMaxStars);
    for (int i = 0; i < count; ++i) {
        const Star& s = field.stars[i];
        int32_t z = Dot15(view.forward, s.direction);
        if (z < kStarDepthMin) continue;
        int64_t column = fb.centreX + focal * Dot15(view.right, s.direction) / z;
        int64_t row = fb.centreY + focal * Dot15(view.up, s.direction) / z;
        uint8_t colour = static_cast<uint8_t>(s.starColour);
        if (s.starKind == 1) {
            if (column < 0 || column >= fb.width || row < 0 || row >= fb.height) continue;
            int x = static_cast<int>(column), y = static_cast<int>(row);
            if (fb.coverOn && IsCovered(fb, y, x)) continue;
            *PixelAt(fb, x, y) = colour;
            continue;
        }
        if (column < 1 || column >= fb.width - 1 || row < 1 || row >= fb.height - 1) continue;
        int x = static_cast<int>(column), y = static_cast<int>(row);
        if (fb.coverOn && IsCovered(fb, y, x)) continue;
        uint8_t dim = static_cast<uint8_t>(s.starColour + 95);
        *PixelAt(fb, x, y) = colour;
        *PixelAt(fb, x - 1, y) = dim;
        *PixelAt(fb, x + 1, y) = dim;
        *PixelAt(fb, x, y - 1) = dim;
        *PixelAt(fb, x, y + 1) = dim;
    }
}

// --- Planets ---------------------------------------------------------------------------

namespace {

// Sample block (columns x rows) of the planet shader for a screen radius.
void BlockFor(int64_t r, int32_t q5, int* bw, int* bh) {
    if (r <= 60) {
        *bw = *bh = 1;
    } else if (r <= 80) {
        *bw = *bh = 2;
    } else if (r <= 110) {
        *bw = 4;
        *bh = 2;
    } else if (r <= q5) {
        *bw = *bh = 4;
    } else {
        *bw = 8;
        *bh = 4;
    }
}

int32_t ISqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int32_t>(r);
}

// Tables in units of 1/255 shared by every planet: the polar angle of a cosine, and the
// sine of it.
struct SphereTables {
    int32_t acos255[256];   // AcosTable of i / 255, Angle units
    int32_t sin255[256];    // sqrt(255^2 - i^2)
    SphereTables() {
        for (int i = 0; i < 256; ++i) {
            acos255[i] = foundation::AcosTable[std::min(8191, i * 8191 / 255)];
            sin255[i] = ISqrt(int64_t{255} * 255 - int64_t{i} * i);
        }
    }
};

const SphereTables& Tables() {
    static const SphereTables tables;
    return tables;
}

// The contributions of one sample offset to the four products.
struct AxisTerms {
    int32_t p = 0, a = 0, c = 0, l = 0;
};

struct PlanetShader {
    Vec3 polar, axis0, cross, light;  // Fixed15 axes in camera space; light length ~128
    const uint8_t* texels = nullptr;
    int32_t texW = 0, texH = 0;
    std::vector<AxisTerms> zTerms;    // per depth 0 ... 255

    void Prepare() {
        zTerms.resize(256);
        for (int z = 0; z < 256; ++z) zTerms[z] = Terms(-z, 2);
    }
    AxisTerms Terms(int32_t v, int component) const {
        auto pick = [component](Vec3 w) { return component == 0 ? w.x : component == 1 ? w.y : w.z; };
        return {v * pick(polar), v * pick(axis0), v * pick(cross), v * pick(light)};
    }
    // The shaded pixel at normal (x, y, -sqrt(...)), |(x, y)| <= 255.
    uint8_t Sample(const AxisTerms& tx, const AxisTerms& ty, int32_t x, int32_t y) const {
        const SphereTables& t = Tables();
        int32_t z = ISqrt(std::max<int64_t>(0, int64_t{255} * 255 - int64_t{x} * x - int64_t{y} * y));
        z = std::min(z, 255);
        const AxisTerms& tz = zTerms[z];
        int32_t dp = std::clamp((tx.p + ty.p + tz.p) >> 15, -255, 255);
        int32_t da = (tx.a + ty.a + tz.a) >> 15;
        int32_t dc = (tx.c + ty.c + tz.c) >> 15;
        int32_t dl = tx.l + ty.l + tz.l;  // unshifted: the terminator is as sharp as a facet's
        int32_t theta = dp >= 0 ? t.acos255[dp] : 16383 - t.acos255[-dp];  // 0 ... 16383
        int32_t s = t.sin255[std::abs(dp)];
        int32_t lambda = 0;
        if (s > 0) {
            int32_t k = std::min<int64_t>(8191, int64_t{std::abs(da)} * 8191 / s);
            int32_t acos = foundation::AcosTable[k];
            if (da < 0) acos = 16384 - acos;
            // Half a turn spans 0 ... 127 and the far side 128 ... 255, so every column of
            // the map is reached.
            lambda = std::min(acos >> 7, 127);
        }
        if (dc < 0) lambda = 255 - lambda;
        // The map is size1 x size1/2 whatever its sampling: the polar angle spans all its rows.
        int64_t row = std::min<int64_t>((int64_t{theta} * texH) >> 14, texH - 1);
        int64_t column = std::min<int64_t>((int64_t{lambda} * texW) >> 8, texW - 1);
        uint8_t texel = texels[row * texW + column];
        if (texel >= kTexelRawFrom) return static_cast<uint8_t>(texel - 199);
        // Through Remap: a dark level plus a dark texel folds back instead of wrapping round.
        return ShadedIndex(ShadeOf(-dl), texel);
    }
};

}  // namespace

void DrawSphereFacet(FrameBuffer& fb, const assets::Facet& facet, const Mat3& m, Vec3 t, int32_t coordShift,
                     int32_t detailLevel, const uint8_t* texels, int32_t texW, int32_t texH, Vec3 light) {
    if (fb.noDraw || fb.pixels == nullptr || facet.vertexCount < 3) return;
    const int shift = std::clamp(coordShift, 0, 31);
    Vec3 c = MatVecWide(m, facet.vertices[1]);
    int64_t px = c.x + (int64_t{t.x} << shift);
    int64_t py = c.y + (int64_t{t.y} << shift);
    int64_t pz = c.z + (int64_t{t.z} << shift);
    if (pz <= 0) return;
    const int64_t focal = fb.focal;
    int64_t r = int64_t{facet.size2} * 16 * focal / pz;
    if (r <= 0) return;
    int64_t cx = fb.centreX + static_cast<int64_t>(static_cast<__int128>(focal) * px / pz);
    int64_t cy = fb.centreY + static_cast<int64_t>(static_cast<__int128>(focal) * py / pz);
    // Far off the buffer: nothing of it can show.
    if (cx + r < 0 || cx - r >= fb.width || cy + r < 0 || cy - r >= fb.height) return;
    const int32_t* q = foundation::gEngine.planetThresholds;
    const int32_t radius = static_cast<int32_t>(std::min<int64_t>(r, 1 << 20));
    const int32_t sx = static_cast<int32_t>(std::clamp<int64_t>(cx, INT32_MIN / 2, INT32_MAX / 2));
    const int32_t sy = static_cast<int32_t>(std::clamp<int64_t>(cy, INT32_MIN / 2, INT32_MAX / 2));
    bool shaded = detailLevel == 2 && r > q[0] && texels != nullptr && texW >= 1 && texH >= 1;
    if (!shaded) {
        DiscWithHalo(fb, sx, sy, radius, facet.colour);
        return;
    }

    PlanetShader shader;
    shader.polar = foundation::Normalize15(MatVecWide(m, foundation::Sub3(facet.vertices[0], facet.vertices[1])));
    shader.axis0 = foundation::Normalize15(MatVecWide(m, foundation::Sub3(facet.vertices[2], facet.vertices[1])));
    shader.cross = foundation::Normalize15(foundation::Cross3(shader.polar, shader.axis0));
    shader.light = light;
    shader.texels = texels;
    shader.texW = texW;
    shader.texH = texH;
    shader.Prepare();

    int bw = 1, bh = 1;
    BlockFor(r, q[5], &bw, &bh);
    const int64_t firstRow = std::max<int64_t>(cy - r, 0);
    const int64_t lastRow = std::min<int64_t>(cy + r, fb.height - 1);
    const int64_t firstCol = std::max<int64_t>(cx - r, 0);
    const int64_t lastCol = std::min<int64_t>(cx + r, fb.width - 1);
    if (firstRow > lastRow || firstCol > lastCol) return;
    const int columns = static_cast<int>(lastCol - firstCol + 1);
    const int blocks = (columns + bw - 1) / bw;
    std::vector<uint8_t> cache(static_cast<size_t>(blocks));

    // Samples offset table across the columns (x) for the blocks of this disc.
    std::vector<AxisTerms> xTerms(static_cast<size_t>(blocks));
    std::vector<int32_t> xs(static_cast<size_t>(blocks));
    for (int b = 0; b < blocks; ++b) {
        int64_t centre = firstCol + int64_t{b} * bw + bw / 2;
        int32_t x = static_cast<int32_t>(std::clamp<int64_t>((centre - cx) * 255 / r, -255, 255));
        xs[b] = x;
        xTerms[b] = shader.Terms(x, 0);
    }
    for (int64_t band = firstRow; band <= lastRow; band += bh) {
        int64_t centreRow = std::min(band + bh / 2, lastRow);
        int32_t y = static_cast<int32_t>(std::clamp<int64_t>((centreRow - cy) * 255 / r, -255, 255));
        AxisTerms yTerms = shader.Terms(y, 1);
        for (int b = 0; b < blocks; ++b) {
            int32_t x = xs[b], yy = y;
            // A block on the rim samples the nearest point of the disc.
            int64_t d2 = int64_t{x} * x + int64_t{yy} * yy;
            if (d2 > 254 * 254) {
                int32_t d = ISqrt(d2);
                x = static_cast<int32_t>(int64_t{x} * 254 / d);
                yy = static_cast<int32_t>(int64_t{yy} * 254 / d);
                cache[b] = shader.Sample(shader.Terms(x, 0), shader.Terms(yy, 1), x, yy);
            } else {
                cache[b] = shader.Sample(xTerms[b], yTerms, x, yy);
            }
        }
        for (int64_t row = band; row < band + bh && row <= lastRow; ++row) {
            int64_t dy = row - cy;
            int64_t half2 = r * r - dy * dy;
            if (half2 < 0) continue;
            int64_t half = ISqrt(half2);
            int64_t left = std::max(cx - half, firstCol), right = std::min(cx + half, lastCol);
            if (left > right) continue;
            int irow = static_cast<int>(row);
            uint8_t* line = PixelAt(fb, 0, irow);
            // Behind what is nearer, and covering: the sky is drawn after the planets.
            ForEachFreeRun(fb, irow, static_cast<int>(left), static_cast<int>(right), [&](int a, int z) {
                for (int x = a; x <= z; ++x) line[x] = cache[(x - firstCol) / bw];
            });
            if (fb.coverOn) CoverAdd(fb, irow, static_cast<int>(left), static_cast<int>(right) + 1);
        }
    }
}

// --- Surface backdrop ------------------------------------------------------------------

void DrawSurfaceBackdrop(FrameBuffer& fb, const View& view, SurfaceBackdrop& backdrop, int32_t shift,
                         const FrameParams& frame) {
    if (fb.noDraw || fb.pixels == nullptr || backdrop.layers.empty()) return;
    if (!backdrop.loadTried) {
        backdrop.loadTried = true;
        backdrop.models.assign(backdrop.modelFiles.size(), assets::Model3D{});
        backdrop.modelLoaded.assign(backdrop.modelFiles.size(), false);
        for (size_t i = 0; i < backdrop.modelFiles.size(); ++i)
            backdrop.modelLoaded[i] = assets::Model3DLoad(&backdrop.models[i], backdrop.modelFiles[i]);
    }
    const Vec3 eye = view.cameraPos;
    const SurfaceLayer* layer = &backdrop.layers[0];
    for (const SurfaceLayer& l : backdrop.layers)
        if (eye.y >= l.minAltitude && eye.y <= l.maxAltitude) {
            layer = &l;
            break;
        }
    const int s = std::clamp(shift, 0, 30);
    auto drawTile = [&](int32_t tile, int64_t wx, int64_t wy, int64_t wz) {
        if (tile < 0 || tile >= static_cast<int32_t>(backdrop.models.size()) || !backdrop.modelLoaded[tile]) return;
        Vec3 rel{Clamp32((wx - eye.x) >> s), Clamp32((wy - eye.y) >> s), Clamp32((wz - eye.z) >> s)};
        Vec3 t = MatVecWide(view.worldToCamera, rel);
        FrameParams tileFrame = frame;
        tileFrame.coordShift = 4;
        DrawObject(fb, tileFrame, backdrop.models[tile], view.worldToCamera, t, nullptr, nullptr);
    };
    const int32_t mask = std::clamp(layer->tileMask, 0, 7);
    for (int32_t a = -1000; a <= 1000; a += 250) {
        for (int32_t b = -1000; b <= 1000; b += 250) {
            int64_t wx = int64_t{eye.x} + a, wz = int64_t{eye.z} + b;
            int64_t col = (wx >> 8) & mask, row = (wz >> 8) & mask;
            // Tiles sit on the 256-unit grid the map is read on.
            int64_t gx = (wx >> 8) << 8, gz = (wz >> 8) << 8;
            if (layer->groundHeight != -1) drawTile(layer->groundTiles[row * 8 + col], gx, layer->groundHeight, gz);
            if (layer->ceilingHeight != -1) drawTile(layer->ceilingTiles[row * 8 + col], gx, layer->ceilingHeight, gz);
        }
    }
    if (layer->panoramaImage >= 0 && layer->panoramaImage < assets::kImageTableRows) {
        const assets::ImageEntry& image = assets::ImageTable[layer->panoramaImage];
        int32_t w = 1 << std::clamp(layer->widthExponent, 0, 12);
        int32_t h = 1 << std::clamp(layer->heightExponent, 0, 12);
        if (image.width == w && image.height >= h && !image.pixels.empty() &&
            static_cast<int64_t>(image.pixels.size()) >= int64_t{w} * h)
            DrawPanorama(fb, view, image.pixels.data(), w, h, backdrop.panorama);
    }
}

}  // namespace render
