/*
 * Places and orients the camera of each view once per update. UpdateCameras runs UpdateViewCamera,
 * which picks a routine by cameraMode, then straightens the resulting basis and stores the
 * followed object's slot. The routines read the followed object's position and orientation rows
 * and write cameraPos, forward, up and right in the view. Directions are Fixed15 vectors, and a
 * full turn is 32768 angle units. The cockpit and padlock modes share an orbit direction that is
 * smoothed over time and turned into look angles. The two mount functions only choose points,
 * which a later update turns into a camera.
 */
#include "sim/cameras.h"

#include <algorithm>

#include "render/camera.h"
#include "sim/film.h"

namespace sim {

using foundation::Cross3;
using foundation::MatVec;
using foundation::Normalize15;
using foundation::Vec3;
using foundation::Wrap32;

// Each pair is a camera position and the point it looks at, in the same object axes and units as a
// type's mounts, so Mount treats both alike.
const CameraPoint kBuiltInCameraPoints[6] = {
    {{0, 45, 210}, {0, 15, -10}},     {{-90, 85, -155}, {0, 15, -10}}, {{0, -30, -150}, {0, -10, 105}},
    {{-130, -35, -125}, {0, 10, 40}}, {{0, -30, 150}, {0, -10, 105}},  {{-130, -35, 125}, {0, 10, 40}},
};

namespace {

constexpr Vec3 kLookAhead{0, 0, 32767};

int32_t P15(int64_t a, int64_t b) { return Wrap32((a * b) >> 15); }

Vec3 Row(const SimObject& o, int row) { return {o.orient.m[3 * row], o.orient.m[3 * row + 1], o.orient.m[3 * row + 2]}; }

bool Present(const SimObject* o) { return o && o->state == kSlotLive; }

// Angle of a Fixed15 sine-like value from the arc-cosine table: 8191 at +1, -8191 at -1.
int32_t AngleOf(int32_t s) {
    // The table covers only the non-negative half, so negative values are mirrored. An input of
    // -32768 would give index 8192, which min holds at 8191.
    if (s < 0) return foundation::AcosTable[std::min((-int64_t{s}) >> 2, int64_t{8191})] - 8191;
    return 8191 - foundation::AcosTable[std::min(int64_t{s} >> 2, int64_t{8191})];
}

Vec3 ShiftVec(Vec3 v, int shift) {
    shift = std::clamp(shift, 0, 30);
    return {Wrap32(int64_t{v.x} << shift), Wrap32(int64_t{v.y} << shift), Wrap32(int64_t{v.z} << shift)};
}

void CockpitBasis(View& view, const SimObject& f) {
    view.forward = Row(f, 0);
    view.up = Row(f, 1);
    view.right = Row(f, 2);
    view.angleSum[0] = 0;
}

// The look-about of modes 5 and 6: smoothed orbit, its angles, the basis turned by them.
void LookAlongSmoothedOrbit(const Universe& u, View& view) {
    // The caller must have set the ship's basis already, and must afterwards apply the two look
    // angles with ViewRotate. Pitch is clamped here, before that turn; heading is left free.
    SmoothOrbit(u, view);
    render::ViewDeriveMatrices(view);
    DirectionAngles(view.smoothedOrbit, &view.lookAngles[0], &view.lookAngles[1]);
    ClampLookPitch(view);
}

void Cockpit(Universe& u, View& view, const SimObject& f) {
    Vec3 eye = EyeOffset(f);
    // A view never given a direction looks ahead.
    view.orbit = view.orbit == Vec3{} ? kLookAhead : Normalize15(view.orbit);
    // Without a starting value the smoothing would begin from a zero vector, so the first frame
    // starts at the wanted direction.
    if (view.smoothedOrbit == Vec3{}) view.smoothedOrbit = view.orbit;
    CockpitBasis(view, f);
    LookAlongSmoothedOrbit(u, view);
    render::ViewRotate(view, 0, 0, view.lookAngles[1]);
    render::ViewRotate(view, 0, view.lookAngles[0], 0);
    view.inCockpit = 1;
    view.cameraPos = foundation::Add3(f.pos, eye);
}

void Chase(View& view, const SimObject& f, const SimObject* s) {
    // Pointing the orbit from the ship to the target puts the camera on the far side of the ship,
    // so both lie ahead of it. If the target is not live, the last orbit stays in use.
    if (view.cameraMode == kCameraChaseTarget && Present(s)) view.orbit = Normalize15(foundation::Sub3(s->pos, f.pos));
    Vec3 d = view.orbit;
    // In this mode the orbit is held in the ship's own axes and has to be turned into world axes;
    // the other chase modes use it as a world direction.
    if (view.cameraMode == kCameraChaseShip) d = MatVec(f.orientTransposed, view.orbit);
    // The distance grows with the object's scale: 400 at scaleShift 2 becomes 1600, and an orbit z
    // of 32767 then puts the camera 1599 units back along z.
    int64_t distance = int64_t{view.chaseDistance} << std::clamp(f.scaleShift, 0, 30);
    view.cameraPos = {Wrap32(int64_t{f.pos.x} - ((d.x * distance) >> 15)),
                      Wrap32(int64_t{f.pos.y} - ((d.y * distance) >> 15)),
                      Wrap32(int64_t{f.pos.z} - ((d.z * distance) >> 15))};
    view.forward = Normalize15(foundation::Sub3(f.pos, view.cameraPos));
    Vec3 up = view.cameraMode == kCameraChaseShip ? Row(f, 1) : Vec3{0, 32767, 0};
    view.right = Normalize15(Cross3(up, view.forward));
    view.up = Normalize15(Cross3(view.forward, view.right));
    view.angleSum[0] = 0;
    render::ViewDeriveMatrices(view);
}

bool Padlock(Universe& u, View& view, SimObject& f) {
    // A padlock that is already held follows the ship's current target, including a change to
    // none. A null lookTarget is not filled in here.
    if (view.lookTarget && view.lookTarget != f.target) {
        view.lookTarget = f.target;
        RecordView(u);
    }
    Vec3 eye = EyeOffset(f);
    SimObject* s = view.lookTarget;
    // These death phases end the lock. The orbit goes back to straight ahead, and the caller falls
    // back to the plain cockpit view.
    if (s && (s->deathPhase == 5 || s->deathPhase == 6)) {
        view.orbit = kLookAhead;
        view.lookTarget = s = nullptr;
        RecordView(u);
    }
    if (!s) return false;
    CockpitBasis(view, f);
    view.inCockpit = 1;
    Vec3 n = Normalize15(foundation::Sub3(s->pos, f.pos));
    // Projects the world direction to the target onto the ship's axes. The result is ordered
    // right, up, forward, so z is ahead, as in kLookAhead.
    auto along = [&n](Vec3 axis) { return P15(axis.x, n.x) + P15(axis.y, n.y) + P15(axis.z, n.z); };
    view.orbit = {along(view.right), along(view.up), along(view.forward)};
    LookAlongSmoothedOrbit(u, view);
    // The mask leaves only 0 or 0x8000. From a sum of 0, an n.y of -100 gives 0x8000 and an n.y of
    // 100 gives 0.
    view.angleSum[0] = (view.angleSum[0] + n.y) & 0x8000;
    render::ViewRotate(view, 0, 0, view.lookAngles[1]);
    render::ViewRotate(view, 0, view.lookAngles[0], 0);
    view.cameraPos = foundation::Add3(f.pos, eye);
    return true;
}

bool Missile(View& view, const SimObject& f) {
    const SimObject* m = f.lastMissile;
    if (!Present(m) || ObjectClass(*m) != kClassMissile || m->deathPhase != 0) return false;
    view.forward = Row(*m, 0);
    view.up = Row(*m, 1);
    view.right = Row(*m, 2);
    view.angleSum[0] = 0;
    render::ViewDeriveMatrices(view);
    view.inCockpit = 0;
    // 1024 units are 11.25 degrees. The camera backs away along the missile's forward row tilted
    // by this angle, which lifts it towards the up row, while the view itself stays parallel to
    // the missile.
    int32_t c = foundation::Cos(1024), s = foundation::Sin(1024);
    Vec3 r0 = Row(*m, 0), r1 = Row(*m, 1);
    auto back = [&](int32_t p, int32_t a0, int32_t a1) {
        int64_t dir = int64_t{P15(a0, c)} - P15(a1, s);
        return Wrap32(int64_t{p} - ((dir * view.chaseDistance) >> 15));
    };
    view.cameraPos = {back(m->pos.x, r0.x, r1.x), back(m->pos.y, r0.y, r1.y), back(m->pos.z, r0.z, r1.z)};
    return true;
}

void Mount(View& view, const SimObject& f) {
    Vec3 at = ShiftVec(view.mountCamPos, f.scaleShift);
    // Mount coordinates count in quarter units. Scaling up before dividing keeps the low bits: 45
    // at scaleShift 4 gives 720, then 180. The look vector below skips the division because
    // normalising removes its length.
    at = {at.x >> 2, at.y >> 2, at.z >> 2};
    view.cameraPos = foundation::Add3(f.pos, MatVec(f.orientTransposed, at));
    Vec3 look = ShiftVec(foundation::Sub3(view.mountCamLook, view.mountCamPos), f.scaleShift);
    view.forward = Normalize15(MatVec(f.orientTransposed, look));
    view.right = Normalize15(Cross3(Row(f, 1), view.forward));
    view.up = Normalize15(Cross3(view.forward, view.right));
    view.angleSum[0] = 0;
    render::ViewDeriveMatrices(view);
}

// The object rule of re-orthonormalisation applied to the camera's basis.
void OrthonormaliseBasis(View& view) {
    Vec3 f = Normalize15(view.forward);
    Vec3 u = view.up;
    auto mag = [](int32_t c) { return c < 0 ? -int64_t{c} : int64_t{c}; };
    auto solve = [](int32_t a1, int32_t b1, int32_t a2, int32_t b2, int32_t div) {
        int64_t num = -int64_t{foundation::MulShift15(a1, b1)} - foundation::MulShift15(a2, b2);
        return Wrap32((num * 32768) / div);
    };
    // Solving for the axis where forward is strictly largest keeps the divisor away from zero and
    // the error small. With forward (0, 16384, 28377) and up (0, 32767, 0), up.z becomes about
    // -18918.
    if (mag(f.x) > mag(f.y) && mag(f.x) > mag(f.z))
        u.x = solve(f.y, u.y, f.z, u.z, f.x);
    else if (mag(f.y) > mag(f.z) && mag(f.y) > mag(f.x))
        u.y = solve(f.x, u.x, f.z, u.z, f.y);
    else if (mag(f.z) > mag(f.x) && mag(f.z) > mag(f.y))
        u.z = solve(f.x, u.x, f.y, u.y, f.z);
    u = Normalize15(u);
    view.forward = f;
    view.up = u;
    view.right = Normalize15(Cross3(u, f));
    render::ViewDeriveMatrices(view);
}

}  // namespace

// Tests a box, not a sphere: each axis must differ by less than the range plus a margin for the
// object's class. With range 1000 and the 32 margin, 1031 is inside and 1032 is outside. A null
// object is never near.
bool NearBox(const SimObject* object, Vec3 point, int32_t range) {
    if (!object) return false;
    int64_t limit = int64_t{range} + (ObjectClass(*object) == kClassCapital ? 1024 : 32);
    auto within = [limit](int32_t a, int32_t b) {
        int64_t d = int64_t{a} - b;
        return (d < 0 ? -d : d) < limit;
    };
    return within(point.x, object->pos.x) && within(point.y, object->pos.y) && within(point.z, object->pos.z);
}

void DirectionAngles(Vec3 v, int32_t* pitch, int32_t* heading) {
    Vec3 n = Normalize15(v);
    *pitch = AngleOf(n.y);
    // Heading is the arcsine of x divided by the cosine of pitch; halving the cosine pairs with
    // the factor 16384. Straight up or down the divisor is zero, so the sign of x decides.
    // Rounding can overshoot: a half of 16383 with x at 32767 gives 32769, hence the clamp.
    int32_t half = foundation::Cos(*pitch) >> 1;
    int64_t q = half == 0 ? (n.x < 0 ? -32767 : 32767) : (int64_t{n.x} * 16384) / half;
    *heading = AngleOf(static_cast<int32_t>(std::clamp<int64_t>(q, -32767, 32767)));
    // Arcsine covers only the front half turn, so directions behind are mirrored: straight back
    // goes from about 0 to about 16384. Headings therefore run from -8191 to 24575.
    if (n.z < 0) *heading = 16384 - *heading;
}

void SmoothOrbit(const Universe& u, View& view) {
    Vec3& s = view.smoothedOrbit;
    const Vec3& o = view.orbit;
    // Blending between exactly opposite directions would run through the zero vector, which has no
    // direction. The nudge on y and z makes the sweep go round instead.
    if (s == Vec3{-o.x, -o.y, -o.z}) {
        s.y = Wrap32(int64_t{s.y} + 2000);
        s.z = Wrap32(int64_t{s.z} + 2000);
    }
    auto close = [&u](int32_t sc, int32_t oc) {
        // Closes frameTime/256 of the gap: at frameTime 64, a component at 0 with a goal of 1000
        // moves to 250.
        return Wrap32(sc + (((int64_t{oc} - sc) * u.frameTime) >> 8));
    };
    s = Normalize15({close(s.x, o.x), close(s.y, o.y), close(s.z, o.z)});
}

// Uses the first mount of kind 0, with its x, y and z laid along the right, up and forward rows
// and the sum divided by 8. An object without a type or such a mount has its eye at its centre.
Vec3 EyeOffset(const SimObject& f) {
    if (!f.type) return {};
    for (const MountPoint& m : f.type->mounts) {
        if (m.kind != 0) continue;
        Vec3 r0 = Row(f, 0), r1 = Row(f, 1), r2 = Row(f, 2);
        auto axis = [&](int32_t a2, int32_t a1, int32_t a0) {
            return Wrap32((int64_t{P15(m.pos.x, a2)} + P15(m.pos.y, a1) + P15(m.pos.z, a0)) >> 3);
        };
        return {axis(r2.x, r1.x, r0.x), axis(r2.y, r1.y, r0.y), axis(r2.z, r1.z, r0.z)};
    }
    return {};
}

void ClampLookPitch(View& view) { view.lookAngles[0] = std::clamp(view.lookAngles[0], kLookPitchMin, kLookPitchMax); }

void NextMountCamera(Universe&, View& view) {
    SimObject* f = view.followed;
    if (!f) return;
    int32_t count = f->type ? static_cast<int32_t>(f->type->mounts.size()) : 0;
    for (int32_t i = 0; i < count; ++i) {
        // The cursor moves before the test, so repeated calls step through the cameras, and the
        // last entry tried is the one the search began from. The double modulo brings a negative
        // cursor into range: -3 with 4 mounts gives 2.
        f->mountCursor = ((f->mountCursor + 1) % count + count) % count;
        const MountPoint& m = f->type->mounts[f->mountCursor];
        if (m.kind == 6) {
            view.mountCamPos = m.pos;
            // The entry after a camera mount is its look-at point, wrapping to entry 0 when the
            // camera is last.
            view.mountCamLook = f->type->mounts[(f->mountCursor + 1) % count].pos;
            view.cameraMode = kCameraMount;
            return;
        }
    }
    int32_t point = (f->mountCursor % 6 + 6) % 6;
    view.mountCamPos = kBuiltInCameraPoints[point].pos;
    view.mountCamLook = kBuiltInCameraPoints[point].look;
    view.cameraMode = kCameraMount;
    // The cursor is stored one past the point now shown; MountCameraFromCursor relies on this.
    f->mountCursor = (point + 1) % 6;
}

// Restores the points for the current cursor without advancing it or changing the mode.
void MountCameraFromCursor(View& view) {
    const SimObject* f = view.followed;
    if (!f) return;
    int32_t count = f->type ? static_cast<int32_t>(f->type->mounts.size()) : 0;
    int32_t cursor = f->mountCursor;
    if (cursor >= 0 && cursor < count && f->type->mounts[cursor].kind == 6) {
        view.mountCamPos = f->type->mounts[cursor].pos;
        view.mountCamLook = f->type->mounts[(cursor + 1) % count].pos;
        return;
    }
    // Adding 5 modulo 6 steps back by one to the built-in point last shown: cursor 3 gives point
    // 2, and cursor 0 gives point 5.
    int32_t point = ((cursor + 5) % 6 + 6) % 6;
    view.mountCamPos = kBuiltInCameraPoints[point].pos;
    view.mountCamLook = kBuiltInCameraPoints[point].look;
}

void UpdateViewCamera(Universe& u, View& view) {
    view.inCockpit = 0;
    SimObject* f = view.followed;
    // Modes that need the followed object keep the last camera without one.
    switch (view.cameraMode) {
        case kCameraFlyBy: {
            if (!f) return;
            Vec3 d = foundation::Sub3(f->pos, view.cameraPos);
            // The camera stays where it is and only turns to the object. Starting from a reset
            // basis each time keeps the rotations from adding up.
            render::ViewReset(view);
            DirectionAngles(d, &view.lookAngles[0], &view.lookAngles[1]);
            render::ViewRotate(view, 0, 0, view.lookAngles[1] - 8192);
            render::ViewRotate(view, 0, view.lookAngles[0], 0);
            if (!NearBox(f, view.cameraPos, kFlyByRange)) {
                // The new mode takes effect at the next update; this one keeps the fly-by
                // orientation.
                view.cameraMode = kCameraChaseShip;
                RecordView(u);
            }
            return;
        }
        case kCameraChaseWorld:
        case kCameraChaseShip:
        case kCameraChaseTarget:
            if (f) Chase(view, *f, view.lookTarget);
            return;
        case kCameraCockpit:
            if (f) Cockpit(u, view, *f);
            return;
        case kCameraPadlock:
            if (!f) return;
            if (!Padlock(u, view, *f)) {
                // The mode stays padlock, so the lock resumes once a look target is set again. The
                // missile mode below instead switches over to cockpit.
                view.orbit = kLookAhead;
                Cockpit(u, view, *f);
            }
            return;
        case kCameraMissile:
            if (f && Missile(view, *f)) return;
            view.cameraMode = kCameraCockpit;
            if (f) Cockpit(u, view, *f);
            return;
        case kCameraMount:
            if (f) Mount(view, *f);
            return;
        default: return;
    }
}

void UpdateCameras(Universe& u) {
    for (int i = 0; i < u.viewCount && i < kMaxViews; ++i) {
        View& view = u.views[i];
        UpdateViewCamera(u, view);
        // This also runs when the update returned early, so a view that kept its last camera still
        // gets a straightened basis and fresh matrices.
        OrthonormaliseBasis(view);
        view.followedSlot = ObjectIndex(u, view.followed);
    }
}

}  // namespace sim
