#include "sim/damage.h"

#include <algorithm>
#include <string>

#include "foundation/engine.h"
#include "foundation/language.h"
#include "platform/random.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/seams.h"
#include "sim/shape.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr int32_t kHitPriority = 120;
constexpr int32_t kExplosionPriority = 160;

uint32_t AnyShipOf(uint32_t groupRef) { return (groupRef & 0xFFFFu) | 0xFFFF0000u; }

Group* GroupOf(Universe* u, uint32_t ref) {
    if (!u->scenery) return nullptr;
    uint32_t g = ref & 0xFFFFu;
    if (g >= static_cast<uint32_t>(std::min(u->scenery->groupCount, kMaxGroups))) return nullptr;
    return &u->scenery->groups[g];
}

// The object holds its place in the group its reference names (missiles and pods do not).
bool IsGroupShip(Universe* u, const SimObject* o) {
    Group* g = GroupOf(u, o->groupRef);
    uint32_t s = o->groupRef >> 16;
    return g && s < static_cast<uint32_t>(kMaxShipsPerGroup) && g->ships[s] == o;
}

int32_t SideOf(Universe* u, const SimObject& o) {
    Group* g = GroupOf(u, o.groupRef);
    return g ? g->side : 0;
}

bool Alive(const SimObject* o) { return o && o->state != kSlotFree; }

// Both take 20 << the other's scale shift.
void Ram(Universe* u, SimObject* a, SimObject* b) {
    a->lastAttacker = static_cast<int32_t>(b->groupRef);
    b->lastAttacker = static_cast<int32_t>(a->groupRef);
    Damage(u, a, Wrap32(int64_t{20} << (b->scaleShift & 31)), 255);
    Damage(u, b, Wrap32(int64_t{20} << (a->scaleShift & 31)), 255);
}

// Shields take the hit first; what they cannot hold is the overflow (shields may go negative).
int32_t Absorb(int32_t* shields, int32_t amount) {
    if (*shields > 0) {
        int32_t old = *shields;
        *shields = Wrap32(int64_t{old} - amount);
        return Wrap32(int64_t{amount} - old);
    }
    return amount;
}

void ShipLostAnnouncement(Universe* u, SimObject* o) {
    SimObject* f = FollowedObject(u);
    if (!f) return;
    int lang = foundation::LanguageIndex();
    if ((f->groupRef & 0xFFFFu) == (o->groupRef & 0xFFFFu)) {
        int32_t ship = static_cast<int32_t>(o->groupRef >> 16);
        PlayGroupSound(u, 17 + ship, -1);
        std::string text = gServiceSeams.localText(995);
        size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(ship + 1));
        QueueMessage(u, 0, text, static_cast<int32_t>(o->groupRef));
    } else if (SideOf(u, *o) != SideOf(u, *f)) {
        PlayGroupSound(u, 25, -1);
        QueueMessage(u, 1000 + lang, "", -1);
    } else {
        PlayGroupSound(u, 27, -1);
        QueueMessage(u, 1005 + lang, "", -1);
    }
    PlayGroupSound(u, 23, -1);
}

void EjectPod(Universe* u, SimObject* o) {
    SimObject* pod = CreateObject(u, o->pos.x, o->pos.y, o->pos.z, kEscapePodType);
    if (!pod) return;
    pod->heading = o->heading;
    pod->orient = o->orient;
    RebuildDerived(pod);
    pod->deathPhase = 0;
    pod->target = nullptr;
    pod->groupRef = kNoGroup;
    pod->params[0] = 0;
    pod->params[4] = 512;
    pod->params[6] = 256;
    pod->params[7] = 5000;
    pod->params[1] = static_cast<int32_t>(int64_t{o->params[14]} * 3 / 2);
    pod->prevPos = pod->midPos = pod->quarterPos = pod->threeQuarterPos = pod->pos;
    View& view = u->views[std::clamp(u->activeView, 0, kMaxViews - 1)];
    if (view.followed == o) {
        view.followed = pod;
        view.cameraMode = 1;
        view.cameraPos = foundation::Add3(pod->pos, {pod->orient.m[0] >> 6, pod->orient.m[1] >> 6, pod->orient.m[2] >> 6});
    }
}

void StartExplosion(Universe* u, SimObject* o) {
    o->deathPhase = 1;
    o->savedPos = o->pos;
    o->target = nullptr;
    o->deathTimer = 300;
    PlaySoundAt(u, o, kSoundExplosion, kExplosionPriority);
}

bool EffectRunning(const render::ParticleEffect* effect) {
    return effect && gServiceSeams.effectRunning(effect);
}

}  // namespace

void PlaySoundAt(Universe* u, const SimObject* o, int32_t sound, int32_t priority) {
    int32_t slot = ObjectIndex(*u, o);
    if (slot < 0) return;
    const View& view = u->views[std::clamp(u->activeView, 0, kMaxViews - 1)];
    gServiceSeams.playSoundAtPoint(*u, view.cameraSpacePos[slot], sound, priority);
}

// --- The pass ------------------------------------------------------------------------------

namespace {

// What the pass reads of every slot, gathered once: the table's records are large and the
// pass looks at each of them from every live object.
struct PassSlot {
    int32_t state = kSlotFree;
    int32_t objectClass = 0;
    int64_t margin = 32;
    int32_t radius = kObjectRadius;
    int32_t deathPhase = 0;
    const SimObject* shooter = nullptr;
    Vec3 pos, points[3];
};

// The positions again, one array per axis, for the box test of every pair; `small` when
// every coordinate lies within +-2^30, so that 32-bit differences cannot wrap.
struct PassPositions {
    int32_t x[kMaxObjects], y[kMaxObjects], z[kMaxObjects];
    uint32_t occupied[kMaxObjects];
    bool small = true;
};

void GatherSlots(const SimObject* table, PassSlot* slots, PassPositions* positions) {
    positions->small = true;
    for (int j = 0; j < kMaxObjects; ++j) {
        const SimObject& b = table[j];
        PassSlot& s = slots[j];
        s.state = b.state;
        positions->occupied[j] = b.state != kSlotFree ? 0xFFFFFFFFu : 0;
        positions->x[j] = b.pos.x;
        positions->y[j] = b.pos.y;
        positions->z[j] = b.pos.z;
        auto small = [](int32_t c) { return c > -(1 << 30) && c < (1 << 30); };
        positions->small = positions->small && small(b.pos.x) && small(b.pos.y) && small(b.pos.z);
        if (b.state == kSlotFree) continue;
        s.objectClass = ObjectClass(b);
        s.margin = s.objectClass == kClassCapital ? 1024 : 32;
        s.radius = kObjectRadius;
        if (b.state == kSlotBolt)
            s.radius = kBoltRadius;
        else if (s.objectClass == kClassMissile)
            s.radius = b.params[7] == 0 ? 500 : b.params[7];
        s.shooter = b.shooter;
        s.deathPhase = b.deathPhase;
        s.pos = b.pos;
        s.points[0] = b.prevPos;
        s.points[1] = b.midPos;
        s.points[2] = b.quarterPos;
    }
}

// Near(a, point, range) with a's margin already known; |d| < limit as one unsigned
// compare per axis, without branches (the pass runs it for every pair).
bool Within(Vec3 centre, Vec3 point, int64_t limit) {
    uint64_t span = static_cast<uint64_t>(2 * limit - 1);
    auto in = [limit, span](int32_t p, int32_t c) {
        return static_cast<uint64_t>(int64_t{p} - c + limit - 1) < span;
    };
    return in(point.x, centre.x) & in(point.y, centre.y) & in(point.z, centre.z);
}

// Whether the proximity reaction of a (class, turrets, controller) to b can do anything;
// the reaction itself decides the rest.
bool MayReact(const SimObject& a, int32_t classA, bool turrets, const PassSlot& b, const SimObject* bObject,
              bool* breaksAway) {
    bool groupShipKind = b.state == kSlotLive;  // bolts are never turret targets
    *breaksAway = false;
    switch (classA) {
        case kClassFighter:
            if (b.objectClass == kClassCapital) return false;
            *breaksAway = a.controller == kControlPilot && b.objectClass == kClassFighter &&
                          Within(a.pos, b.pos, 80 + 32);
            return *breaksAway || (turrets && groupShipKind);
        case kClassCapital:
        case kClassOther: return turrets && groupShipKind;
        case kClassMissile: return a.target == bObject;
        default: return false;
    }
}

}  // namespace

namespace {

// The slots from `from` on whose position lies in a's box, in slot order, without branches:
// the pass rejects most pairs here.
int Candidates(const PassSlot* slots, const PassPositions& p, Vec3 centre, int64_t limit, int from, int* out) {
    uint32_t keep[kMaxObjects];
    if (p.small && (centre.x > -(1 << 30) && centre.x < (1 << 30)) && (centre.y > -(1 << 30) && centre.y < (1 << 30)) &&
        (centre.z > -(1 << 30) && centre.z < (1 << 30))) {
        // Differences below 2^31 in magnitude: the 32-bit form of the same test.
        const uint32_t offset = static_cast<uint32_t>(limit - 1), span = static_cast<uint32_t>(2 * limit - 1);
        const uint32_t cx = static_cast<uint32_t>(centre.x), cy = static_cast<uint32_t>(centre.y),
                       cz = static_cast<uint32_t>(centre.z);
        for (int j = 0; j < kMaxObjects; ++j) {
            uint32_t ix = static_cast<uint32_t>(p.x[j]) - cx + offset < span;
            uint32_t iy = static_cast<uint32_t>(p.y[j]) - cy + offset < span;
            uint32_t iz = static_cast<uint32_t>(p.z[j]) - cz + offset < span;
            keep[j] = (ix & iy & iz) & p.occupied[j];
        }
    } else {
        for (int j = 0; j < kMaxObjects; ++j)
            keep[j] = (slots[j].state != kSlotFree) & Within(centre, slots[j].pos, limit);
    }
    int n = 0;
    for (int j = from; j < kMaxObjects; ++j) {
        out[n] = j;
        n += static_cast<int>(keep[j] & 1);
    }
    return n;
}

}  // namespace

void CollisionPass(Universe* u) {
    if (u->objects.size() != static_cast<size_t>(kMaxObjects)) return;
    SimObject* table = u->objects.data();
    PassSlot slots[kMaxObjects];
    PassPositions positions;
    int candidates[kMaxObjects];
    GatherSlots(table, slots, &positions);
    for (int i = 0; i < kMaxObjects; ++i) {
        SimObject* a = &table[i];
        if (a->state != kSlotLive) continue;
        int32_t classA = ObjectClass(*a);
        bool turrets = TurretCount(*a) > 0;
        const int64_t margin = classA == kClassCapital ? 1024 : 32;
        const int64_t sweep = kSweepRange + margin;
        int count = Candidates(slots, positions, a->pos, kProximityRange + margin, 0, candidates);
        for (int c = 0; c < count; ++c) {
            int j = candidates[c];
            const PassSlot& b = slots[j];
            if (j == i) continue;
            if (b.state == kSlotBolt && b.shooter == a) continue;
            SimObject* bObject = &table[j];
            // Turret targets and alarms touch nothing gathered; a break-away steers a
            // computer pilot, which belongs to another module.
            bool changed = false;
            if (MayReact(*a, classA, turrets, b, bObject, &changed)) ProximityReaction(u, a, bObject);
            // The hit handler ignores anything already exploding or sparking: no need to look.
            if (a->deathPhase == 0 && b.deathPhase == 0) {
                unsigned close = unsigned{Within(a->pos, b.points[0], sweep)} |
                                 unsigned{Within(a->pos, b.points[1], sweep)} << 1 |
                                 unsigned{Within(a->pos, b.points[2], sweep)} << 2;
                for (int k = 0; close != 0 && k < 3; ++k) {
                    if (!(close >> k & 1)) continue;
                    if (PointInside(*a, LocalPoint(*a, b.points[k]), b.radius)) {
                        HitObject(u, a, bObject);
                        changed = true;
                        break;
                    }
                }
            }
            if (a->state != kSlotLive) break;
            // A hit may reach other modules (pilots, events): read the rest of the table again.
            if (changed) {
                GatherSlots(table, slots, &positions);
                count = Candidates(slots, positions, a->pos, kProximityRange + margin, j + 1, candidates);
                c = -1;
            }
        }
    }
}

void ProximityReaction(Universe* u, SimObject* a, SimObject* b) {
    switch (ObjectClass(*a)) {
        case kClassFighter:
            if (ObjectClass(*b) == kClassCapital) return;
            if (a->controller == kControlPilot && ObjectClass(*b) == kClassFighter && Near(a, b->pos, 80))
                gServiceSeams.breakAway(*u, *a);
            if (TurretCount(*a) > 0) AssignTurretTarget(u, a, b);
            break;
        case kClassCapital:
        case kClassOther:
            if (TurretCount(*a) > 0) AssignTurretTarget(u, a, b);
            break;
        case kClassMissile:
            if (Near(a, b->pos, 2048) && b->missileAlarmDelay <= 0 && b == FollowedObject(u) && b == a->target)
                MissileAlarm(u, b);
            break;
        default: break;
    }
}

void HitObject(Universe* u, SimObject* a, SimObject* b) {
    if (a->deathPhase != 0 || b->deathPhase != 0) return;
    int32_t classA = ObjectClass(*a);
    if (b->state == kSlotBolt) {
        if (b->shooter == a) return;
        if (classA == kClassFighter) {
            b->deathPhase = a->params[19] > 0 ? 3 : 2;
            b->sparkSize = 256;
        } else if (classA == kClassCapital) {
            b->deathPhase = a->params[14] >= 1 ? 3 : 2;
            b->sparkSize = 1024;
        }
        b->lifeLeft = 1000;
        BoltHit(u, a, b);
        b->deathTimer = 500;
        return;
    }
    int32_t classB = ObjectClass(*b);
    if (classA == kClassFighter || classA == kClassCapital) {
        if (classB == kClassMissile) {
            if (b->target != a) return;
            a->lastAttacker = static_cast<int32_t>(b->groupRef);
            Damage(u, a, b->params[1], b->params[2]);
            Destroy(u, b);
            b->hitClass = classA;
            if (a == FollowedObject(u))
                gServiceSeams.playSound(*u, kSoundMissileHit, 0, kHitPriority);
            else
                PlaySoundAt(u, b, kSoundHitHull, kHitPriority);
            return;
        }
        if (classB == kClassOther && b->params[14] == 0) return;
        if (!foundation::gEngine.collisions && (a == u->player || b == u->player)) return;
        Ram(u, a, b);
        return;
    }
    if (classA == kClassOther && a->params[14] != 0) Ram(u, a, b);
}

// --- Damage --------------------------------------------------------------------------------

void Destroy(Universe*, SimObject* o) {
    if (o->command != kCommandDestructionHandled) o->command = kCommandDestroyed;
}

void Damage(Universe* u, SimObject* v, int32_t amount, int32_t hullFactor) {
    // Events name groups: only a ship holding its group place raises them (a missile's
    // reference is its serial, not a group).
    bool groupShip = IsGroupShip(u, v);
    if (!v->wasHit) {
        v->wasHit = 1;
        if (groupShip) gServiceSeams.raiseEvent(*u, 7, AnyShipOf(v->groupRef));
    }
    if (v->state != kSlotLive) return;
    int32_t overflow = 0;
    int32_t objectClass = ObjectClass(*v);
    switch (objectClass) {
        case kClassFighter:
            overflow = Absorb(&v->params[19], amount);
            if (overflow > 0) {
                v->params[20] = Wrap32(int64_t{v->params[20]} - overflow);
                if (v->params[20] < 0) Destroy(u, v);
            }
            for (int i = 0; i < 3; ++i) platform::Rand();
            break;
        case kClassCapital:
            overflow = Absorb(&v->params[14], amount);
            // Only what passes the shields harms the hull (a negative overflow would mend it).
            if (overflow > 0) {
                int64_t loss = int64_t{overflow} + (Wrap32(int64_t{overflow} * hullFactor) >> 8);
                v->params[15] = Wrap32(v->params[15] - loss);
                if (v->params[15] < 0) Destroy(u, v);
            }
            break;
        case kClassMissile: Destroy(u, v); return;
        case kClassOther:
            if (v->params[8] >= 1) {
                v->params[8] = Wrap32(int64_t{v->params[8]} - amount);
                if (v->params[8] < 0) Destroy(u, v);
            }
            return;
        default: return;
    }
    if (overflow >= 1) {
        v->hullHit = 1;
        if (groupShip) gServiceSeams.raiseEvent(*u, 8, AnyShipOf(v->groupRef));
    }
}

void BoltHit(Universe* u, SimObject* v, SimObject* bolt) {
    SimObject* s = Alive(bolt->shooter) ? bolt->shooter : nullptr;
    v->lastAttacker = s ? static_cast<int32_t>(s->groupRef) : -1;
    int32_t damage = 0;
    if (s) {
        switch (ObjectClass(*s)) {
            case kClassFighter: damage = s->params[16]; break;
            case kClassCapital: damage = s->params[19]; break;
            case kClassOther: damage = s->params[11]; break;
            default: break;
        }
    }
    if (damage < 1) damage = 1;
    if (v->controller == kControlPilot) gServiceSeams.reactToAttack(*u, *v, s);
    bolt->target = v;
    Damage(u, v, damage, 256);
    if (v == FollowedObject(u))
        gServiceSeams.playSound(*u, kSoundHit, 0, kHitPriority);
    else
        PlaySoundAt(u, v, kSoundHitHull, kHitPriority);
}

void BoltStep(Universe* u, SimObject* b) {
    if (b->deathPhase != 2 && b->deathPhase != 3) {
        BoltMotion(u, b);
        return;
    }
    if (b->sparkCount == 0) {
        b->sparkCount = 1;
        EffectRequest r;
        r.kind = EffectKind::Spark;
        r.pos = b->pos;
        r.source = b;
        r.particles = 20;
        r.spread = 400;
        r.speed = b->deathPhase == 2 ? 60 : 0;
        r.colour = b->deathPhase == 2 ? 18 : 1;
        r.lifetime = 300;
        b->effect = gServiceSeams.createEffect(*u, r);
        return;
    }
    // deathTimer (500 ms from the hit) bounds the spark should its effect never report an end.
    b->deathTimer = Wrap32(int64_t{b->deathTimer} - u->frameTime);
    if (!EffectRunning(b->effect) || b->deathTimer < 0) RemoveObject(u, b);
}

void RegenerateShields(Universe* u, SimObject* o) {
    if (o->state != kSlotLive || ObjectClass(*o) != kClassFighter) return;
    if (o->params[19] >= o->params[10]) return;
    o->params[39] = Wrap32(int64_t{o->params[39]} - u->frameTime);
    if (o->params[39] >= 0) return;
    o->params[39] = Wrap32(int64_t{o->params[39]} + (o->params[38] == 0 ? 2500 : o->params[38]));
    if (o->params[19] < 1 && o->params[20] < o->params[6])
        ++o->params[20];
    else
        ++o->params[19];
}

void CapitalSmoke(Universe* u, SimObject* o) {
    auto fifths = [](int32_t now, int32_t most, int32_t none) {
        if (most == 0) return none;
        return static_cast<int32_t>(std::max<int64_t>(int64_t{5} * now / most, 0));
    };
    int32_t a = fifths(o->params[14], o->params[7], 5);
    int32_t b = fifths(o->params[15], o->params[1], 0);
    int32_t emitters = static_cast<int32_t>(std::clamp<int64_t>(8 - (int64_t{a} + b), 0, 5));
    for (int32_t k = 0; k < emitters; ++k) {
        if (o->smoke[k]) {
            gServiceSeams.advanceEffect(o->smoke[k], u->frameTime);
            continue;
        }
        auto pick = [](int32_t count) {
            int32_t i = static_cast<int32_t>(int64_t{platform::Rand()} * count / 32767);
            return std::clamp(i, 0, std::max(count - 1, 0));
        };
        Vec3 point;
        int32_t facets = ShapeFacetCount(o->model);
        int32_t f = pick(facets);
        ShapeFacet facet;
        bool haveFacet = facets > 0 && ShapeFacetAt(o->model, f, &facet) && facet.vertexCount > 0;
        int32_t v = pick(haveFacet ? facet.vertexCount : 0);
        if (haveFacet) point = facet.vertices[v];
        o->smokePoints[k] = point;
        Vec3 offset;
        offset.x = platform::Rand() * 148 / 32767;
        offset.y = platform::Rand() * 148 / 32767;
        offset.z = platform::Rand() * 148 / 32767;
        EffectRequest r;
        r.kind = EffectKind::Smoke;
        r.source = o;
        Vec3 local = foundation::Add3(point, offset);
        Vec3 w = foundation::MatVec(o->orientTransposed, local);
        int up = o->scaleShift & 31;
        r.pos = foundation::Add3(o->pos, {Wrap32(int64_t{w.x} << up) >> 4, Wrap32(int64_t{w.y} << up) >> 4,
                                          Wrap32(int64_t{w.z} << up) >> 4});
        r.particles = 10;
        r.spread = 128;
        r.speed = 10;
        r.lifetime = 300;
        r.colour = 18;
        r.repeating = true;
        o->smoke[k] = gServiceSeams.createEffect(*u, r);
    }
    if (o->deathPhase == 2) o->sparkCount = 5;
}

// --- Destruction ---------------------------------------------------------------------------

bool AdvanceDestruction(Universe* u, SimObject* o) {
    if (o->command == kCommandDestroyed) {
        TargetDestroyed(u, o);
        o->command = kCommandDestructionHandled;
        if (o->deathPhase == 0) {
            switch (ObjectClass(*o)) {
                case kClassFighter:
                    ShipLostAnnouncement(u, o);
                    EjectPod(u, o);
                    StartExplosion(u, o);
                    break;
                case kClassCapital:
                case kClassOther: StartExplosion(u, o); break;
                case kClassMissile:
                    o->sparkCount = 0;
                    o->deathPhase = o->lifeLeft < 1 ? 6 : 1;
                    o->lifeLeft = 1000;
                    break;
                default: o->deathPhase = 6; break;
            }
        }
    }
    if (o->state == kSlotLive && o->deathPhase == 6) FinishDestroyed(u, o);
    return false;
}

void TargetDestroyed(Universe* u, SimObject* o) {
    View& view = u->views[std::clamp(u->activeView, 0, kMaxViews - 1)];
    for (SimObject& x : u->objects) {
        if (x.state != kSlotLive || x.target != o) continue;
        if (ObjectClass(x) == kClassFighter) {
            if (view.lookTarget == o) {
                view.lookTarget = nullptr;
                gServiceSeams.recordCameraState(*u);
            }
            x.target = nullptr;
            if (x.controller == kControlPilot) {
                SimObject* enemy = gServiceSeams.nearestEnemyFighter(*u, x);
                if (enemy == o) enemy = nullptr;
                x.target = enemy;
                if (!enemy || !Near(&x, enemy->pos, 10000)) x.aiState = 1;
            }
        } else {
            x.target = nullptr;
            x.aiState = 1;
        }
    }
    // No view may keep looking at a slot that is going away.
    for (View& v : u->views)
        if (v.lookTarget == o) v.lookTarget = nullptr;
}

void AdvanceExplosion(Universe*, SimObject* o, int32_t dt) {
    if (o->state != kSlotLive) return;
    switch (o->deathPhase) {
        case 1:
            o->deathTimer = Wrap32(int64_t{o->deathTimer} - dt);
            if (o->deathTimer < 0) {
                o->lifeLeft = 1000;
                o->deathTimer = 2300;
                o->flashSize = 0;
                o->deathPhase = 2;
            }
            break;
        case 2:
        case 5:
            o->lifeLeft = Wrap32(int64_t{o->lifeLeft} - dt);
            if (ObjectClass(*o) == kClassMissile) {
                o->flashSize = o->hitClass == kClassCapital ? 4000 : 300;
                if (o->lifeLeft < 1) o->deathPhase = 6;
                break;
            }
            if (o->lifeLeft >= 1) o->flashSize = Wrap32(int64_t{o->flashSize} + dt / 2);
            if (!EffectRunning(o->effect)) {
                o->deathPhase = 6;
            } else if (o->lifeLeft < 1) {
                o->deathPhase = 5;
                o->flashSize = std::max(0, Wrap32(int64_t{o->flashSize} - (Wrap32(int64_t{dt} * 520) >> 8)));
            }
            break;
        default: break;
    }
}

void DebrisEffect(Universe* u, SimObject* o) {
    if ((o->deathPhase != 2 && o->deathPhase != 5) || o->effect || ObjectClass(*o) == kClassMissile) return;
    EffectRequest r;
    r.kind = EffectKind::Debris;
    r.pos = o->pos;
    r.source = o;
    r.particles = ObjectClass(*o) == kClassFighter ? 300 : 200;
    r.lifetime = 2000;
    o->effect = gServiceSeams.createEffect(*u, r);
}

void FinishDestroyed(Universe* u, SimObject* o) {
    int32_t objectClass = ObjectClass(*o);
    if (objectClass != kClassFighter && objectClass != kClassCapital && objectClass != kClassPlanet) {
        RemoveObject(u, o);
        return;
    }
    uint32_t ref = o->groupRef;
    if (!gServiceSeams.raiseEvent(*u, 0, ref)) return;  // brought back for another wave
    if (o->command != kCommandLeave) gServiceSeams.recordOutcome(*u, ref, kShipDestroyed, o->lastAttacker);
    bool wasPlayer = o == u->player;
    Group* group = IsGroupShip(u, o) ? GroupOf(u, ref) : nullptr;
    RemoveObject(u, o);
    if (group) {
        bool anyLeft = false;
        for (SimObject* ship : group->ships) anyLeft = anyLeft || (ship && ship->state == kSlotLive);
        if (!anyLeft) gServiceSeams.raiseEvent(*u, 2, AnyShipOf(ref));
    }
    if (wasPlayer || u->objectCount == 0) EndMission(u);
}

void LeaveMission(Universe* u, SimObject* o) {
    gServiceSeams.recordOutcome(*u, o->groupRef, kShipLeft, -1);
    TargetDestroyed(u, o);
    o->deathPhase = 6;
    FinishDestroyed(u, o);
}

}  // namespace sim
