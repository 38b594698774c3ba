/*
 * Runs the combat part of a ship's frame: charging energy, building a lock, firing bolts and
 * missiles, working turrets and steering missiles in flight. The ship's parameters hold the shared
 * state, so a shot spends energy and sets a countdown that later steps run down. SelectBay copies
 * a missile kind's lock cone and time to the ship, UpdateLock builds progress against them,
 * FireMissile hands all three to the new missile, and GuideMissile turns them into steering
 * strength. Turrets work from group references stored by AssignTurretTarget, which TurretStep
 * reads and TurretFire resolves again at each shot, because the ship may be gone by then.
 */
#include "sim/weapons.h"

#include <algorithm>

#include "assets/object_params.h"
#include "foundation/engine.h"
#include "foundation/language.h"
#include "platform/random.h"
#include "sim/damage.h"
#include "sim/groups.h"
#include "sim/motion.h"
#include "sim/pilots.h"
#include "sim/sound.h"
#include "sim/universe.h"

namespace sim {

namespace capital = assets::capital;
namespace fighter = assets::fighter;
namespace missile = assets::missile;
namespace other = assets::other;

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr int32_t kLaserPriority = 100;
constexpr int32_t kWeaponPriority = 150;
constexpr uint32_t kNoTurretTarget = 0xFFFFFFFFu;

Vec3 Row0(const SimObject& o) { return {o.orient.m[0], o.orient.m[1], o.orient.m[2]}; }

// Subtracts in 64 bits and stops at 0. The floor matters because the refire tests compare with
// exactly 0, so a countdown that went negative would block firing.
int32_t Decrease(int32_t value, int32_t dt) { return std::max<int64_t>(int64_t{value} - dt, 0); }

// A mount in world coordinates: pos + ((model-to-world(mount) << scaleShift) >> shift).
Vec3 MountPosition(const SimObject& o, Vec3 mount, int32_t shift) {
    Vec3 w = foundation::MatVec(o.orientTransposed, mount);
    // Masking keeps both shift counts within 0 ... 31. A component of 100 with scaleShift 2 and
    // shift 3 becomes 400, then 50.
    int up = o.scaleShift & 31, down = shift & 31;
    auto one = [&](int32_t c) { return Wrap32(int64_t{c} << up) >> down; };
    return foundation::Add3(o.pos, {one(w.x), one(w.y), one(w.z)});
}

// The n-th mount of `kind`, counting only that kind from 0; false when there is none.
bool NthMount(const SimObject& o, int32_t kind, int32_t n, Vec3* out) {
    if (!o.type) return false;
    int32_t seen = 0;
    for (const MountPoint& m : o.type->mounts) {
        if (m.kind != kind) continue;
        if (seen++ == n) {
            *out = m.pos;
            return true;
        }
    }
    return false;
}

Group* GroupOf(Universe* u, uint32_t groupRef) {
    if (!u->scenery) return nullptr;
    // The low 16 bits of a reference are the group and the high 16 bits the ship's slot in it:
    // 0x00030001 is slot 3 of group 1.
    uint32_t g = groupRef & 0xFFFFu;
    if (g >= static_cast<uint32_t>(std::min(u->scenery->groupCount, kMaxGroups))) return nullptr;
    return &u->scenery->groups[g];
}

// An object without a valid group counts as side 0, which also decides its bolt colour and whom
// its turrets accept as an enemy.
int32_t SideOf(Universe* u, const SimObject& o) {
    Group* g = GroupOf(u, o.groupRef);
    return g ? g->side : 0;
}

// The group ship a reference names, when it still has its slot in the group.
SimObject* GroupShip(Universe* u, uint32_t ref) {
    Group* g = GroupOf(u, ref);
    uint32_t s = ref >> 16;
    if (!g || s >= static_cast<uint32_t>(kMaxShipsPerGroup)) return nullptr;
    SimObject* ship = g->ships[s];
    return ship && ship->state == kSlotLive ? ship : nullptr;
}

// A bolt slot made live: flying, aimed along `direction`, fired by `ship`.
SimObject* CreateBolt(Universe* u, SimObject* ship, Vec3 at, Vec3 direction, int32_t life, int32_t colour) {
    SimObject* b = CreateObject(u, at.x, at.y, at.z, -1);
    if (!b) return nullptr;
    b->state = kSlotBolt;
    b->deathPhase = 0;
    b->scaleShift = 0;
    // Only the first row of the matrix, the forward axis, is written here, and it must be in place
    // before RebuildDerived runs.
    b->orient.m[0] = direction.x;
    b->orient.m[1] = direction.y;
    b->orient.m[2] = direction.z;
    RebuildDerived(b);
    b->shooter = ship;
    b->lifeLeft = life;
    b->boltColour = colour;
    // Its sweep starts where it is made, not at the origin of a reset slot.
    b->prevPos = b->midPos = b->quarterPos = b->threeQuarterPos = b->pos;
    return b;
}

// Reload of a capital ship's or class-5 object's turret: its time plus 0 ... 2000 ms.
int32_t RandomReload(int32_t base) {
    int32_t wait = base == 0 ? 4000 : base;
    // With a base of 0 and a draw of 16383 the wait is 4000 + 16383 * 2000 / 32767 = 4999 ms.
    return Wrap32(int64_t{wait} + (platform::Rand() * 2000) / 32767);
}

// Carries out the ship's pending command number. Commands 2 ... 4 select bays 0 ... 2, while 5 ...
// 7 select the same bays and launch at once. Numbers without a case do nothing.
void RunCommand(Universe* u, SimObject* o) {
    switch (o->command) {
        case 1: FireMissile(u, o, o->missileBay); break;
        case 2: case 3: case 4: SelectBay(o, o->command - 2); break;
        case 5: case 6: case 7:
            // Selecting comes first because FireMissile copies the ship's lock cone and time into
            // the missile, and these must belong to the bay being fired.
            SelectBay(o, o->command - 5);
            FireMissile(u, o, o->command - 5);
            break;
        // The pose is written through o->type, so any other object pointing to the same type
        // record sees the change too.
        case 11: if (o->type) o->type->attackPose = 1; break;
        case 12: if (o->type) o->type->attackPose = 0; break;
        case 13: o->params[fighter::kAlternate] = o->params[fighter::kAlternate] ? 0 : 1; break;
        case kCommandLeave: LeaveMission(u, o); break;
        case 18:
            if (Group* g = GroupOf(u, o->groupRef)) g->formation = (g->formation + 1) % 6;
            break;
        default: break;
    }
}

}  // namespace

SimObject* FollowedObject(Universe* u) {
    // The clamp keeps the index inside the view array whatever activeView holds.
    int v = std::clamp(u->activeView, 0, kMaxViews - 1);
    return u->views[v].followed;
}

int32_t TurretCount(const SimObject& o) {
    int32_t n = 0;
    switch (ObjectClass(o)) {
        case kClassFighter: n = o.params[fighter::kTurrets]; break;
        case kClassCapital: n = o.params[capital::kLasers]; break;
        case kClassOther: n = o.params[other::kLasers]; break;
        default: break;
    }
    // TurretStep and AssignTurretTarget use this count to index the turret arrays, so it must stay
    // within 0 ... 16 even when the parameter does not.
    return std::clamp(n, 0, 16);
}

int32_t GunMountCount(const SimObject& o) {
    if (!o.type) return 0;
    return static_cast<int32_t>(std::count_if(o.type->mounts.begin(), o.type->mounts.end(),
                                              [](const MountPoint& m) { return m.kind == 4; }));
}

void FighterStep(Universe* u, SimObject* o) {
    int32_t dt = u->frameTime;
    int32_t store = o->params[fighter::kEnergyStore];
    if (store == 0) store = kDefaultEnergyStore;
    int32_t& energy = o->params[fighter::kEnergyNow];
    // Energy grows by one unit per ms up to the store: 19980 with a frame of 50 gives 20000, not
    // 20030. The 64-bit sum cannot overflow before the limit is applied.
    energy = static_cast<int32_t>(std::min<int64_t>(int64_t{energy} + dt, store));
    UpdateLock(u, o);
    // Firing puts the ship into its attack pose; a destroyed ship keeps its 15 or 16.
    if (o->fireLaser && o->type && !o->type->attackPose && o->command < kCommandDestroyed) o->command = 11;
    // When the motion returns false the rest of the step is dropped, including shots, refire
    // countdowns and the command.
    if (!FighterMotion(u, o)) return;
    if (o->fireLaser) FireLasers(u, o);
    if (o->selectAhead) TargetAhead(*u, *o);
    // The laser countdown runs after FireLasers, so the frame of the shot already counts towards
    // the reload. With a refire of 200 and frames of 50 it reaches 0 in the third frame after the
    // shot, and the next shot falls in the fourth, 200 ms later.
    o->params[fighter::kRefireLeft] = Decrease(o->params[fighter::kRefireLeft], dt);
    o->params[fighter::kMissileRefireLeft] = Decrease(o->params[fighter::kMissileRefireLeft], dt);
    FighterSpeed(u, o);
    // Launches happen here, after the missile countdown above, so a new kMissileRefire is first
    // reduced in the next step.
    RunCommand(u, o);
    if (o->state != kSlotLive) return;  // it left the mission
    if (o->missileAlarmDelay > 0) o->missileAlarmDelay = Wrap32(int64_t{o->missileAlarmDelay} - dt);
    if (o->params[fighter::kTurrets] != 0) TurretStep(u, o);
    CheckRoutePoint(*u, *o);
}

void FireLasers(Universe* u, SimObject* o) {
    if (o->params[fighter::kRefireLeft] != 0) return;
    int32_t cost = o->params[fighter::kShotCost] == 0 ? kDefaultShotCost : o->params[fighter::kShotCost];
    if (o->params[fighter::kEnergyNow] < cost) return;
    // The cost is paid once, before the fire mode is chosen, so a salvo from four guns costs the
    // same as a single bolt in alternate fire.
    o->params[fighter::kEnergyNow] = Wrap32(int64_t{o->params[fighter::kEnergyNow]} - cost);
    int32_t colour = SideOf(u, *o) != 0 ? 5 : 18;
    int32_t shift = foundation::gEngine.zoomShift;
    Vec3 mount;
    const bool hasGuns = NthMount(*o, 4, 0, &mount);
    if (o->params[fighter::kAlternate] != 0) {
        // The cursor moves on before the bolt is made. With two guns it goes 0, 1, 0, and the
        // value read first picks the gun for this shot.
        int32_t g = o->params[fighter::kNextGun];
        // ">=" rather than "==": a gun count of 0 must not let the cursor run away.
        o->params[fighter::kNextGun] = g + 1 >= o->params[fighter::kGuns] ? 0 : g + 1;
        o->params[fighter::kRefireLeft] = o->params[fighter::kAlternateRefire];
        if (NthMount(*o, 4, g, &mount))
            if (SimObject* b = CreateBolt(u, o, MountPosition(*o, mount, shift), Row0(*o), o->params[fighter::kBoltLife], colour))
                b->command = 9;
    } else {
        o->params[fighter::kRefireLeft] = o->params[fighter::kRefire];
        // The salvo ends at the first gun number without a kind-4 mount, or when no slot can be
        // had for another bolt.
        for (int32_t g = 0; NthMount(*o, 4, g, &mount); ++g) {
            SimObject* b = CreateBolt(u, o, MountPosition(*o, mount, shift), Row0(*o), o->params[fighter::kBoltLife], colour);
            if (!b) break;
            b->command = 9;
        }
    }
    // The sound is for the followed ship alone, and the range test guards the table lookup against
    // an object without a type number.
    if (hasGuns && FollowedObject(u) == o && o->typeId >= 0 && o->typeId < kObjectTypeCount)
        PlayEffectSound(*u, ObjectTypeTable[o->typeId].laserSound, 0, kLaserPriority);
}

void UpdateLock(Universe* u, SimObject* o) {
    if (!o->target) return;
    Vec3 d = foundation::Normalize15(foundation::Sub3(o->target->pos, o->pos));
    // The dot product is the cosine of the angle between nose and target, scaled by about 32768.
    // lockCone is a cosine too, so a larger value means a narrower cone: 30000 asks for the target
    // within about 24 degrees.
    int32_t a = foundation::Dot3(d, Row0(*o));
    int32_t dt = u->frameTime;
    if (a <= o->lockCone)
        o->lockProgress = Decrease(o->lockProgress, dt);
    else
        o->lockProgress = static_cast<int32_t>(std::min<int64_t>(int64_t{o->lockProgress} + dt, o->lockTime));
}

void SelectBay(SimObject* o, int32_t bay) {
    if (bay < 0 || bay > 2) return;
    o->missileBay = bay;
    int32_t kind = o->params[fighter::kBay1Kind + bay];
    if (kind < 0 || kind >= 6) return;
    int32_t typeId = MissileKindTable[kind].typeId;
    // The type is loaded only to read two parameters and is released again at once. If it cannot
    // be loaded, the bay is still selected but the ship keeps its previous cone and time.
    if (ObjectType* missile = LoadObjectType(typeId)) {
        o->lockCone = missile->params[assets::missile::kLockCone];
        o->lockTime = missile->params[assets::missile::kLockTime];
        ReleaseObjectType(typeId);
    }
}

void FireMissile(Universe* u, SimObject* o, int32_t bay) {
    if (bay < 0 || bay > 2) return;
    // Any lock progress above 0 permits a launch. A weak lock is not refused here but makes the
    // missile steer more feebly in GuideMissile.
    if (o->params[fighter::kBay1Now + bay] < 1 || o->params[fighter::kMissileRefireLeft] != 0 || o->lockProgress < 1 || !o->target) return;
    if (FollowedObject(u) == o) PlayEffectSound(*u, kSoundMissile, 0, kWeaponPriority);
    Vec3 launcher;
    if (!NthMount(*o, 5, 0, &launcher)) return;
    int32_t kind = o->params[fighter::kBay1Kind + bay];
    if (kind < 0 || kind >= 6) return;
    Vec3 at = MountPosition(*o, launcher, foundation::gEngine.zoomShift);
    SimObject* m = CreateObject(u, at.x, at.y, at.z, MissileKindTable[kind].typeId);
    if (!m) return;
    if (!m->type) {  // the missile's type cannot be loaded: no missile
        RemoveObject(u, m);
        return;
    }
    SimObject* target = o->target;
    m->deathPhase = 0;
    m->aiState = 0;
    m->target = target;
    m->scaleShift = 0;
    m->invScale = 1.0f;
    m->controller = kControlPilot;
    m->orient = o->orient;
    RebuildDerived(m);
    // The heading is taken from the missile's own matrix, so the launcher's orientation must have
    // been copied first.
    m->heading = Row0(*m);
    m->shooter = o;
    m->lifeLeft = m->params[missile::kFlightTime];
    m->lockProgress = o->lockProgress;
    m->lockTime = o->lockTime;   // the lock quality is judged against the launcher's lock time
    m->lockCone = o->lockCone;
    // For a missile groupRef holds a launch serial, not a group and slot. After 255 the serial
    // goes back to 1, leaving out 0.
    m->groupRef = static_cast<uint32_t>(u->missileSerial);
    u->missileSerial = u->missileSerial >= 255 ? 1 : u->missileSerial + 1;
    m->prevPos = m->midPos = m->quarterPos = m->threeQuarterPos = m->pos;
    o->lastMissile = m;
    o->params[fighter::kMissileRefireLeft] = kMissileRefire;
    --o->params[fighter::kBay1Now + bay];
    ++target->incomingMissiles;
    if (target == FollowedObject(u) &&
        int64_t{u->missionTime} - u->lastMissileWarning > kMissileWarningGap) {
        u->lastMissileWarning = u->missionTime;
        PlayGroupSound(u, kSoundMissileVoice, -1);
        QueueMessage(u, 990 + foundation::LanguageIndex(), "", -1);
    }
}

void GuideMissile(Universe* u, SimObject* m) {
    using foundation::AcosTable;
    int32_t dt = u->frameTime;
    // Steering strength is the share of the lock reached at launch, scaled to 127 and held within
    // 15 ... 127. Progress 500 of 2000 gives 31, and 100 of 2000 gives 6, raised to 15. A lock
    // time of 0 gives full strength.
    int32_t authority = m->lockTime > 0 ? static_cast<int32_t>(std::min<int64_t>(int64_t{m->lockProgress} * 127 / m->lockTime, 127))
                                        : 127;
    authority = std::clamp(authority, 15, 127);
    // Inputs are cleared before the early returns below, so a missile with no target or no
    // correction to make does not keep the last frame's steering.
    m->fireLaser = m->selectAhead = 0;
    m->rollInput = m->pitchInput = m->yawInput = 0;
    SimObject* t = m->target;
    if (!t) return;
    Vec3 row0 = Row0(*m), row1 = {m->orient.m[3], m->orient.m[4], m->orient.m[5]};
    Vec3 trow0 = Row0(*t);
    int32_t s = foundation::Dot3(foundation::Sub3(t->pos, m->pos), trow0) >= 0 ? (140 * row0.x) >> 15 : 0;
    Vec3 aim = foundation::Sub3(t->pos, foundation::Add3(m->pos, {s, s, s}));
    Vec3 d = foundation::Normalize15(aim);
    Vec3 c = foundation::Cross3(row0, d);
    // A zero cross product means the target lies exactly along the nose axis, which leaves no
    // turning axis to work with.
    if (c == Vec3{}) return;
    // The table is read with a 15-bit cosine divided by 4. The cap catches 32768, which would give
    // index 8192, one past the last entry used.
    auto acos = [](int32_t v) { return AcosTable[std::min(v >> 2, 8191)]; };
    int32_t e = foundation::Dot3(foundation::Normalize15(c), row1);
    int32_t angle = e >= 0 ? acos(e) : 16383 - acos(-e);
    // Angles here count 16383 to the half turn, so 8192 is a quarter. When the turning axis is
    // square to row 1, off is near 0 and pitch alone can bring the nose round.
    int32_t off = std::abs(8192 - angle);
    int32_t q = Wrap32(int64_t{foundation::MulShift15(c.x, c.x)} + foundation::MulShift15(c.y, c.y) +
                       foundation::MulShift15(c.z, c.z));
    int32_t r = authority;
    // q is the squared sine of the angle between nose and target in 15-bit scale. Below 11, about
    // one degree, no roll is given and r stays at full authority.
    if (q >= 11) {
        int32_t divisor = Wrap32(int64_t{dt} * m->params[missile::kRoll]) >> 4;
        // The roll input shrinks with the angle left. With a roll parameter of 1000, a frame of 50
        // and off 4096, the divisor is 3125 and r is 83, which authority may cut further.
        r = divisor != 0 ? (off * 64) / divisor : authority;
        int32_t roll = std::min(r, authority);
        m->rollInput = e > 0 ? roll : -roll;
    }
    bool close = Near(t, m->pos, 2048);
    // While the roll is still at its limit the pitch waits, unless the target is within 2048,
    // where both act together.
    if (std::abs(r) >= authority && !close) return;
    int32_t qc = std::clamp(q, -32767, 32767);
    int32_t pitchAngle = qc >= 0 ? 8191 - acos(qc) : acos(-qc) - 8191;
    // Close in, the smaller divisor doubles the pitch response: with parameter 1000, frame 50 and
    // angle 1000 the input is 81 instead of 40, before clamping.
    int32_t divisor = Wrap32(int64_t{m->params[missile::kPitch]} * dt) >> (close ? 6 : 5);
    int32_t p = divisor != 0 ? Wrap32(int64_t{pitchAngle} * 64) / divisor : authority;
    m->pitchInput = std::clamp(p, -authority, authority);
}

void TurretStep(Universe* u, SimObject* o) {
    int32_t n = TurretCount(*o);
    int32_t objectClass = ObjectClass(*o);
    int32_t dt = u->frameTime;
    int32_t look = objectClass == kClassFighter ? n : 10;
    for (int32_t i = 0; i < n; ++i) {
        // A turret whose timer is running only counts down in this step. From 100 with frames of
        // 60 it goes to 40, then -20, and fires in the third step.
        if (o->turretTimer[i] > 0) {
            o->turretTimer[i] = Wrap32(int64_t{o->turretTimer[i]} - dt);
            continue;
        }
        uint32_t target = o->turretTarget[i];
        if (target == kNoTurretTarget) {
            // A turret without a target of its own borrows the first one assigned in the list. The
            // signed comparison skips the empty mark, which reads as -1.
            for (int32_t k = 0; k < std::min(look, 16); ++k)
                if (static_cast<int32_t>(o->turretTarget[k]) >= 0) {
                    target = o->turretTarget[k];
                    break;
                }
            if (target == kNoTurretTarget) continue;
        }
        TurretFire(u, o, target, i);
        if (objectClass == kClassFighter)
            o->turretTimer[i] = o->params[fighter::kTurretRefire] == 0 ? 4000 : o->params[fighter::kTurretRefire];
        else if (objectClass == kClassCapital)
            o->turretTimer[i] = RandomReload(o->params[capital::kTurretRefire]);
        else
            o->turretTimer[i] = RandomReload(o->params[other::kTurretRefire]);
    }
}

void TurretFire(Universe* u, SimObject* o, uint32_t targetRef, int32_t) {
    // Ship indices stop at 9: a group holds ten ships.
    SimObject* target = GroupShip(u, targetRef);
    if (!target) {
        // Turrets can share a target, so the dead reference is cleared from all of them in one
        // pass.
        for (uint32_t& t : o->turretTarget)
            if (t == targetRef) t = kNoTurretTarget;
        return;
    }
    Vec3 muzzle = o->pos;
    if (o->type && !o->type->mounts.empty()) {
        int32_t count = static_cast<int32_t>(o->type->mounts.size());
        for (int32_t tries = 1; tries <= count; ++tries) {
            // Searches from the mount after the last one used and wraps round, trying that one
            // last. With 5 mounts and cursor 3 the order is 4, 0, 1, 2, 3. The double remainder
            // also copes with a negative cursor. If no gun mount exists, the shot leaves from the
            // object's centre.
            int32_t k = ((o->gunCursor % count + count) % count + tries) % count;
            if (o->type->mounts[k].kind == 4) {
                o->gunCursor = k;
                muzzle = MountPosition(*o, o->type->mounts[k].pos, kTurretMuzzleShift);
                break;
            }
        }
    }
    // A fighter's bolts live as long as its guns' (its index 24 is the drift, not a lifetime).
    int32_t life = ObjectClass(*o) == kClassOther     ? o->params[other::kBoltLife]
                   : ObjectClass(*o) == kClassFighter ? o->params[fighter::kBoltLife]
                                                      : o->params[capital::kBoltLife];
    if (life == 0) life = 2000;
    // The aim is at the target's present position, measured from the chosen muzzle, with no lead
    // for its movement.
    Vec3 direction = foundation::Normalize15(foundation::Sub3(target->pos, muzzle));
    CreateBolt(u, o, muzzle, direction, life, 3);
}

void AssignTurretTarget(Universe* u, SimObject* o, SimObject* other) {
    int32_t n = TurretCount(*o);
    if (n <= 0 || !other) return;
    if (ObjectClass(*o) == kClassFighter && ObjectClass(*other) == kClassCapital) return;
    if (!Near(o, other->pos, 20000)) return;
    // The reference must lead back to this very object. That also proves the group exists, which
    // the next line relies on when it reads the side without a null test.
    if (GroupShip(u, other->groupRef) != other) return;
    if (GroupOf(u, other->groupRef)->side == SideOf(u, *o)) return;
    for (int32_t i = 0; i < n; ++i)
        if (o->turretTarget[i] == other->groupRef) return;
    AimNextTurret(o, n, other->groupRef);
}

void AimNextTurret(SimObject* o, int32_t n, uint32_t targetRef) {
    // The turn starts over when the cursor does not fit the given turret count. With three turrets
    // the targets go to 0, 1, 2 and then replace the one in 0.
    if (o->turretCursor < 0 || o->turretCursor >= n) o->turretCursor = 0;
    o->turretTarget[o->turretCursor] = targetRef;
    o->turretCursor = o->turretCursor + 1 >= n ? 0 : o->turretCursor + 1;
}

void MissileAlarm(Universe* u, SimObject* target) {
    // FighterStep runs this delay down and may leave it slightly negative, hence the test for more
    // than 0.
    if (target != FollowedObject(u) || target->missileAlarmDelay > 0) return;
    target->missileAlarmDelay = 3000;
    PlayEffectSound(*u, kSoundMissileAlarm, 0, kWeaponPriority);
}

void CapitalStep(Universe* u, SimObject* o) {
    if (o->params[capital::kLasers] != 0) TurretStep(u, o);
    CapitalMotion(u, o);
    // The state is read again because the motion may have ended the ship's life in this step.
    if (o->state == kSlotLive) CapitalSmoke(u, o);
}

}  // namespace sim
