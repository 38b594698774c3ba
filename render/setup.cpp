/*
 * Turns one facet into screen edges for the span fillers: its vertices are rotated and moved into
 * camera space, then Feed projects and lights them and walks them into the edge table, or draws
 * them at once as lines for an outline. FacetSetup does not clip, so it suits facets known to lie
 * in front of the camera; FacetSetupClipped first cuts the polygon against four sides of the view.
 * Coordinates may stay scaled up by 2^shift, because the factor cancels in x / z. A polygon must
 * be filled before the next facet clears the table.
 */
#include "render/setup.h"

#include <algorithm>

#include "render/camera.h"
#include "render/edges.h"
#include "render/raster.h"

namespace render {

using foundation::Mat3;
using foundation::Vec3;

namespace {

constexpr int kMaxClipped = kMaxSetupVertices + 8;  // each plane adds at most one vertex

// Without initialisers: a facet's arrays of points are made for every facet drawn, and
// every point below the count in use is written whole before it is read.
struct CameraNormal {
    int32_t x, y, z;
};

// 64-bit coordinates, since a 32-bit translation is shifted left by up to 31.
struct CameraPoint {
    int64_t x, y, z;
    CameraNormal normal;  // camera-space normal (shaded facets), else 0
};

CameraNormal ToCamera(Vec3 v) { return {v.x, v.y, v.z}; }

// Clamped before narrowing, so that a huge quotient from a tiny z keeps its sign instead of
// wrapping.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

// f * a / z truncated, in 64 bits when the product fits (a 128-bit division costs several
// times as much), else in 128.
int64_t ScaledQuotient(int64_t f, int64_t a, int64_t z) {
    int64_t product;
    // The lowest 64-bit value divided by -1 overflows, so a z of -1 takes the wide path too. z
    // must not be 0; Project replaces that with 1.
    if (z != -1 && !__builtin_mul_overflow(f, a, &product)) return product / z;
    return static_cast<int64_t>(static_cast<__int128>(f) * a / z);
}

void Project(const FrameBuffer& fb, const CameraPoint& p, int32_t* sx, int32_t* sy) {
    int64_t z = p.z == 0 ? 1 : p.z;
    int64_t f = fb.focal;
    *sx = Saturate(fb.centreX + ScaledQuotient(f, p.x, z));
    *sy = Saturate(fb.centreY + ScaledQuotient(f, p.y, z));
}

// The projected polygon into the edge walkers: moved to the first vertex, walked to each
// next, and closed unless it is an outline.
void Feed(FrameBuffer& fb, const CameraPoint* points, int count, const FacetGeometry& facet,
          const SetupLighting& lighting) {
    // Read below the count only; the first point is read even of an empty polygon.
    int32_t sx[kMaxClipped], sy[kMaxClipped], light[kMaxClipped];
    sx[0] = sy[0] = light[0] = 0;
    for (int i = 0; i < count; ++i) {
        Project(fb, points[i], &sx[i], &sy[i]);
        const CameraNormal& n = points[i].normal;
        light[i] = lighting.shaded ? VertexLight({n.x, n.y, n.z}, lighting.light) : 0;
    }
    EdgesClear(fb);
    if (facet.outline) {
        fb.penX = sx[0];
        fb.penY = sy[0];
        // An outline stays open: the last point is not joined to the first.
        for (int i = 1; i < count; ++i) DrawLine(fb, sx[i], sy[i], facet.colour);
        return;
    }
    EdgeMoveTo(fb, sx[0], sy[0]);
    for (int i = 1; i <= count; ++i) {
        // On the last pass j is 0, the closing edge. light[k] belongs to the edge's start and
        // light[j] to its end.
        int j = i % count, k = i - 1;
        if (lighting.shaded) {
            EdgeToShaded(fb, sx[j], sy[j], light[k], light[j]);
        } else {
            EdgeTo(fb, sx[j], sy[j]);
        }
    }
}

Vec3 ShiftedLeft(Vec3 v, int s) {
    if (v.x == 0 && v.y == 0 && v.z == 0) return v;  // the usual offset: nothing to scale
    // The product is at most 2^31 * 2^31, which fits in 64 bits before Saturate cuts it.
    return {Saturate(int64_t{v.x} * (int64_t{1} << s)), Saturate(int64_t{v.y} * (int64_t{1} << s)),
            Saturate(int64_t{v.z} * (int64_t{1} << s))};
}

// One plane of the clip: inside when sign * (x or y) <= (z * k) >> 14.
int ClipPlane(const CameraPoint* in, int count, CameraPoint* out, bool useY, int sign, int64_t k,
              bool shaded) {
    // A sign of -1 mirrors the coordinate, so one test serves both opposite sides.
    auto along = [&](const CameraPoint& p) { return sign * (useY ? p.y : p.x); };
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const CameraPoint& a = in[i];
        const CameraPoint& b = in[(i + 1) % count];
        int64_t xa = along(a);
        if (xa <= ((a.z * k) >> 14)) out[n++] = a;
        int64_t dx = along(b) - xa, dz = b.z - a.z;
        // k and u count in 1/16384. With k = 16384, a = (0, 0, 100) and b = (200, 0, 100), d is
        // -199 and u is -1638400 / -199 = 8233, so the new x is 8233 * 200 >> 14 = 100, the limit
        // for that z.
        int64_t d = ((dz * k) >> 14) - ((dx * 16383) >> 14);
        if (d == 0) continue;
        int64_t u = (xa * 16383 - a.z * k) / d;
        // A u outside 0 ... 16383 means the plane is met beyond the ends of this edge, so there is
        // no crossing to add.
        if (u < 0 || u >= 16384 || n >= kMaxClipped) continue;
        CameraPoint p;
        p.x = a.x + ((u * (b.x - a.x)) >> 14);
        p.y = a.y + ((u * (b.y - a.y)) >> 14);
        p.z = a.z + ((u * dz) >> 14);
        p.normal = {0, 0, 0};
        if (shaded) {
            p.normal = {a.normal.x + static_cast<int32_t>((u * (b.normal.x - a.normal.x)) >> 14),
                        a.normal.y + static_cast<int32_t>((u * (b.normal.y - a.normal.y)) >> 14),
                        a.normal.z + static_cast<int32_t>((u * (b.normal.z - a.normal.z)) >> 14)};
        }
        out[n++] = p;
    }
    return n;
}

}  // namespace

// Positive when the normal points against the light vector: (0, 0, -128) with (0, 0, 128) gives
// 16384 >> 6 = 256. The result may exceed the shade table's range; FillGouraud clamps it.
int32_t VertexLight(Vec3 n, Vec3 light) {
    int64_t dot = int64_t{n.x} * light.x + int64_t{n.y} * light.y + int64_t{n.z} * light.z;
    return Saturate(-dot >> 6);
}

void FacetSetup(FrameBuffer& fb, const Mat3& m, const FacetGeometry& facet, Vec3 t, Vec3 offset,
                bool offsetScaled, const SetupLighting& lighting, int32_t coordShift) {
    int count = std::clamp(facet.vertexCount, 0, kMaxSetupVertices);
    // Returns before Feed, so the edge table still holds the earlier facet.
    if (count < 1) return;
    const int shift = std::clamp(coordShift, 0, 31);
    bool shaded = lighting.shaded && facet.normals != nullptr;
    Vec3 off = offsetScaled ? ShiftedLeft(offset, shift) : offset;
    CameraPoint points[kMaxClipped];
    for (int i = 0; i < count; ++i) {
        Vec3 p = MatVecWide(m, foundation::Add3(facet.vertices[i], off));
        CameraPoint& q = points[i];
        // With shift 4, p.x 7 and t.x 3, this branch gives 7 + 48 = 55 sixteenths, while the other
        // gives 3 + (7 >> 4) = 3 and drops the fraction.
        if (offsetScaled) {
            q.x = p.x + (int64_t{t.x} << shift);
            q.y = p.y + (int64_t{t.y} << shift);
            q.z = p.z + (int64_t{t.z} << shift);
        } else {
            q.x = int64_t{t.x} + (p.x >> shift);
            q.y = int64_t{t.y} + (p.y >> shift);
            q.z = int64_t{t.z} + (p.z >> shift);
        }
        q.normal = shaded ? ToCamera(foundation::MatVec(m, facet.normals[i])) : CameraNormal{0, 0, 0};
    }
    SetupLighting used = lighting;
    used.shaded = shaded;
    Feed(fb, points, count, facet, used);
}

// On false nothing has reached the edge table, which still holds the earlier facet, so the caller
// must not fill. Facets of fewer than three vertices are refused, outlines included.
bool FacetSetupClipped(FrameBuffer& fb, const Mat3& m, const FacetGeometry& facet, Vec3 t,
                       Vec3 offset, const SetupLighting& lighting, int32_t coordShift) {
    const int shift = std::clamp(coordShift, 0, 31);
    int count = std::clamp(facet.vertexCount, 0, kMaxSetupVertices);
    if (count < 1 || fb.focal == 0) return false;
    bool shaded = lighting.shaded && facet.normals != nullptr;
    Vec3 off = ShiftedLeft(offset, shift);
    CameraPoint a[kMaxClipped], b[kMaxClipped];
    for (int i = 0; i < count; ++i) {
        Vec3 p = MatVecWide(m, foundation::Add3(facet.vertices[i], off));
        a[i].x = p.x + (int64_t{t.x} << shift);
        a[i].y = p.y + (int64_t{t.y} << shift);
        a[i].z = p.z + (int64_t{t.z} << shift);
        a[i].normal = shaded ? ToCamera(foundation::MatVec(m, facet.normals[i])) : CameraNormal{0, 0, 0};
    }
    const int64_t focal = fb.focal;
    // This is 0.75 * width / focal in 1/16384, so points may project up to 0.75 of the width from
    // centreX. Width 640 and focal 320 give 24576, which is 480 pixels; the drawing code cuts the
    // rest at the buffer.
    const int64_t kx = 48 * ((int64_t{fb.width} * 256) / focal);
    const int64_t ky = 48 * ((int64_t{fb.height} * 256) / focal);
    const int needed = 3;  // corners that must survive every plane
    if (count < needed) return false;
    count = ClipPlane(a, count, b, false, 1, kx, shaded);
    if (count < needed) return false;
    // With a positive focal, a vertex passes both this test and the one before only if its z is
    // not negative, so the pair also drops vertices behind the camera.
    count = ClipPlane(b, count, a, false, -1, kx, shaded);
    if (count < needed) return false;
    count = ClipPlane(a, count, b, true, 1, ky, shaded);
    if (count < needed) return false;
    // The passes swap the two arrays, and the fourth leaves its result in `a`, which Feed reads.
    count = ClipPlane(b, count, a, true, -1, ky, shaded);
    if (count < needed) return false;
    SetupLighting used = lighting;
    used.shaded = shaded;
    Feed(fb, a, count, facet, used);
    return true;
}

}  // namespace render
