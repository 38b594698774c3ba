#include "sim/motion.h"

#include <algorithm>
#include <cmath>

#include "assets/object_params.h"
#include "platform/random.h"
#include "sim/damage.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

namespace body = assets::body;
namespace capital = assets::capital;
namespace fighter = assets::fighter;
namespace missile = assets::missile;
namespace other = assets::other;

using foundation::Cos;
using foundation::Sin;
using foundation::Vec3;
using foundation::Wrap32;

namespace {

Vec3 Row(const foundation::Mat3& m, int r) { return {m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]}; }
void SetRow(foundation::Mat3* m, int r, Vec3 v) {
    m->m[3 * r] = v.x;
    m->m[3 * r + 1] = v.y;
    m->m[3 * r + 2] = v.z;
}

// (a * b) >> s on 32-bit values, wrapped as the handheld's multiply would.
int32_t MulShr(int32_t a, int32_t b, int s) { return Wrap32(int64_t{a} * b) >> s; }

// c*a + s*b with each product shifted right by 15 on its own; `minus` subtracts the second.
[[gnu::always_inline]] inline Vec3 Blend(int32_t c, Vec3 a, int32_t s, Vec3 b, bool minus) {
    auto one = [&](int32_t x, int32_t y) {
        int32_t p = Wrap32((int64_t{c} * x) >> 15);
        int32_t q = Wrap32((int64_t{s} * y) >> 15);
        return Wrap32(minus ? int64_t{p} - q : int64_t{p} + q);
    };
    return {one(a.x, b.x), one(a.y, b.y), one(a.z, b.z)};
}

// A turn rate scaled by the frame time: ((input x dt) >> 3) x rate >> 8.
int32_t TurnAmount(int32_t input, int32_t dt, int32_t rate) {
    return MulShr(MulShr(input, dt, 3), rate, 8);
}

int32_t Abs32(int32_t v) { return v < 0 ? Wrap32(-int64_t{v}) : v; }

// A group ship's reference to "any ship of its group".
uint32_t AnyShipOf(uint32_t groupRef) { return (groupRef & 0xFFFFu) | 0xFFFF0000u; }

}  // namespace

// --- Orientation ---------------------------------------------------------------------------

namespace {

struct Rows {
    Vec3 r0, r1, r2;
};

Rows RowsOf(const SimObject& o) { return {Row(o.orient, 0), Row(o.orient, 1), Row(o.orient, 2)}; }

// The orientation and, from the same rows, the two matrices derived from it (RebuildDerived):
// building them from the rows in hand spares reading back what was just stored.
[[gnu::always_inline]] inline void SetOrientation(SimObject* o, const Rows& r) {
    SetRow(&o->orient, 0, r.r0);
    SetRow(&o->orient, 1, r.r1);
    SetRow(&o->orient, 2, r.r2);
    SetRow(&o->orientReversed, 0, r.r2);
    SetRow(&o->orientReversed, 1, r.r1);
    SetRow(&o->orientReversed, 2, r.r0);
    SetRow(&o->orientTransposed, 0, {r.r2.x, r.r1.x, r.r0.x});
    SetRow(&o->orientTransposed, 1, {r.r2.y, r.r1.y, r.r0.y});
    SetRow(&o->orientTransposed, 2, {r.r2.z, r.r1.z, r.r0.z});
}

// RotateObject on rows held apart: a run of turns sets the orientation once at its end.
[[gnu::always_inline]] inline void Turn(SimObject* o, Rows* rows, int32_t roll, int32_t pitch, int32_t yaw) {
    o->turnAngles[0] = Wrap32(int64_t{o->turnAngles[0]} + roll);
    o->turnAngles[1] = Wrap32(int64_t{o->turnAngles[1]} + pitch);
    o->turnAngles[2] = Wrap32(int64_t{o->turnAngles[2]} + yaw);
    Vec3 r0 = rows->r0, r1 = rows->r1, r2 = rows->r2;
    if (pitch != 0) {
        int32_t c = Cos(pitch), s = Sin(pitch);
        Vec3 n0 = Blend(c, r0, s, r1, false);
        r1 = Blend(c, r1, s, r0, true);
        r0 = n0;
    }
    if (yaw != 0) {
        int32_t c = Cos(yaw), s = Sin(yaw);
        Vec3 n0 = Blend(c, r0, s, r2, false);
        r2 = Blend(c, r2, s, r0, true);
        r0 = n0;
    }
    if (roll != 0) {
        int32_t c = Cos(roll), s = Sin(roll);
        Vec3 n1 = Blend(c, r1, s, r2, false);
        r2 = Blend(c, r2, s, r1, true);
        r1 = n1;
    }
    *rows = {r0, r1, r2};
}

}  // namespace

void RotateObject(SimObject* o, int32_t roll, int32_t pitch, int32_t yaw) {
    Rows rows = RowsOf(*o);
    Turn(o, &rows, roll, pitch, yaw);
    SetOrientation(o, rows);
}

void Orthonormalize(SimObject* o) {
    using foundation::MulShift15;
    Vec3 f = foundation::Normalize15(Row(o->orient, 0));
    Vec3 u = Row(o->orient, 1);
    int32_t ax = Abs32(f.x), ay = Abs32(f.y), az = Abs32(f.z);
    // u's largest-axis component is solved so that f . u = 0; the divisor is then non-zero.
    auto solve = [](int32_t p, int32_t q, int32_t divisor) {
        int32_t n = Wrap32(-int64_t{p} - q);
        return Wrap32(int64_t{n} << 15) / divisor;
    };
    if (ax > ay && ax > az)
        u.x = solve(MulShift15(f.y, u.y), MulShift15(f.z, u.z), f.x);
    else if (ay > az && ay > ax)
        u.y = solve(MulShift15(f.x, u.x), MulShift15(f.z, u.z), f.y);
    else if (az > ax && az > ay)
        u.z = solve(MulShift15(f.x, u.x), MulShift15(f.y, u.y), f.z);
    u = foundation::Normalize15(u);
    Vec3 r = foundation::Normalize15(foundation::Cross3(u, f));
    SetOrientation(o, {f, u, r});
}

void MoveForward(Universe* u, SimObject* o, int32_t speed) {
    o->heading = Row(o->orient, 0);
    int32_t dt = u->frameTime;
    auto step = [&](int32_t h) { return MulShr(MulShr(MulShr(u->motionScale, h, 8), dt, 15), speed, 10); };
    o->pos = foundation::Add3(o->pos, {step(o->heading.x), step(o->heading.y), step(o->heading.z)});
}

void TurnToward(Universe* u, SimObject* o, Vec3 point, int32_t agility) {
    Vec3 d = foundation::Normalize15(foundation::Sub3(point, o->pos));
    int32_t amount = MulShr(MulShr(u->frameTime, 3000, 11), agility, 8);
    // (row0 x d) . row2 is minus the component of d along row 1 in these left-handed
    // frames, so the nose is pitched against its sign to turn toward the point.
    int32_t e1 = foundation::Dot3(foundation::Cross3(Row(o->orient, 0), d), Row(o->orient, 2));
    if (Abs32(e1) > 2000) RotateObject(o, 0, e1 > 0 ? Wrap32(-int64_t{amount}) : amount, 0);
    int32_t e2 = foundation::Dot3(foundation::Cross3(Row(o->orient, 0), d), Row(o->orient, 1));
    if (Abs32(e2) > 2000) RotateObject(o, 0, 0, e2 > 0 ? amount : Wrap32(-int64_t{amount}));
}

// --- Class steps ---------------------------------------------------------------------------

bool FighterMotion(Universe* u, SimObject* o) {
    int32_t dt = u->frameTime;
    o->heading = Row(o->orient, 0);
    MoveForward(u, o, o->params[fighter::kSpeedNow]);
    if (o->deathPhase >= 2) return false;
    if (o->deathPhase == 1) {
        o->rollInput = o->pitchInput = o->yawInput = 0;
        RotateObject(o, Wrap32(int64_t{dt} * 8), 0, 0);
    }
    Rows rows = RowsOf(*o);
    Turn(o, &rows, TurnAmount(o->rollInput, dt, o->params[fighter::kRoll]), 0, 0);
    Turn(o, &rows, 0, TurnAmount(o->pitchInput, dt, o->params[fighter::kPitch]), 0);
    Turn(o, &rows, 0, 0, TurnAmount(o->yawInput, dt, o->params[fighter::kYaw]));
    SetOrientation(o, rows);
    return true;
}

void FighterSpeed(Universe* u, SimObject* o) {
    int32_t dt = u->frameTime;
    int32_t wanted = MulShr(o->throttle, o->params[fighter::kMaxSpeed], 8);
    int64_t d = int64_t{wanted} - o->params[fighter::kSpeedNow];
    int64_t brake = -int64_t{MulShr(dt, 60, 8)}, accelerate = MulShr(dt, 20, 8);
    d = std::clamp(d, std::min(brake, accelerate), std::max(brake, accelerate));
    o->params[fighter::kSpeedNow] = Wrap32(o->params[fighter::kSpeedNow] + d);
}

void CapitalMotion(Universe* u, SimObject* o) {
    int32_t dt = u->frameTime;
    o->heading = Row(o->orient, 0);  // the step moves along the heading it starts with
    int32_t spin = MulShr(dt, 1024, 8);
    switch (o->params[capital::kMotion]) {
        case 1: RotateObject(o, 0, 0, spin); return;
        case 2: RotateObject(o, spin, 0, 0); return;
        case 3: RotateObject(o, 0, spin, 0); return;
        default: break;
    }
    int32_t mode = o->throttle;
    if (mode == 0) return;
    if (mode == 1) {
        o->savedPos = {o->rollInput, o->pitchInput, o->yawInput};
    } else if (mode == 5) {
        if (o->target) {
            int n = std::clamp(o->params[capital::kLasers], 0, 10);
            for (int i = 0; i < n; ++i) o->turretTarget[i] = o->target->groupRef;
        }
    } else if (mode == 6) {
        StartJumpOut(o);
    }
    int64_t limit = MulShr(dt, 15, 8);
    int64_t d = int64_t{o->params[capital::kSpeed]} - o->params[capital::kSpeedNow];
    d = std::clamp(d, std::min(-limit, limit), std::max(-limit, limit));
    o->params[capital::kSpeedNow] = Wrap32(o->params[capital::kSpeedNow] + d);
    if (Near(o, o->savedPos, 128)) return;
    TurnToward(u, o, o->savedPos, o->params[capital::kAgility]);
    int32_t speed = o->params[capital::kSpeedNow];
    auto step = [&](int32_t h) { return MulShr(MulShr(h, dt, 15), speed, 10); };
    o->pos = foundation::Add3(o->pos, {step(o->heading.x), step(o->heading.y), step(o->heading.z)});
}

void PlanetStep(Universe*, SimObject* o) { RotateObject(o, 0, 0, o->params[body::kSpin]); }

void MissileMotion(Universe* u, SimObject* o) {
    if (o->deathPhase != 0) return;
    int32_t dt = u->frameTime;
    MoveForward(u, o, o->params[missile::kSpeed]);
    Rows rows = RowsOf(*o);
    Turn(o, &rows, TurnAmount(o->rollInput, dt, o->params[missile::kRoll]), 0, 0);
    Turn(o, &rows, 0, TurnAmount(o->pitchInput, dt, o->params[missile::kPitch]), 0);
    SetOrientation(o, rows);
    o->lifeLeft = Wrap32(int64_t{o->lifeLeft} - dt);
    if (o->lifeLeft < 1 && o->command < kCommandDestroyed) o->command = kCommandDestroyed;
}

void OtherObjectStep(Universe* u, SimObject* o) {
    if (o->params[other::kKind] == 1) {
        ObserverStep(u, o);
        // In the world step only: a strike while paused would be missing from the film.
        if (o->command == kCommandStrikeTarget && o->target && o->target->state == kSlotLive &&
            o->target->command < kCommandDestroyed)
            o->target->command = kCommandDestroyed;
        return;
    }
    int32_t dt = u->frameTime;
    for (int i = other::kSpinRoll; i <= other::kSpinYaw; ++i)
        if (o->params[i] == 32767) o->params[i] = ((platform::Rand() - 16383) * 1024) / 32767;
    MoveForward(u, o, o->params[other::kSpeed]);
    RotateObject(o, o->params[other::kSpinRoll], o->params[other::kSpinPitch], o->params[other::kSpinYaw]);
    if (o->params[other::kLifetime] != -1) {
        o->params[other::kLifetime] = Wrap32(int64_t{o->params[other::kLifetime]} - dt);
        if (o->params[other::kLifetime] < 0) {
            // Nothing may keep aiming at a slot that is about to be reused.
            TargetDestroyed(u, o);
            RemoveObject(u, o);
            return;
        }
    }
    if (o->params[other::kLasers] != 0) TurretStep(u, o);
    int64_t range = o->params[other::kWrapRange];
    if (range != 0) {
        Vec3 camera = u->views[0].cameraPos;
        auto wrap = [range](int32_t& c, int32_t cam) {
            int64_t off = int64_t{c} - cam;
            if (off > range) c = Wrap32(c - 2 * range);
            else if (off < -range) c = Wrap32(c + 2 * range);
        };
        wrap(o->pos.x, camera.x);
        wrap(o->pos.y, camera.y);
        wrap(o->pos.z, camera.z);
    }
}

void ObserverStep(Universe* u, SimObject* o) {
    auto scaled = [](int32_t input) { return static_cast<int32_t>(int64_t{input} * 20000 / 127); };
    int32_t speed = 0;
    if (o->fireLaser) {
        RotateObject(o, scaled(o->yawInput), 0, scaled(o->rollInput));
        // A throttle of 0 (only from a damaged film) would divide by zero: no travel then.
        if (o->throttle != 0) speed = static_cast<int32_t>(int64_t{scaled(-o->pitchInput)} / o->throttle);
    } else {
        RotateObject(o, scaled(o->yawInput), scaled(o->pitchInput), scaled(o->rollInput));
    }
    // Keys 1 ... 5: a smaller throttle travels faster. Read live only: a film carries the throttle.
    if (o->controller == kControlKeyboard || o->controller == kControlStylus || o->controller == kControlPlayer) {
        static constexpr int32_t kThrottles[5] = {128, 64, 32, 16, 8};
        for (int k = 0; k < 5; ++k)
            if (KeyHeld(*u, KeyDigit(1 + k))) o->throttle = kThrottles[k];
    }
    if (speed != 0) MoveForward(u, o, speed);
}

void BoltMotion(Universe* u, SimObject* o) {
    if (o->command == 9) {
        o->command = 0;
        return;
    }
    if (o->deathPhase != 0) return;
    if (o->lifeLeft < 1) {
        RemoveObject(u, o);
        return;
    }
    int32_t step = Wrap32((int64_t{u->frameTime} * 2 * u->motionScale) >> 8);
    o->pos = foundation::Add3(o->pos, {MulShr(step, o->orient.m[0], 15), MulShr(step, o->orient.m[1], 15),
                                       MulShr(step, o->orient.m[2], 15)});
    o->lifeLeft = Wrap32(int64_t{o->lifeLeft} - u->frameTime);
}

void ReorthonormaliseStep(Universe*, SimObject* o) { Orthonormalize(o); }

// --- Hyperspace ----------------------------------------------------------------------------

void StartJumpOut(SimObject* o) {
    Vec3 ahead = {Wrap32(int64_t{o->orient.m[0]} * 5), Wrap32(int64_t{o->orient.m[1]} * 5),
                  Wrap32(int64_t{o->orient.m[2]} * 5)};
    o->jumpFrom = o->pos;
    o->jumpTo = foundation::Add3(o->pos, ahead);
    o->jumpState = -1;
    o->jumpProgress = 0.0f;
}

void StartJumpIn(SimObject* o) {
    Vec3 ahead = {Wrap32(int64_t{o->orient.m[0]} * 5), Wrap32(int64_t{o->orient.m[1]} * 5),
                  Wrap32(int64_t{o->orient.m[2]} * 5)};
    o->jumpFrom = o->pos;
    o->jumpTo = foundation::Sub3(o->pos, ahead);
    o->jumpState = 1;
    o->jumpProgress = kJumpLength;
    o->pos = o->jumpTo;
}

void AdvanceJump(Universe* u, SimObject* o) {
    float t = o->jumpProgress / kJumpLength;
    float t2 = t * t;
    auto along = [t2](int32_t from, int32_t to) {
        float p = static_cast<float>(from) + static_cast<float>(Wrap32(int64_t{to} - from)) * t2;
        // The largest float below 2^31 keeps the conversion defined far out.
        return static_cast<int32_t>(std::clamp(p, -2147483648.0f, 2147483520.0f));
    };
    o->pos = {along(o->jumpFrom.x, o->jumpTo.x), along(o->jumpFrom.y, o->jumpTo.y),
              along(o->jumpFrom.z, o->jumpTo.z)};
    float advance = static_cast<float>(u->frameTime / 8);
    if (o->jumpState < 0) {
        o->jumpProgress += advance;
        if (o->jumpProgress > kJumpLength) {
            uint32_t ref = o->groupRef;
            o->jumpState = 0;
            TargetDestroyed(u, o);
            RemoveObject(u, o);
            RecordOutcome(*u, ref, kShipLeft, -1);
            RaiseEvent(*u, 2, AnyShipOf(ref));
        }
    } else if (o->jumpState > 0) {
        o->jumpProgress -= advance;
        if (o->jumpProgress < 0.0f) {
            o->jumpProgress = 0.0f;
            o->pos = o->jumpFrom;
            o->jumpState = 0;
            RaiseEvent(*u, 9, AnyShipOf(o->groupRef));
        }
    }
}

// --- Inside test ---------------------------------------------------------------------------

Vec3 LocalPoint(const SimObject& o, Vec3 q) {
    Vec3 d = foundation::Sub3(q, o.pos);
    int s = o.scaleShift & 31;
    Vec3 scaled = {Wrap32(int64_t{d.x} * 8) >> s, Wrap32(int64_t{d.y} * 8) >> s, Wrap32(int64_t{d.z} * 8) >> s};
    return foundation::MatVec(o.orientReversed, scaled);
}

int32_t PointInside(const SimObject& o, Vec3 p, int32_t radius) {
    int32_t volumes = ShapeVolumeCount(o.model);
    auto withinBox = [&](int32_t shift) {
        auto in = [&](int32_t c) {
            int64_t v = int64_t{Wrap32(int64_t{c} << shift)};
            return v > -int64_t{radius} && v < radius;
        };
        return in(p.x) && in(p.y) && in(p.z);
    };
    if (volumes > 0) {
        for (int32_t i = 0; i < volumes; ++i) {
            int32_t v[6];
            if (!ShapeVolume(o.model, i, v)) continue;
            if (v[1] == -1000) {
                int32_t r = v[0];
                if (r == 0) continue;
                int32_t sum = Wrap32(int64_t{Wrap32(int64_t{p.x} * p.x)} + Wrap32(int64_t{p.y} * p.y) +
                                     Wrap32(int64_t{p.z} * p.z));
                int32_t r4 = r >> 4;
                if ((sum >> 8) < Wrap32(int64_t{r4} * r4)) return 1;
            } else if (p.x > v[0] && p.x < v[1] && p.y > v[2] && p.y < v[3] && p.z > v[4] && p.z < v[5]) {
                return 1;
            }
        }
        return 0;
    }
    if (o.model && o.scaleShift >= 1) {
        if (withinBox(o.scaleShift & 31)) return 1;
        auto small = [](int32_t c) { return c >= -127 && c <= 127; };
        if (small(p.x) && small(p.y) && small(p.z)) return PointInsideMesh(o.model, p.x, p.y, p.z, 1);
        return 0;
    }
    return withinBox(0) ? 1 : 0;
}

int32_t PointInsideMesh(const assets::Model3D* model, int32_t x, int32_t y, int32_t z, int32_t oddRule,
                        MeshCrossings* counts) {
    int32_t n = ShapeFacetCount(model);
    std::vector<ShapeFacet> facets;
    facets.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        ShapeFacet f;
        if (ShapeFacetAt(model, i, &f)) facets.push_back(f);
    }
    return PointInsideFacets(facets.data(), static_cast<int32_t>(facets.size()), ShapeAppliedShift(model), x, y,
                             z, oddRule, counts);
}

namespace {

// A normal for a facet that stores none: scaled to 127 and truncated, not kept.
Vec3 ComputedNormal(const ShapeFacet& f) {
    if (f.vertexCount < 3) return {};
    const Vec3 &v0 = f.vertices[0], &v1 = f.vertices[1], &v2 = f.vertices[2];
    double a[3] = {double(v0.x) - v1.x, double(v0.y) - v1.y, double(v0.z) - v1.z};
    double b[3] = {double(v2.x) - v1.x, double(v2.y) - v1.y, double(v2.z) - v1.z};
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (length == 0.0) return {};
    auto component = [length](double v) { return static_cast<int32_t>(std::clamp(v * 127.0 / length, -127.0, 127.0)); };
    return {component(c[0]), component(c[1]), component(c[2])};
}

}  // namespace

int32_t PointInsideFacets(const ShapeFacet* facets, int32_t count, int32_t appliedShift, int32_t x, int32_t y,
                          int32_t z, int32_t oddRule, MeshCrossings* counts) {
    int s = appliedShift & 31;
    auto grow = [s](int32_t v) { return Wrap32(int64_t{v} << s); };
    if (s != 0) x = grow(x), y = grow(y), z = grow(z);
    MeshCrossings result;
    for (int32_t i = 0; i < count; ++i) {
        const ShapeFacet& f = facets[i];
        if ((f.kind != 0 && f.kind != 1) || f.vertexCount < 1 || !f.vertices) continue;
        Vec3 normal = f.normal == Vec3{} ? ComputedNormal(f) : f.normal;
        Vec3 c0 = f.centre;
        if (s != 0) {
            normal = {grow(normal.x), grow(normal.y), grow(normal.z)};
            c0 = {grow(c0.x), grow(c0.y), grow(c0.z)};
        }
        if (normal.z == 0) continue;
        int32_t above = 0, below = 0;
        for (int32_t e = 0; e < f.vertexCount; ++e) {
            const Vec3& a = f.vertices[e];
            const Vec3& b = f.vertices[(e + 1) % f.vertexCount];
            if (!((a.x < x && x <= b.x) || (b.x < x && x <= a.x))) continue;
            int64_t edgeY = a.y + (int64_t{b.y} - a.y) * (int64_t{x} - a.x) / (int64_t{b.x} - a.x);
            if (Wrap32(edgeY) > y) ++above; else ++below;
        }
        if (above == 0 || below == 0) continue;
        int64_t planeZ = c0.z - (int64_t{normal.x} * (int64_t{x} - c0.x) + int64_t{normal.y} * (int64_t{y} - c0.y)) /
                                    normal.z;
        if (Wrap32(planeZ) > z) ++result.inFront; else ++result.behind;
    }
    if (counts) *counts = result;
    bool inside = oddRule ? (result.inFront % 2 == 1 && result.behind % 2 == 1)
                          : (result.inFront != 0 && result.behind != 0);
    return inside ? 1 : 0;
}

// --- Box test ------------------------------------------------------------------------------

bool Near(const SimObject* o, Vec3 point, int32_t range) {
    if (!o) return false;
    int64_t limit = int64_t{range} + (ObjectClass(*o) == kClassCapital ? 1024 : 32);
    auto in = [limit](int32_t a, int32_t b) {
        int64_t d = int64_t{a} - b;
        return d < limit && d > -limit;
    };
    return in(point.x, o->pos.x) && in(point.y, o->pos.y) && in(point.z, o->pos.z);
}

}  // namespace sim
