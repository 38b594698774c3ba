#include "sim/damage.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

// What the filter of the pass reads of every slot, one array per field: the table's records
// are large and the pass looks at each slot from every live object. The filter only has to
// keep every pair that can do something; each kept pair is then tested on the table itself,
// exactly as the all-pairs loop tests it.
constexpr int kCellShift = 10;             // x cells of 1024 units
constexpr int kCells = 64;                 // cells folded onto 64 buckets by x cell
constexpr int32_t kCellWidth = 1 << kCellShift;

struct PassTable {
    int32_t x[kMaxObjects], y[kMaxObjects], z[kMaxObjects];   // pos
    // The box around the three swept points (prevPos, midPos, quarterPos).
    int32_t lowX[kMaxObjects], highX[kMaxObjects], lowY[kMaxObjects], highY[kMaxObjects];
    int32_t lowZ[kMaxObjects], highZ[kMaxObjects];
    uint32_t occupied[kMaxObjects];   // all ones when the slot is not free
    uint32_t live[kMaxObjects];       // all ones when the slot is live (state 1)
    bool small = true;                // every coordinate of a used slot within +-2^30
    // The used slots by bucket of the low x of the box around pos and the swept points;
    // boxes wider than a cell are listed apart, after the buckets.
    int32_t bucketStart[kCells + 2] = {};
    uint8_t order[kMaxObjects] = {};
    int32_t byLowX[kMaxObjects], byHighX[kMaxObjects], byLowY[kMaxObjects], byHighY[kMaxObjects];
    int32_t byLowZ[kMaxObjects], byHighZ[kMaxObjects];
};

using Lanes = uint32_t __attribute__((vector_size(16)));
using SignedLanes = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Lanes Load(const uint32_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
SignedLanes Load(const int32_t* p) {
    SignedLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int32_t Min3(int32_t a, int32_t b, int32_t c) { return std::min(std::min(a, b), c); }
int32_t Max3(int32_t a, int32_t b, int32_t c) { return std::max(std::max(a, b), c); }

// Whether any used slot has a coordinate at or beyond +-2^30.
bool AnyFar(const PassTable& t) {
    const Lanes offset = Lanes{} + ((1u << 30) - 1), span = Lanes{} + ((1u << 31) - 1);
    SignedLanes far = {};
    const int32_t* arrays[9] = {t.x, t.y, t.z, t.lowX, t.highX, t.lowY, t.highY, t.lowZ, t.highZ};
    for (int j = 0; j < kMaxObjects; j += kLanes) {
        SignedLanes out = {};
        for (const int32_t* a : arrays) out |= (reinterpret_cast<Lanes>(Load(a + j)) + offset >= span);
        far |= out & reinterpret_cast<SignedLanes>(Load(t.occupied + j));
    }
    return (far[0] | far[1] | far[2] | far[3]) != 0;
}

// Buckets the used slots by the x cell of their box (a counting sort: no comparisons).
void Bucket(PassTable* t) {
    int32_t low[kMaxObjects];
    uint8_t bucket[kMaxObjects];
    int32_t count[kCells + 2] = {};
    for (int j = 0; j < kMaxObjects; ++j) {
        low[j] = std::min(t->x[j], t->lowX[j]);
        int32_t high = std::max(t->x[j], t->highX[j]);
        bool wide = int64_t{high} - low[j] >= kCellWidth;
        int b = wide ? kCells : static_cast<int>((low[j] >> kCellShift) & (kCells - 1));
        b = t->occupied[j] ? b : kCells + 1;
        bucket[j] = static_cast<uint8_t>(b);
        ++count[b];
    }
    int32_t next[kCells + 2];
    int32_t at = 0;
    for (int b = 0; b < kCells + 2; ++b) {
        t->bucketStart[b] = next[b] = at;
        at += count[b];
    }
    for (int j = 0; j < kMaxObjects; ++j) {
        int k = next[bucket[j]]++;
        t->order[k] = static_cast<uint8_t>(j);
        t->byLowX[k] = low[j];
        t->byHighX[k] = std::max(t->x[j], t->highX[j]);
        t->byLowY[k] = std::min(t->y[j], t->lowY[j]);
        t->byHighY[k] = std::max(t->y[j], t->highY[j]);
        t->byLowZ[k] = std::min(t->z[j], t->lowZ[j]);
        t->byHighZ[k] = std::max(t->z[j], t->highZ[j]);
    }
}

void GatherTable(const SimObject* table, PassTable* t) {
    for (int j = 0; j < kMaxObjects; ++j) {
        const SimObject& b = table[j];
        t->occupied[j] = b.state != kSlotFree ? 0xFFFFFFFFu : 0;
        t->live[j] = b.state == kSlotLive ? 0xFFFFFFFFu : 0;
        t->x[j] = b.pos.x;
        t->y[j] = b.pos.y;
        t->z[j] = b.pos.z;
        const Vec3 &p0 = b.prevPos, &p1 = b.midPos, &p2 = b.quarterPos;
        t->lowX[j] = Min3(p0.x, p1.x, p2.x);
        t->highX[j] = Max3(p0.x, p1.x, p2.x);
        t->lowY[j] = Min3(p0.y, p1.y, p2.y);
        t->highY[j] = Max3(p0.y, p1.y, p2.y);
        t->lowZ[j] = Min3(p0.z, p1.z, p2.z);
        t->highZ[j] = Max3(p0.z, p1.z, p2.z);
    }
    t->small = !AnyFar(*t);
    if (t->small) Bucket(t);
}

// Near(a, point, range) with a's margin already in `limit`: |d| < limit on every axis.
bool Within(Vec3 centre, Vec3 point, int64_t limit) {
    uint64_t span = static_cast<uint64_t>(2 * limit - 1);
    auto in = [limit, span](int32_t p, int32_t c) {
        return static_cast<uint64_t>(int64_t{p} - c + limit - 1) < span;
    };
    return in(point.x, centre.x) & in(point.y, centre.y) & in(point.z, centre.z);
}

// What a's side of every pair can do, fixed while the table is unchanged.
struct Seeker {
    int32_t objectClass = 0;
    bool turrets = false;
    int64_t margin = 32;
    int32_t proximity = 0;   // kProximityRange + margin
    int32_t sweep = 0;       // kSweepRange + margin
    bool reactToAll = false;    // its turrets may take any live object near it
    bool reactToClose = false;  // a computer pilot breaks away from a fighter this near
    int32_t targetSlot = -1;    // a missile's alarm concerns its target only
    bool hits = false;          // a's own hit handler runs only while it is not exploding
};

Seeker SeekerOf(const SimObject* table, const SimObject& a) {
    Seeker s;
    s.objectClass = ObjectClass(a);
    s.turrets = TurretCount(a) > 0;
    s.margin = s.objectClass == kClassCapital ? 1024 : 32;
    s.proximity = kProximityRange + static_cast<int32_t>(s.margin);
    s.sweep = kSweepRange + static_cast<int32_t>(s.margin);
    s.reactToAll = s.turrets && (s.objectClass == kClassFighter || s.objectClass == kClassCapital ||
                                 s.objectClass == kClassOther);
    s.reactToClose = s.objectClass == kClassFighter && a.controller == kControlPilot;
    if (s.objectClass == kClassMissile && a.target && a.target >= table && a.target < table + kMaxObjects)
        s.targetSlot = static_cast<int32_t>(a.target - table);
    s.hits = a.deathPhase == 0;
    return s;
}

// Whether the proximity reaction of a to b can do anything; the reaction itself decides the rest.
bool MayReact(const SimObject& a, const Seeker& s, const SimObject& b, bool* breaksAway) {
    *breaksAway = false;
    bool groupShipKind = b.state == kSlotLive;  // bolts are never turret targets
    switch (s.objectClass) {
        case kClassFighter: {
            int32_t classB = ObjectClass(b);
            if (classB == kClassCapital) return false;
            *breaksAway = a.controller == kControlPilot && classB == kClassFighter && Within(a.pos, b.pos, 80 + 32);
            return *breaksAway || (s.turrets && groupShipKind);
        }
        case kClassCapital:
        case kClassOther: return s.turrets && groupShipKind;
        case kClassMissile: return a.target == &b;
        default: return false;
    }
}

// The slots from `from` on that the filter keeps for a, in slot order. In the 32-bit form
// while every coordinate is small; the rare table with far-off coordinates keeps every
// used slot.
int Candidates(const PassTable& t, const SimObject& a, const Seeker& s, int from, int* out) {
    uint64_t keep[(kMaxObjects + 63) / 64] = {};
    if (t.small && !s.reactToAll) {
        // Everything else a's side can do lies within `sweep` of a (the break-away box is
        // smaller): only the slots whose box meets a's, found through the x cells. A box
        // narrower than a cell that reaches a's starts in one of the cells below.
        const int64_t r = s.sweep;
        const int64_t ax = a.pos.x, ay = a.pos.y, az = a.pos.z;
        auto look = [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                bool meets = t.byLowX[k] < ax + r && t.byHighX[k] > ax - r && t.byLowY[k] < ay + r &&
                             t.byHighY[k] > ay - r && t.byLowZ[k] < az + r && t.byHighZ[k] > az - r;
                int slot = t.order[k];
                keep[slot / 64] |= uint64_t{meets} << (slot % 64);
            }
        };
        int64_t firstCell = (ax - r - kCellWidth) >> kCellShift, lastCell = (ax + r) >> kCellShift;
        if (lastCell - firstCell + 1 >= kCells) {
            look(0, t.bucketStart[kCells + 1]);
        } else {
            for (int64_t c = firstCell; c <= lastCell; ++c) {
                int b = static_cast<int>(c & (kCells - 1));
                look(t.bucketStart[b], t.bucketStart[b + 1]);
            }
            look(t.bucketStart[kCells], t.bucketStart[kCells + 1]);
        }
        if (s.targetSlot >= 0 && t.occupied[s.targetSlot]) keep[s.targetSlot / 64] |= uint64_t{1} << (s.targetSlot % 64);
    } else if (t.small) {
        const Lanes cx = Lanes{} + static_cast<uint32_t>(a.pos.x), cy = Lanes{} + static_cast<uint32_t>(a.pos.y),
                    cz = Lanes{} + static_cast<uint32_t>(a.pos.z);
        const Lanes nearOffset = Lanes{} + static_cast<uint32_t>(s.proximity - 1),
                    nearSpan = Lanes{} + (2u * static_cast<uint32_t>(s.proximity) - 1);
        const Lanes closeOffset = Lanes{} + 111u, closeSpan = Lanes{} + 223u;  // the break-away box, 80 + 32
        const SignedLanes ax = SignedLanes{} + a.pos.x, ay = SignedLanes{} + a.pos.y, az = SignedLanes{} + a.pos.z;
        const SignedLanes sw = SignedLanes{} + s.sweep, minusSw = SignedLanes{} - s.sweep;
        const SignedLanes hits = SignedLanes{} - (s.hits ? 1 : 0), all = SignedLanes{} - (s.reactToAll ? 1 : 0),
                          close = SignedLanes{} - (s.reactToClose ? 1 : 0);
        const SignedLanes target = SignedLanes{} + s.targetSlot;
        SignedLanes index = {0, 1, 2, 3};
        for (int j = from / kLanes * kLanes; j < kMaxObjects; j += kLanes, index += kLanes) {
            Lanes dx = Load(t.x + j) - cx, dy = Load(t.y + j) - cy, dz = Load(t.z + j) - cz;
            SignedLanes inNear = (dx + nearOffset < nearSpan) & (dy + nearOffset < nearSpan) &
                                 (dz + nearOffset < nearSpan);
            SignedLanes inClose = (dx + closeOffset < closeSpan) & (dy + closeOffset < closeSpan) &
                                  (dz + closeOffset < closeSpan);
            // The swept points' box meets a's open box of half-size `sweep`.
            SignedLanes swept = (Load(t.lowX + j) - ax < sw) & (Load(t.highX + j) - ax > minusSw) &
                                (Load(t.lowY + j) - ay < sw) & (Load(t.highY + j) - ay > minusSw) &
                                (Load(t.lowZ + j) - az < sw) & (Load(t.highZ + j) - az > minusSw);
            SignedLanes live = reinterpret_cast<SignedLanes>(Load(t.live + j));
            SignedLanes wanted = (hits & swept) | (all & live) | (close & live & inClose) | (index == target);
            SignedLanes kept = inNear & wanted & reinterpret_cast<SignedLanes>(Load(t.occupied + j));
            uint64_t bits = static_cast<uint64_t>(kept[0] & 1) | static_cast<uint64_t>(kept[1] & 2) |
                            static_cast<uint64_t>(kept[2] & 4) | static_cast<uint64_t>(kept[3] & 8);
            keep[j / 64] |= bits << (j % 64);
        }
    } else {
        for (int j = 0; j < kMaxObjects; ++j) keep[j / 64] |= uint64_t{t.occupied[j] & 1u} << (j % 64);
    }
    int n = 0;
    for (int w = from / 64; w < (kMaxObjects + 63) / 64; ++w) {
        uint64_t bits = keep[w];
        if (w == from / 64) bits &= ~uint64_t{0} << (from % 64);
        while (bits) {
            out[n++] = w * 64 + std::countr_zero(bits);
            bits &= bits - 1;
        }
    }
    return n;
}

// PointInside(a, LocalPoint(a, q), radius), with the plain box of an object without a
// model worked out here.
bool Inside(const SimObject& a, Vec3 q, int32_t radius) {
    Vec3 p = LocalPoint(a, q);
    if (a.model) return PointInside(a, p, radius) != 0;
    auto in = [radius](int32_t c) { return c > -radius && c < radius; };
    return in(p.x) && in(p.y) && in(p.z);
}

int32_t SweptRadius(const SimObject& b) {
    if (b.state == kSlotBolt) return kBoltRadius;
    if (ObjectClass(b) == kClassMissile) return b.params[7] == 0 ? 500 : b.params[7];
    return kObjectRadius;
}

}  // namespace

void CollisionPass(Universe* u) {
    if (u->objects.size() != static_cast<size_t>(kMaxObjects)) return;
    SimObject* table = u->objects.data();
    PassTable gathered;
    int candidates[kMaxObjects];
    GatherTable(table, &gathered);
    for (int i = 0; i < kMaxObjects; ++i) {
        SimObject* a = &table[i];
        if (a->state != kSlotLive) continue;
        Seeker seeker = SeekerOf(table, *a);
        int count = Candidates(gathered, *a, seeker, 0, candidates);
        for (int c = 0; c < count; ++c) {
            int j = candidates[c];
            if (j == i) continue;
            SimObject* b = &table[j];
            if (b->state == kSlotFree) continue;
            if (b->state == kSlotBolt && b->shooter == a) continue;
            if (!Within(a->pos, b->pos, seeker.proximity)) continue;
            // Turret targets and alarms touch nothing the filter reads; a break-away steers
            // a computer pilot, which belongs to another module.
            bool changed = false;
            if (MayReact(*a, seeker, *b, &changed)) ProximityReaction(u, a, b);
            // The hit handler ignores anything already exploding or sparking: no need to look.
            if (a->deathPhase == 0 && b->deathPhase == 0) {
                const Vec3* points[3] = {&b->prevPos, &b->midPos, &b->quarterPos};
                for (const Vec3* point : points) {
                    if (!Within(a->pos, *point, seeker.sweep)) continue;
                    if (Inside(*a, *point, SweptRadius(*b))) {
                        HitObject(u, a, b);
                        changed = true;
                        break;
                    }
                }
            }
            if (a->state != kSlotLive) break;
            // A hit may reach other modules (pilots, events): read the table again.
            if (changed) {
                GatherTable(table, &gathered);
                seeker = SeekerOf(table, *a);
                count = Candidates(gathered, *a, seeker, j + 1, candidates);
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
