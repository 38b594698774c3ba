/*
 * Turns a camera's fixed-point basis, keeps its matrices in step and uses both to bring objects
 * into camera space. ViewInit sets up a View; ViewRotate then turns the basis vectors and rebuilds
 * the matrices from them. PlaceObject reads the basis vectors and the eye position directly, while
 * ObjectToCamera reads the derived worldToCamera, so code that edits the basis itself must call
 * ViewDeriveMatrices before the two agree again.
 */
#include "render/camera.h"

#include <algorithm>

#include "foundation/engine.h"

namespace render {

using foundation::Vec3;


namespace {

// The 64-bit product cannot overflow, and the shift rounds down: 32767 * 32767 gives 32766.
int32_t P15(int32_t a, int32_t b) { return foundation::Wrap32((int64_t{a} * b) >> 15); }

// a * u + b * v, each product shifted separately.
Vec3 Combine(int32_t a, Vec3 u, int32_t b, Vec3 v) {
    return {P15(a, u.x) + P15(b, v.x), P15(a, u.y) + P15(b, v.y), P15(a, u.z) + P15(b, v.z)};
}

// A 64-bit vector brought into 32 bits by halving all components together, so that a
// position beyond the 32-bit range keeps its direction instead of wrapping.
Vec3 Narrow(int64_t x, int64_t y, int64_t z) {
    const int64_t limit = int64_t{1} << 30;
    // Components of 2^32 and 2^31 take two halvings, to 2^30 and 2^29. The count is not returned,
    // so past the limit only the direction is kept, not the length.
    while (x > limit || x < -limit || y > limit || y < -limit || z > limit || z < -limit) {
        x >>= 1;
        y >>= 1;
        z >>= 1;
    }
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
}

// v * 2^s, saturating far beyond anything a 32-bit position difference can reach.
int64_t ShiftLeft(int64_t v, int s) {
    const int64_t most = int64_t{1} << 62;
    if (v == 0) return 0;
    int64_t magnitude = v < 0 ? -v : v;
    // Needs s >= 0. Shifting the limit down, rather than v up, keeps the test itself from
    // overflowing.
    if (s >= 62 || magnitude > (most >> s)) return v < 0 ? -most : most;
    return v * (int64_t{1} << s);
}

}  // namespace

int32_t FocalFor(int32_t width, int32_t zoom) {
    // Width 240 at zoom 320: 24576 >> 7 is 192, then 192 * 320 >> 8 gives 240.
    int64_t base = static_cast<int64_t>(width * 256 * 0.4) >> 7;
    return foundation::Wrap32((base * zoom) >> 8);
}

void SetProjection(FrameBuffer& fb, int32_t zoom) {
    fb.focal = FocalFor(fb.width, zoom);
    // The ratios carry 8 fraction bits: focal 240 over 320 pixels gives 192. An empty dimension
    // gives 0 instead of a division by zero.
    fb.focalRatioX = fb.width > 0 ? foundation::Wrap32((int64_t{fb.focal} << 8) / fb.width) : 0;
    fb.focalRatioY = fb.height > 0 ? foundation::Wrap32((int64_t{fb.focal} << 8) / fb.height) : 0;
}

void ViewDeriveMatrices(View& view) {
    const Vec3 rows[3] = {view.right, view.up, view.forward};
    for (int i = 0; i < 3; ++i) {
        view.worldToCamera.m[3 * i] = rows[i].x;
        view.worldToCamera.m[3 * i + 1] = rows[i].y;
        view.worldToCamera.m[3 * i + 2] = rows[i].z;
    }
    view.cameraToWorld = foundation::MatTranspose(view.worldToCamera);
}

namespace {
// Leaves the matrices stale; both callers derive them afterwards.
void InitialBasis(View& view) {
    view.forward = {32767, 0, 0};
    view.up = {0, 32767, 0};
    view.right = {0, 0, -32767};
    for (auto& a : view.angleSum) a = 0;
}
}  // namespace

void ViewInit(View& view) {
    InitialBasis(view);
    view.zoom = 320;
    view.cameraPos = {};
    ViewDeriveMatrices(view);
}

void ViewReset(View& view) {
    InitialBasis(view);
    // Zero angles skip every turn, so this only derives the matrices; zoom and eye position stay
    // as they were.
    ViewRotate(view, 0, 0, 0);
}

void ViewRotate(View& view, foundation::Angle a, foundation::Angle b, foundation::Angle c) {
    view.angleSum[0] += a;
    view.angleSum[1] += b;
    view.angleSum[2] += c;
    // The turns run b, c, a, each starting from the axes the previous one left, so the order
    // affects the result. A zero angle leaves its axes untouched by rounding.
    if (b != 0) {
        int32_t cb = foundation::Cos(b), sb = foundation::Sin(b);
        // Copies, because both new axes need the old pair.
        Vec3 f = view.forward, u = view.up;
        view.forward = Combine(cb, f, sb, u);
        view.up = Combine(cb, u, -sb, f);
    }
    if (c != 0) {
        int32_t cc = foundation::Cos(c), sc = foundation::Sin(c);
        Vec3 f = view.forward, r = view.right;
        view.forward = Combine(cc, f, sc, r);
        view.right = Combine(cc, r, -sc, f);
    }
    if (a != 0) {
        int32_t ca = foundation::Cos(a), sa = foundation::Sin(a);
        Vec3 u = view.up, r = view.right;
        view.up = Combine(ca, u, sa, r);
        view.right = Combine(ca, r, -sa, u);
    }
    ViewDeriveMatrices(view);
}

Placement PlaceObject(const View& view, const PlacedObject& object) {
    Placement p;
    // 1. The offset from the eye, eight times over (craft by the zoom shift instead).
    int shift = 3;
    if (object.typeClass == 1 || object.typeClass == 4) {
        shift = std::clamp(foundation::gEngine.zoomShift, 0, 16);
    }
    int64_t d[3] = {
        (int64_t{object.position.x} - view.cameraPos.x) * (int64_t{1} << shift),
        (int64_t{object.position.y} - view.cameraPos.y) * (int64_t{1} << shift),
        (int64_t{object.position.z} - view.cameraPos.z) * (int64_t{1} << shift),
    };
    // 2. Halve together into the unit range, counting the halvings.
    int s = 0;
    auto outside = [](int64_t v) { return v > 32768 || v < -32768; };
    // An offset of 100000 times 8 is 800000, which five halvings bring to 25000, so s = 5.
    while (outside(d[0]) || outside(d[1]) || outside(d[2])) {
        d[0] >>= 1;
        d[1] >>= 1;
        d[2] >>= 1;
        ++s;
    }
    Vec3 dv{static_cast<int32_t>(d[0]), static_cast<int32_t>(d[1]), static_cast<int32_t>(d[2])};
    // 3. Into camera axes, every product shifted before summing.
    auto along = [&](Vec3 axis) {
        return int64_t{P15(axis.x, dv.x)} + P15(axis.y, dv.y) + P15(axis.z, dv.z);
    };
    int64_t c[3] = {along(view.right), along(view.up), along(view.forward)};
    // 4. The full-scale position for the HUD.
    p.fullScale = Narrow(ShiftLeft(c[0], s), ShiftLeft(c[1], s), ShiftLeft(c[2], s));
    // 5. The scale of the model's vertices.
    int k = s - std::clamp(object.scaleExponent, -64, 64);
    // Continuing that example straight ahead in the initial basis, c[2] is 24999; scaleExponent 2
    // gives k = 3 and a depth of 199992, with coordShift left at 4.
    if (k >= 1) {
        p.t = Narrow(ShiftLeft(c[0], k), ShiftLeft(c[1], k), ShiftLeft(c[2], k));
        return p;
    }
    // Exponent 7 gives k = -2: coordShift drops to 2 and the position stays 24999.
    p.coordShift = 4 + k;
    if (p.coordShift < 0) {
        p.coordShift = 0;
        // coordShift stops at 0, so the position takes the remaining shift: exponent 10 gives k =
        // -5, down = 1 and a depth of 12499.
        int down = std::min(-k - 4, 62);
        p.t = Narrow(c[0] >> down, c[1] >> down, c[2] >> down);
        return p;
    }
    p.t = Narrow(c[0], c[1], c[2]);
    return p;
}

foundation::Mat3 ObjectToCamera(const View& view, const foundation::Mat3& objectRows) {
    return foundation::MatMulBt(objectRows, view.worldToCamera);
}

}  // namespace render
