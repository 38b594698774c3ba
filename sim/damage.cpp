#include "sim/damage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/object_params.h"
#include "foundation/engine.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/random.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/pilots.h"
#include "sim/shape.h"
#include "sim/sound.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

namespace capital = assets::capital;
namespace fighter = assets::fighter;
namespace missile = assets::missile;
namespace other = assets::other;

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
        std::string text = foundation::LanguageText(995);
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
    pod->params[other::kKind] = 0;
    pod->params[other::kSpinRoll] = 512;
    pod->params[other::kSpinYaw] = 256;
    pod->params[other::kLifetime] = 5000;
    pod->params[other::kSpeed] = static_cast<int32_t>(int64_t{o->params[fighter::kSpeedNow]} * 3 / 2);
    pod->prevPos = pod->midPos = pod->quarterPos = pod->threeQuarterPos = pod->pos;
    View& view = u->views[std::clamp(u->activeView, 0, kMaxViews - 1)];
    if (view.followed == o) {
        view.followed = pod;
        view.cameraMode = 1;
        view.cameraPos = foundation::Add3(pod->pos, {pod->orient.m[0] >> 6, pod->orient.m[1] >> 6, pod->orient.m[2] >> 6});
    }
}

// The target's alarm counts missiles still tracking it: one off per missile, whatever ends it.
void StopTracking(SimObject* missile) {
    if (missile->target && missile->target->incomingMissiles > 0) --missile->target->incomingMissiles;
    missile->target = nullptr;
}

void StartExplosion(Universe* u, SimObject* o) {
    o->deathPhase = 1;
    o->savedPos = o->pos;
    o->target = nullptr;
    o->deathTimer = 300;
    PlaySoundAt(u, o, kSoundExplosion, kExplosionPriority);
}

}  // namespace

void PlaySoundAt(Universe* u, const SimObject* o, int32_t sound, int32_t priority) {
    int32_t slot = ObjectIndex(*u, o);
    if (slot < 0) return;
    const View& view = u->views[std::clamp(u->activeView, 0, kMaxViews - 1)];
    PlayEffectSoundAt(*u, view.cameraSpacePos[slot], sound, priority);
}

// --- The pass ------------------------------------------------------------------------------

namespace {

// What the filter of the pass reads of every slot: the box around its position and its
// three swept points (prevPos, midPos, quarterPos). The table's records are large and the
// pass looks at each slot from every live object, so the boxes are gathered once, bucketed
// by x cell, and gathered again only after a handler may have changed the table. The filter
// keeps a superset of the pairs that can do anything; each kept pair is then tested on the
// table itself, exactly as the all-pairs loop tests it.
constexpr int kCellShift = 9;              // x cells of 512 units
constexpr int32_t kCellWidth = 1 << kCellShift;
constexpr int kBuckets = 128;              // cells folded onto buckets; wider boxes apart
constexpr int kWideBucket = kBuckets, kFreeBucket = kBuckets + 1;
constexpr int kLanes = 4;
constexpr int32_t kSmall = 1 << 30;
constexpr int64_t kWideReach = 16;         // cells from which every box is read in slot order

struct PassTable {
    // What the rest was built from: the state, the group reference and the four positions
    // of every slot.
    struct Source {
        int32_t state = kSlotFree;
        uint32_t groupRef = 0;
        Vec3 pos, prevPos, midPos, quarterPos;
    };
    Source source[kMaxObjects];
    bool small = true;   // every coordinate of a used slot within +-2^30: no 32-bit wrap
    // The highest low and the lowest high bound of the used boxes on each axis: a seeker's
    // box reaching past both on every axis meets every box.
    int32_t maxLow[3] = {}, minHigh[3] = {};
    uint64_t used[(kMaxObjects + 63) / 64] = {};
    uint64_t live[(kMaxObjects + 63) / 64] = {};   // slots in state kSlotLive: all turrets may take
    int32_t bucketStart[kBuckets + 3] = {};
    // The boxes in bucket order, padded with boxes that meet nothing.
    uint8_t order[kMaxObjects + kLanes] = {};
    int32_t lowX[kMaxObjects + kLanes], highX[kMaxObjects + kLanes];
    int32_t lowY[kMaxObjects + kLanes], highY[kMaxObjects + kLanes];
    int32_t lowZ[kMaxObjects + kLanes], highZ[kMaxObjects + kLanes];
    // Per slot, the box of its three swept points: a point within a range of a position
    // lies in it, so a box that misses the range spares the three tests.
    struct Swept {
        int32_t lowX, highX, lowY, highY, lowZ, highZ;
    };
    Swept swept[kMaxObjects];
    // The same boxes in slot order, free slots meeting nothing: a seeker whose reach spans
    // many cells reads them straight through and gets its kept slots as bits in place.
    int32_t slotLowX[kMaxObjects], slotHighX[kMaxObjects];
    int32_t slotLowY[kMaxObjects], slotHighY[kMaxObjects];
    int32_t slotLowZ[kMaxObjects], slotHighZ[kMaxObjects];
};
static_assert(kMaxObjects % kLanes == 0 && 64 % kLanes == 0, "a group of lanes lies in one word of bits");

using SignedLanes = int32_t __attribute__((vector_size(16)));

SignedLanes Load(const int32_t* p) {
    SignedLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bit i set when lane i of a comparison's result is true (all ones).
unsigned LaneBits(SignedLanes meets) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(meets))));
#else
    const SignedLanes weights = {1, 2, 4, 8};
    const SignedLanes w = meets & weights;
    return static_cast<unsigned>(w[0] | w[1] | w[2] | w[3]);
#endif
}

int32_t Min3(int32_t a, int32_t b, int32_t c) { return std::min(std::min(a, b), c); }
int32_t Max3(int32_t a, int32_t b, int32_t c) { return std::max(std::max(a, b), c); }

void GatherTable(const SimObject* table, PassTable* t) {
    struct Box {
        int32_t lowX, highX, lowY, highY, lowZ, highZ;
    };
    Box boxes[kMaxObjects];
    uint8_t bucket[kMaxObjects];
    int32_t count[kBuckets + 2] = {};
    int32_t lowest = 0, highest = 0;
    int32_t maxLow[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::min()};
    int32_t minHigh[3] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::max()};
    for (auto& w : t->used) w = 0;
    for (auto& w : t->live) w = 0;
    for (int j = 0; j < kMaxObjects; ++j) {
        const SimObject& b = table[j];
        t->source[j] = {b.state, b.groupRef, b.pos, b.prevPos, b.midPos, b.quarterPos};
        if (b.state == kSlotFree) {
            bucket[j] = kFreeBucket;
            ++count[kFreeBucket];
            // A box that meets everything: a free slot spares no test.
            constexpr int32_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
            t->swept[j] = {kLow, kHigh, kLow, kHigh, kLow, kHigh};
            t->slotLowX[j] = t->slotLowY[j] = t->slotLowZ[j] = kHigh;
            t->slotHighX[j] = t->slotHighY[j] = t->slotHighZ[j] = kLow;
            continue;
        }
        t->used[j / 64] |= uint64_t{1} << (j % 64);
        t->live[j / 64] |= uint64_t{b.state == kSlotLive} << (j % 64);
        const Vec3 &p = b.pos, &p0 = b.prevPos, &p1 = b.midPos, &p2 = b.quarterPos;
        // The box of all four points is the swept points' box grown to the position.
        const PassTable::Swept sweptBox = {Min3(p0.x, p1.x, p2.x), Max3(p0.x, p1.x, p2.x), Min3(p0.y, p1.y, p2.y),
                                           Max3(p0.y, p1.y, p2.y), Min3(p0.z, p1.z, p2.z), Max3(p0.z, p1.z, p2.z)};
        t->swept[j] = sweptBox;
        Box& box = boxes[j];
        box.lowX = std::min(sweptBox.lowX, p.x), box.highX = std::max(sweptBox.highX, p.x);
        box.lowY = std::min(sweptBox.lowY, p.y), box.highY = std::max(sweptBox.highY, p.y);
        box.lowZ = std::min(sweptBox.lowZ, p.z), box.highZ = std::max(sweptBox.highZ, p.z);
        t->slotLowX[j] = box.lowX, t->slotHighX[j] = box.highX;
        t->slotLowY[j] = box.lowY, t->slotHighY[j] = box.highY;
        t->slotLowZ[j] = box.lowZ, t->slotHighZ[j] = box.highZ;
        lowest = std::min(lowest, Min3(box.lowX, box.lowY, box.lowZ));
        highest = std::max(highest, Max3(box.highX, box.highY, box.highZ));
        maxLow[0] = std::max(maxLow[0], box.lowX), minHigh[0] = std::min(minHigh[0], box.highX);
        maxLow[1] = std::max(maxLow[1], box.lowY), minHigh[1] = std::min(minHigh[1], box.highY);
        maxLow[2] = std::max(maxLow[2], box.lowZ), minHigh[2] = std::min(minHigh[2], box.highZ);
        bool wide = int64_t{box.highX} - box.lowX >= kCellWidth;
        int k = wide ? kWideBucket : static_cast<int>((box.lowX >> kCellShift) & (kBuckets - 1));
        bucket[j] = static_cast<uint8_t>(k);
        ++count[k];
    }
    t->small = lowest > -kSmall && highest < kSmall;
    for (int axis = 0; axis < 3; ++axis) t->maxLow[axis] = maxLow[axis], t->minHigh[axis] = minHigh[axis];
    int32_t next[kBuckets + 2];
    int32_t at = 0;
    for (int k = 0; k < kBuckets + 2; ++k) {
        t->bucketStart[k] = next[k] = at;
        at += count[k];
    }
    t->bucketStart[kBuckets + 2] = at;
    for (int j = 0; j < kMaxObjects; ++j) {
        if (bucket[j] == kFreeBucket) continue;
        int k = next[bucket[j]]++;
        const Box& box = boxes[j];
        t->order[k] = static_cast<uint8_t>(j);
        t->lowX[k] = box.lowX, t->highX[k] = box.highX;
        t->lowY[k] = box.lowY, t->highY[k] = box.highY;
        t->lowZ[k] = box.lowZ, t->highZ[k] = box.highZ;
    }
    // Free slots and the padding: boxes that meet nothing.
    for (int k = t->bucketStart[kFreeBucket]; k < kMaxObjects + kLanes; ++k) {
        t->order[k] = 0;
        t->lowX[k] = t->lowY[k] = t->lowZ[k] = std::numeric_limits<int32_t>::max();
        t->highX[k] = t->highY[k] = t->highZ[k] = std::numeric_limits<int32_t>::min();
    }
}

// Whether the table still holds what `t` was gathered from: everything the filter knows is
// made of these fields alone.
bool StillGathered(const SimObject* table, const PassTable& t) {
    unsigned same = 1;
    for (int j = 0; j < kMaxObjects; ++j) {
        const SimObject& b = table[j];
        const PassTable::Source& s = t.source[j];
        same &= unsigned{b.state == s.state} & unsigned{b.pos == s.pos} & unsigned{b.prevPos == s.prevPos} &
                unsigned{b.midPos == s.midPos} & unsigned{b.quarterPos == s.quarterPos} &
                unsigned{b.groupRef == s.groupRef};
    }
    return same != 0;
}

// Near(a, point, range) with a's margin already in `limit`: |d| < limit on every axis.
bool Within(Vec3 centre, Vec3 point, int64_t limit) {
    uint64_t span = static_cast<uint64_t>(2 * limit - 1);
    auto in = [limit, span](int32_t p, int32_t c) {
        return unsigned{static_cast<uint64_t>(int64_t{p} - c + limit - 1) < span};
    };
    return (in(point.x, centre.x) & in(point.y, centre.y) & in(point.z, centre.z)) != 0;
}

// Whether some point of the box may be Within(centre, point, limit): false only when none is.
bool BoxMeets(const PassTable::Swept& b, Vec3 centre, int64_t limit) {
    auto meets = [limit](int32_t low, int32_t high, int32_t c) {
        return unsigned{int64_t{low} < c + limit} & unsigned{int64_t{high} > c - limit};
    };
    return (meets(b.lowX, b.highX, centre.x) & meets(b.lowY, b.highY, centre.y) & meets(b.lowZ, b.highZ, centre.z)) != 0;
}

// What a's side of every pair can do, fixed while the table is unchanged.
struct Seeker {
    int32_t objectClass = 0;
    int32_t turretCount = 0;
    bool turrets = false;
    int32_t side = 0;
    int32_t proximity = 0;      // kProximityRange + margin
    int32_t sweep = 0;          // kSweepRange + margin
    int32_t reach = 0;          // how far from a anything it can do lies
    int32_t targetSlot = -1;    // a missile's alarm concerns its target only
    bool idle = false;          // nothing at all: exploding, no turrets, no pilot, no target
    Vec3 pos;                   // a's position, the centre of everything above
    friend bool operator==(const Seeker&, const Seeker&) = default;
};

Seeker SeekerOf(Universe* u, const SimObject* table, const SimObject& a) {
    Seeker s;
    s.side = SideOf(u, a);
    s.objectClass = ObjectClass(a);
    s.turretCount = TurretCount(a);
    s.turrets = s.turretCount > 0;
    int32_t margin = s.objectClass == kClassCapital ? 1024 : 32;
    s.proximity = kProximityRange + margin;
    s.sweep = kSweepRange + margin;
    // Turrets may take any live object within the proximity box; hits need a swept point
    // within the sweep box, and a break-away a fighter within 80 (less than the sweep).
    bool reactToAll = s.turrets && (s.objectClass == kClassFighter || s.objectClass == kClassCapital ||
                                    s.objectClass == kClassOther);
    bool reactToClose = s.objectClass == kClassFighter && a.controller == kControlPilot;
    s.reach = reactToAll ? s.proximity : s.sweep;
    if (s.objectClass == kClassMissile && a.target && a.target >= table && a.target < table + kMaxObjects)
        s.targetSlot = static_cast<int32_t>(a.target - table);
    s.idle = a.deathPhase != 0 && !reactToAll && !reactToClose && s.targetSlot < 0;
    s.pos = a.pos;
    return s;
}

// Whether a's turrets may still take b: only a live ship in its group's place, of another
// side, that none of them aims at yet (the turret module's own tests, which change nothing).
// b's state and reference are the gathered ones, which the table still holds.
bool MayAim(Universe* u, const SimObject& a, const Seeker& s, const SimObject& b, const PassTable::Source& at) {
    if (!s.turrets || at.state != kSlotLive) return false;
    Group* g = GroupOf(u, at.groupRef);
    uint32_t ship = at.groupRef >> 16;
    if (!g || ship >= static_cast<uint32_t>(kMaxShipsPerGroup) || g->ships[ship] != &b || g->side == s.side) return false;
    for (int32_t i = 0; i < s.turretCount; ++i)
        if (a.turretTarget[i] == at.groupRef) return false;
    return true;
}

// Whether the proximity reaction of a to b can do anything; the reaction itself decides the rest.
bool MayReact(Universe* u, const SimObject& a, const Seeker& s, const SimObject& b, const PassTable::Source& at,
              bool* breaksAway) {
    *breaksAway = false;
    switch (s.objectClass) {
        case kClassFighter: {
            int32_t classB = ObjectClass(b);
            if (classB == kClassCapital) return false;
            *breaksAway = a.controller == kControlPilot && classB == kClassFighter && Within(a.pos, at.pos, 80 + 32);
            return *breaksAway || MayAim(u, a, s, b, at);
        }
        case kClassCapital:
        case kClassOther: return MayAim(u, a, s, b, at);
        case kClassMissile: return a.target == &b;
        default: return false;
    }
}

constexpr int kWords = (kMaxObjects + 63) / 64;

// The used slots whose box meets the box of half-size r around `centre` (small coordinates
// only), as bits in slot order; a superset may be given. A box narrower than a cell that
// meets it starts in one of the cells from centre.x - r - cell to centre.x + r; wider ones
// are always looked at.
void Meeting(const PassTable& t, Vec3 centre, int32_t r, uint64_t* bits) {
    for (int w = 0; w < kWords; ++w) bits[w] = 0;
    const int32_t c[3] = {centre.x, centre.y, centre.z};
    bool all = true;
    for (int axis = 0; axis < 3; ++axis)
        all = all && int64_t{t.maxLow[axis]} < int64_t{c[axis]} + r && int64_t{t.minHigh[axis]} > int64_t{c[axis]} - r;
    if (all) {
        for (int w = 0; w < kWords; ++w) bits[w] = t.used[w];
        return;
    }
    // The centre's coordinates are small too: these bounds stay within 32 bits.
    const SignedLanes lowX = SignedLanes{} + (centre.x - r), highX = SignedLanes{} + (centre.x + r);
    const SignedLanes lowY = SignedLanes{} + (centre.y - r), highY = SignedLanes{} + (centre.y + r);
    const SignedLanes lowZ = SignedLanes{} + (centre.z - r), highZ = SignedLanes{} + (centre.z + r);
    int64_t firstCell = (int64_t{centre.x} - r - kCellWidth) >> kCellShift;
    int64_t lastCell = (int64_t{centre.x} + r) >> kCellShift;
    if (lastCell - firstCell + 1 >= kWideReach) {
        // Every box meeting it lies in the cells looked at: reading all of them in slot order
        // keeps the same slots.
        for (int k = 0; k < kMaxObjects; k += kLanes) {
            SignedLanes meets = (Load(t.slotLowX + k) < highX) & (Load(t.slotHighX + k) > lowX) &
                                (Load(t.slotLowY + k) < highY) & (Load(t.slotHighY + k) > lowY) &
                                (Load(t.slotLowZ + k) < highZ) & (Load(t.slotHighZ + k) > lowZ);
            bits[k / 64] |= uint64_t{LaneBits(meets)} << (k % 64);
        }
        return;
    }
    auto look = [&](int first, int last) {
        for (int k = first; k < last; k += kLanes) {
            // Lanes past `last` belong to later buckets or the padding: kept only if they meet
            // the box too, which is still a superset.
            SignedLanes meets = (Load(t.lowX + k) < highX) & (Load(t.highX + k) > lowX) &
                                (Load(t.lowY + k) < highY) & (Load(t.highY + k) > lowY) &
                                (Load(t.lowZ + k) < highZ) & (Load(t.highZ + k) > lowZ);
            for (unsigned lanes = LaneBits(meets); lanes != 0; lanes &= lanes - 1) {
                const int slot = t.order[k + std::countr_zero(lanes)];
                bits[slot / 64] |= uint64_t{1} << (slot % 64);
            }
        }
    };
    // The cells' buckets lie one after the other (the wide one after the last), so they are
    // read as one run, or two where the cells wrap round the fold.
    const int first = static_cast<int>(firstCell & (kBuckets - 1)), last = static_cast<int>(lastCell & (kBuckets - 1));
    if (first <= last) {
        if (last == kBuckets - 1) {
            look(t.bucketStart[first], t.bucketStart[kFreeBucket]);
            return;
        }
        look(t.bucketStart[first], t.bucketStart[last + 1]);
    } else {
        look(t.bucketStart[first], t.bucketStart[kFreeBucket]);
        look(t.bucketStart[0], t.bucketStart[last + 1]);
        return;
    }
    look(t.bucketStart[kWideBucket], t.bucketStart[kFreeBucket]);
}

// The slots from `from` on that the filter keeps for a, in slot order: those whose box meets
// a's box of half-size `sweep` (a hit needs a swept point there), and the live ones whose box
// meets a's box of half-size `reach` (turrets take only live ships). A table with far-off
// coordinates keeps every used slot.
int Candidates(const PassTable& t, const SimObject& a, const Seeker& s, int from, int* out) {
    if (s.idle) return 0;
    uint64_t keep[kWords];
    if (t.small) {
        Meeting(t, a.pos, s.reach, keep);
        if (s.reach > s.sweep) {
            // Within the sweep a slot is kept whatever its state.
            uint64_t near[kWords];
            Meeting(t, a.pos, s.sweep, near);
            for (int w = 0; w < kWords; ++w) keep[w] = (keep[w] & t.live[w]) | near[w];
        }
        if (s.targetSlot >= 0) keep[s.targetSlot / 64] |= uint64_t{1} << (s.targetSlot % 64);
        for (int w = 0; w < kWords; ++w) keep[w] &= t.used[w];
    } else {
        for (int w = 0; w < kWords; ++w) keep[w] = t.used[w];
    }
    int n = 0;
    for (int w = from / 64; w < kWords; ++w) {
        uint64_t word = keep[w];
        if (w == from / 64) word &= ~uint64_t{0} << (from % 64);
        while (word) {
            out[n++] = w * 64 + std::countr_zero(word);
            word &= word - 1;
        }
    }
    return n;
}

// PointInside(a, LocalPoint(a, q), radius), with the plain box of an object without a
// model worked out here.
bool Inside(const SimObject& a, Vec3 q, int32_t radius) {
    // LocalPoint, written out so that it stays in the loop.
    const int shift = a.scaleShift & 31;
    const int32_t dx = Wrap32(int64_t{Wrap32(int64_t{q.x} - a.pos.x)} * 8) >> shift;
    const int32_t dy = Wrap32(int64_t{Wrap32(int64_t{q.y} - a.pos.y)} * 8) >> shift;
    const int32_t dz = Wrap32(int64_t{Wrap32(int64_t{q.z} - a.pos.z)} * 8) >> shift;
    const int32_t* m = a.orientReversed.m;
    auto row = [&](int i) {
        return Wrap32(int64_t{m[3 * i]} * dx + int64_t{m[3 * i + 1]} * dy + int64_t{m[3 * i + 2]} * dz) >> 15;
    };
    const Vec3 p = {row(0), row(1), row(2)};
    if (a.model) return PointInside(a, p, radius) != 0;
    auto in = [radius](int32_t c) { return c > -radius && c < radius; };
    return in(p.x) && in(p.y) && in(p.z);
}

int32_t SweptRadius(const SimObject& b) {
    if (b.state == kSlotBolt) return kBoltRadius;
    if (ObjectClass(b) == kClassMissile) {
        int32_t fuse = b.params[missile::kFuse];
        return fuse == 0 ? 500 : fuse;
    }
    return kObjectRadius;
}

}  // namespace

void CollisionPass(Universe* u) {
    if (u->objects.size() != static_cast<size_t>(kMaxObjects)) return;
    SimObject* table = u->objects.data();
    // Scratch, not state: GatherTable writes every field that is read afterwards, so nothing
    // carries from one pass (or one universe) to the next; kept only to spare clearing it.
    static thread_local PassTable gathered;
    int candidates[kMaxObjects];
    GatherTable(table, &gathered);
    for (int i = 0; i < kMaxObjects; ++i) {
        SimObject* a = &table[i];
        if (a->state != kSlotLive) continue;
        Seeker seeker = SeekerOf(u, table, *a);
        int count = Candidates(gathered, *a, seeker, 0, candidates);
        for (int c = 0; c < count; ++c) {
            int j = candidates[c];
            if (j == i) continue;
            SimObject* b = &table[j];
            // Until a handler reports a change the table holds what was gathered: its state
            // and positions are read from the gathered copy, which spares b's record.
            const PassTable::Source& at = gathered.source[j];
            if (at.state == kSlotFree) continue;
            if (at.state == kSlotBolt && b->shooter == a) continue;
            if (!Within(a->pos, at.pos, seeker.proximity)) continue;
            // Turret targets and alarms touch nothing the filter reads; a break-away steers
            // a computer pilot, which belongs to another module.
            bool changed = false;
            if (MayReact(u, *a, seeker, *b, at, &changed)) {
                // A capital ship's or an object's reaction is the turrets' choice, whose
                // tests MayAim has just made.
                if (seeker.objectClass == kClassCapital || seeker.objectClass == kClassOther)
                    AimNextTurret(a, seeker.turretCount, at.groupRef);
                else
                    ProximityReaction(u, a, b);
            }
            // The hit handler ignores anything already exploding or sparking: no need to look.
            if (BoxMeets(gathered.swept[j], a->pos, seeker.sweep) && a->deathPhase == 0 && b->deathPhase == 0) {
                const Vec3* points[3] = {&at.prevPos, &at.midPos, &at.quarterPos};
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
            // A hit may reach other modules (pilots, events): read the table again. When
            // neither the table nor a changed as the filter sees them, the rest of the list
            // is what the filter would give again.
            if (changed) {
                bool tableSame = StillGathered(table, gathered);
                if (!tableSame) GatherTable(table, &gathered);
                Seeker now = SeekerOf(u, table, *a);
                if (!tableSame || !(now == seeker)) {
                    seeker = now;
                    count = Candidates(gathered, *a, seeker, j + 1, candidates);
                    c = -1;
                }
            }
        }
    }
}

void ProximityReaction(Universe* u, SimObject* a, SimObject* b) {
    switch (ObjectClass(*a)) {
        case kClassFighter:
            if (ObjectClass(*b) == kClassCapital) return;
            if (a->controller == kControlPilot && ObjectClass(*b) == kClassFighter && Near(a, b->pos, 80))
                BreakAway(*a);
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
            b->deathPhase = a->params[fighter::kShieldsNow] > 0 ? 3 : 2;
            b->sparkSize = 256;
        } else if (classA == kClassCapital) {
            b->deathPhase = a->params[capital::kShieldsNow] >= 1 ? 3 : 2;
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
            Damage(u, a, b->params[missile::kDamage], b->params[missile::kHullFactor]);
            Destroy(u, b);
            b->hitClass = classA;
            if (a == FollowedObject(u))
                PlayEffectSound(*u, kSoundMissileHit, 0, kHitPriority);
            else
                PlaySoundAt(u, b, kSoundHitHull, kHitPriority);
            return;
        }
        if (classB == kClassOther && b->params[other::kCollides] == 0) return;
        if (!foundation::gEngine.collisions && (a == u->player || b == u->player)) return;
        Ram(u, a, b);
        return;
    }
    if (classA == kClassOther && a->params[other::kCollides] != 0) Ram(u, a, b);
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
        if (groupShip) RaiseEvent(*u, 7, AnyShipOf(v->groupRef));
    }
    if (v->state != kSlotLive) return;
    int32_t overflow = 0;
    int32_t objectClass = ObjectClass(*v);
    switch (objectClass) {
        case kClassFighter:
            overflow = Absorb(&v->params[fighter::kShieldsNow], amount);
            if (overflow > 0) {
                v->params[fighter::kHullNow] = Wrap32(int64_t{v->params[fighter::kHullNow]} - overflow);
                if (v->params[fighter::kHullNow] < 0) Destroy(u, v);
            }
            for (int i = 0; i < 3; ++i) platform::Rand();
            break;
        case kClassCapital:
            overflow = Absorb(&v->params[capital::kShieldsNow], amount);
            // Only what passes the shields harms the hull (a negative overflow would mend it).
            if (overflow > 0) {
                int64_t loss = int64_t{overflow} + (Wrap32(int64_t{overflow} * hullFactor) >> 8);
                v->params[capital::kHullNow] = Wrap32(v->params[capital::kHullNow] - loss);
                if (v->params[capital::kHullNow] < 0) Destroy(u, v);
            }
            break;
        case kClassMissile: Destroy(u, v); return;
        case kClassOther:
            if (v->params[other::kHardness] >= 1) {
                v->params[other::kHardness] = Wrap32(int64_t{v->params[other::kHardness]} - amount);
                if (v->params[other::kHardness] < 0) Destroy(u, v);
            }
            return;
        default: return;
    }
    if (overflow >= 1) {
        v->hullHit = 1;
        if (groupShip) RaiseEvent(*u, 8, AnyShipOf(v->groupRef));
    }
}

void BoltHit(Universe* u, SimObject* v, SimObject* bolt) {
    SimObject* s = Alive(bolt->shooter) ? bolt->shooter : nullptr;
    v->lastAttacker = s ? static_cast<int32_t>(s->groupRef) : -1;
    int32_t damage = 0;
    if (s) {
        switch (ObjectClass(*s)) {
            case kClassFighter: damage = s->params[fighter::kLaserDamage]; break;
            case kClassCapital: damage = s->params[capital::kLaserDamage]; break;
            case kClassOther: damage = s->params[other::kLaserDamage]; break;
            default: break;
        }
    }
    if (damage < 1) damage = 1;
    if (v->controller == kControlPilot) HitReaction(*u, *v, s);
    bolt->target = v;
    Damage(u, v, damage, 256);
    if (v == FollowedObject(u))
        PlayEffectSound(*u, kSoundHit, 0, kHitPriority);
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
        b->effect = CreateEffect(*u, r);
        return;
    }
    // deathTimer (500 ms from the hit) bounds the spark should its effect never report an end.
    b->deathTimer = Wrap32(int64_t{b->deathTimer} - u->frameTime);
    if (!EffectRunning(b->effect) || b->deathTimer < 0) RemoveObject(u, b);
}

void RegenerateShields(Universe* u, SimObject* o) {
    if (o->state != kSlotLive || ObjectClass(*o) != kClassFighter) return;
    if (o->params[fighter::kShieldsNow] >= o->params[fighter::kShields]) return;
    int32_t& left = o->params[fighter::kShieldRegenLeft];
    left = Wrap32(int64_t{left} - u->frameTime);
    if (left >= 0) return;
    int32_t interval = o->params[fighter::kShieldRegenInterval];
    left = Wrap32(int64_t{left} + (interval == 0 ? 2500 : interval));
    if (o->params[fighter::kShieldsNow] < 1 && o->params[fighter::kHullNow] < o->params[fighter::kHull])
        ++o->params[fighter::kHullNow];
    else
        ++o->params[fighter::kShieldsNow];
}

void CapitalSmoke(Universe* u, SimObject* o) {
    auto fifths = [](int32_t now, int32_t most, int32_t none) {
        if (most == 0) return none;
        return static_cast<int32_t>(std::max<int64_t>(int64_t{5} * now / most, 0));
    };
    int32_t a = fifths(o->params[capital::kShieldsNow], o->params[capital::kShields], 5);
    int32_t b = fifths(o->params[capital::kHullNow], o->params[capital::kHull], 0);
    int32_t emitters = static_cast<int32_t>(std::clamp<int64_t>(8 - (int64_t{a} + b), 0, 5));
    for (int32_t k = 0; k < emitters; ++k) {
        if (o->smoke[k]) {
            AdvanceEffect(o->smoke[k], u->frameTime);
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
        o->smoke[k] = CreateEffect(*u, r);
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
                    StopTracking(o);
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
                RecordView(*u);
            }
            x.target = nullptr;
            if (x.controller == kControlPilot) {
                SimObject* enemy = NearestEnemyFighter(*u, x);
                if (enemy == o) enemy = nullptr;
                x.target = enemy;
                if (!enemy || !Near(&x, enemy->pos, 10000)) x.aiState = 1;
            }
        } else {
            if (ObjectClass(x) == kClassMissile) StopTracking(&x);
            x.target = nullptr;
            x.aiState = 1;
        }
    }
    // No view may keep looking at a slot that is going away, even one no fighter aimed at;
    // the active view's change goes to the film as above.
    for (View& v : u->views) {
        if (v.lookTarget != o) continue;
        v.lookTarget = nullptr;
        if (&v == &view) RecordView(*u);
    }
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
    o->effect = CreateEffect(*u, r);
}

void FinishDestroyed(Universe* u, SimObject* o) {
    int32_t objectClass = ObjectClass(*o);
    if (objectClass != kClassFighter && objectClass != kClassCapital && objectClass != kClassPlanet) {
        RemoveObject(u, o);
        return;
    }
    uint32_t ref = o->groupRef;
    if (!RaiseEvent(*u, 0, ref)) return;  // brought back for another wave
    if (o->command != kCommandLeave) RecordOutcome(*u, ref, kShipDestroyed, o->lastAttacker);
    bool wasPlayer = o == u->player;
    Group* group = IsGroupShip(u, o) ? GroupOf(u, ref) : nullptr;
    RemoveObject(u, o);
    if (group) {
        bool anyLeft = false;
        for (SimObject* ship : group->ships) anyLeft = anyLeft || (ship && ship->state == kSlotLive);
        if (!anyLeft) RaiseEvent(*u, 2, AnyShipOf(ref));
    }
    if (wasPlayer || u->objectCount == 0) EndMission(u);
}

void LeaveMission(Universe* u, SimObject* o) {
    RecordOutcome(*u, o->groupRef, kShipLeft, -1);
    TargetDestroyed(u, o);
    o->deathPhase = 6;
    FinishDestroyed(u, o);
}

}  // namespace sim
