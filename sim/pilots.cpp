/*
 * Flies the computer's ships: once a tick it turns a ship's aiState, orders and target into
 * control inputs. FighterPilot runs a state machine that picks a point or target and hands it to
 * FlyTo, FlyPrecise or AttackRun, which write roll, pitch, yaw, throttle and the fire request; the
 * pose command, the throttle limit and the friendly-fire test follow, since they work on that
 * result. CapitalPilot uses the same fields differently, as a destination and a motion mode.
 * Evasions and pauses store the interrupted state in resumeState and return to it. Directions are
 * Fixed15, with 32767 standing for one.
 */
#include "sim/pilots.h"

#include <algorithm>
#include <cstdlib>

#include "assets/object_params.h"
#include "foundation/engine.h"
#include "platform/random.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/motion.h"
#include "sim/sound.h"
#include "sim/universe.h"

namespace sim {

namespace capital = assets::capital;
namespace fighter = assets::fighter;

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr int32_t kEngageRange = 16384;   // a group leader this near is attacked
constexpr int32_t kAttackRange = 32000;   // beyond it an attack becomes a chase
constexpr int32_t kLaserRange = 2048;
constexpr int32_t kCapitalLaserRange = 4096;
constexpr int32_t kMissileRange = 4096;
constexpr int32_t kCloseCallRange = 80;
// With draws from 0 to 32767, the range the divisions by 32767 below assume, 568 of 32768 pass:
// about one tick in 58.
constexpr int32_t kMissileDraw = 32200;   // rand() at least this: a missile this tick
constexpr int32_t kSoundSelect = 5;       // "selobj.wav"

bool Live(const SimObject* o) { return o && o->state == kSlotLive; }

Vec3 Row(const foundation::Mat3& m, int r) { return {m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]}; }

// Takes 64 bits so that a product is limited before it is narrowed, not wrapped first.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi)); }

// The speed sits at a different params index for each class, so the class has to be settled before
// params is read.
int32_t CurrentSpeed(const SimObject& o) {
    switch (ObjectClass(o)) {
        case kClassFighter: return o.params[fighter::kSpeedNow];
        case kClassCapital: return o.params[capital::kSpeedNow];
        default: return 0;
    }
}

// Throttle that holds `speedHint` at the ship's top speed, plus `extra`.
int32_t HintThrottle(const SimObject& ship, int32_t speedHint, int32_t extra) {
    int32_t maxSpeed = ship.params[fighter::kMaxSpeed];
    if (maxSpeed <= 0) return 255;
    // A hint of 50 on a ship with top speed 100 and extra 16 gives 128 + 16 = 144. The result may
    // exceed 255; FighterPilot limits it at the end of the tick.
    return Clamp(int64_t{speedHint} * 256 / maxSpeed + extra, -1000000, 1000000);
}

// Throttle is left alone, so a caller that wants another speed must set it after this. An attack
// that turns into a pause keeps the throttle it had.
void ClearControls(SimObject& ship) {
    ship.fireLaser = ship.selectAhead = 0;
    ship.rollInput = ship.pitchInput = ship.yawInput = 0;
}

// The angle (quarter turn 8192) whose cosine is e / 32767.
int32_t AngleOf(int32_t e) {
    // The table covers cosines from 0 to one in 8192 steps, hence the shift by 2. A negative
    // cosine uses acos(-x) = half turn - acos(x): for e = -16384 that is 16383 less about 5461, or
    // 120 degrees.
    if (e >= 0) return foundation::AcosTable[std::min(e >> 2, 8191)];
    return 16383 - foundation::AcosTable[std::min(static_cast<int32_t>((-int64_t{e}) >> 2), 8191)];
}

// The roll input's size D x 64 / ((dt x rate) >> shift), or the value for a zero divisor.
int64_t TurnInput(int32_t amount, int32_t dt, int32_t rate, int shift, int64_t zeroDivisor) {
    // A longer tick or a quicker ship needs less input for the same turn. With dt 16, rate 100 and
    // shift 5 the divisor is 50, so an amount of 40 gives 2560 / 50 = 51. The divisor also becomes
    // zero when dt x rate is merely smaller than the shift can keep, not just when one of them is
    // zero.
    int64_t divisor = (int64_t{dt} * rate) >> shift;
    if (divisor == 0) return zeroDivisor;
    return int64_t{amount} * 64 / divisor;
}

// Sum of the squares of a Fixed15 vector's components (its squared length, Fixed15).
int32_t SquareSum(Vec3 c) {
    // The callers pass the cross product of two unit vectors, so the sum is the squared sine of
    // the angle between them. It is the same for a point ahead and one equally far off astern;
    // callers need the dot product to tell them apart.
    return Wrap32(int64_t{foundation::MulShift15(c.x, c.x)} + foundation::MulShift15(c.y, c.y) +
                  foundation::MulShift15(c.z, c.z));
}

// An arcsine, taken as a quarter turn minus the arccosine. The argument is a squared sine, so the
// result is smaller than the true angle and small errors get gentle corrections: 30 degrees off
// gives q = 8192 and about 1318, where 30 degrees would be 2731.
int32_t PitchAngle(int32_t q) {
    int32_t index = std::clamp(q, 0, 32767) >> 2;
    return 8191 - foundation::AcosTable[std::min(index, 8191)];
}

// Turns a mount from the object's own axes into world axes, then scales it by 2^scaleShift / 8
// before adding the position. At scaleShift 3 the mount keeps its size; at 4 a component of 100
// becomes 200.
Vec3 ShiftedMount(const SimObject& home, Vec3 mount) {
    Vec3 v = foundation::MatVec(home.orientTransposed, mount);
    int shift = std::clamp(home.scaleShift, 0, 16);
    auto scale = [shift](int32_t c) { return Wrap32((int64_t{c} << shift) >> 3); };
    return foundation::Add3(home.pos, {scale(v.x), scale(v.y), scale(v.z)});
}

const MountPoint* FirstMount(const SimObject& o, int32_t kind) {
    if (!o.type) return nullptr;
    for (const MountPoint& m : o.type->mounts)
        if (m.kind == kind) return &m;
    return nullptr;
}

// Zero can be a real side, so the return value means something only when *known is true.
int32_t SideOf(Universe& u, const SimObject& o, bool* known) {
    Group* g = GroupOf(u, o);
    *known = g != nullptr;
    return g ? g->side : 0;
}

// Returns null for the "no group" value -1 and for indexes past the scenery's groups, so callers
// can pass an orderTarget unchecked. The kMaxGroups limit holds even if groupCount is larger.
SimObject* LeaderOfGroup(Universe& u, int32_t group) {
    if (!u.scenery || group < 0 || group >= std::min(u.scenery->groupCount, kMaxGroups)) return nullptr;
    return GroupLeader(u.scenery->groups[group]);
}

// Steers away from a large object whose margin the ship is inside when the point 1/16 of
// row 0 ahead lies inside it: the escape point lies as far beyond the ship as the
// obstacle's centre lies behind it.
void AvoidObstacles(Universe& u, SimObject& ship) {
    // FlyTo calls this function and this function calls FlyTo; the counter stops the escape flight
    // from looking for obstacles again and recursing.
    if (u.avoiding) return;
    for (SimObject& o : u.objects) {
        if (&o == &ship || o.state != kSlotLive || o.scaleShift <= 1 || !Near(&o, ship.pos, 0)) continue;
        Vec3 forward = Row(ship.orient, 0);
        // Row 0 has length 32767, so a sixteenth of it puts the look point about 2047 units ahead.
        Vec3 look = foundation::Add3(ship.pos, {forward.x >> 4, forward.y >> 4, forward.z >> 4});
        if (PointInside(o, LocalPoint(o, look), 128)) {
            // With the ship at 1000 and the obstacle's centre at 400 on one axis, the escape point
            // is 1600.
            Vec3 escape = foundation::Add3(ship.pos, foundation::Sub3(ship.pos, o.pos));
            ++u.avoiding;
            // FlyTo begins by clearing the controls, so the steering and the fire request the
            // caller has just set are replaced.
            FlyTo(u, ship, escape, 0);
            --u.avoiding;
        }
        // The search ends at the first large object the ship is close to, whether or not it had to
        // steer away from it.
        return;
    }
}

bool AntiShipKind(int32_t kind) { return kind == 2 || kind == 3 || kind == 5; }

// A launch order ends the laser fire and the ship breaks away.
void Launched(SimObject& ship) {
    ship.fireLaser = 0;
    BreakAway(ship);
}

// Runs one step of the current state. *attack is the pose the state wants: it stays 0 unless the
// state writes it, and the evading states write back the current pose so that no change is
// ordered. A state change mostly takes effect on the next tick, as the switch runs once. A target
// that is no longer live counts as none.
void FighterState(Universe& u, SimObject& ship, Group* group, int32_t* attack) {
    SimObject* target = Live(ship.target) ? ship.target : nullptr;
    const int32_t dt = u.frameTime;
    switch (ship.aiState) {
        case kPilotStart: {
            ship.radioTarget = 0xFFFFFFFFu;
            ship.orderIndex = 0;
            ship.orderCode = kRadioNone;
            ship.radioCount = 0;
            // The upper half of groupRef is the ship's place in its group. Place 0 chooses orders
            // for itself; higher places fly in formation on the leader.
            ship.aiState = (ship.groupRef >> 16) > 0 ? kPilotFormation : kPilotChoose;
            // A group without waypoints gets two default orders, an attack and then the way home.
            // The first fighter of the group to start sets them, and the later ones find the count
            // already at 2.
            if (group && group->waypointCount == 0 && ObjectClass(ship) == kClassFighter) {
                group->waypointCount = 2;
                group->waypointOrder[0] = ship.params[fighter::kRole] == 1 ? kOrderAttackNearestCapitals : kOrderAttackNearestFighters;
                group->waypointOrder[1] = kOrderGoHomeToo;
            }
            return;
        }
        case kPilotChoose:
            ship.rollInput = ship.pitchInput = ship.yawInput = 0;
            ship.throttle = 128;
            ChooseOrder(u, ship, false);
            return;
        case kPilotFormation: {
            SimObject* leader = group ? GroupLeader(*group) : nullptr;
            // A ship that has become the leader itself has nobody to follow and takes up orders of
            // its own.
            if (!leader || leader == &ship) {
                ship.aiState = kPilotChoose;
                return;
            }
            // A leader attacking without a group order (a radio target) keeps its wingmen in
            // formation: sending them after group -1 would re-form the group, leader included.
            if (leader->aiState == kPilotAttack && leader->orderTarget != -1) {
                AttackRandomShip(u, ship, leader->orderTarget);
                return;
            }
            SimObject* engaged = LeaderOfGroup(u, leader->orderTarget);
            // Wingmen may attack before the leader does: each one tests its own distance to the
            // leader of the group being approached.
            if (engaged && leader->orderKind == 1 && Near(engaged, ship.pos, kEngageRange)) {
                AttackRandomShip(u, ship, leader->orderTarget);
                return;
            }
            int32_t spacing = group->spacing < 1 ? 200 : group->spacing;
            // Spacing grows with the leader's size: the default of 200 becomes 400 at scaleShift
            // 1.
            spacing = Wrap32(int64_t{spacing} << std::clamp(leader->scaleShift, 0, 16));
            Vec3 slot = FormationSlotSpaced(*group, static_cast<int32_t>(ship.groupRef >> 16), spacing);
            LookFrame frame{Row(leader->orient, 0), Row(leader->orient, 2), Row(leader->orient, 1)};
            // The rows hold the leader's side, up and forward axes. Transposed, they carry the
            // slot offset from the leader's axes into world axes, so the formation turns with the
            // leader.
            foundation::Mat3 turn = foundation::MatTranspose(
                {{frame.side.x, frame.side.y, frame.side.z, frame.up.x, frame.up.y, frame.up.z,
                  frame.forward.x, frame.forward.y, frame.forward.z}});
            Vec3 point = foundation::Add3(leader->pos, foundation::MatVec(turn, slot));
            FlyTo(u, ship, point, CurrentSpeed(*leader));
            return;
        }
        case kPilotGoToGroup: {
            if (ship.orderTarget == -1) {
                ship.throttle = 128;
                ship.aiState = kPilotChoose;
                return;
            }
            SimObject* leader = LeaderOfGroup(u, ship.orderTarget);
            if (!leader) {
                ship.aiState = kPilotChoose;
                return;
            }
            int32_t hint = ObjectClass(*leader) == kClassFighter ? CurrentSpeed(*leader) : 0;
            // A successful pick sets the attack state, but this tick still steers for the leader;
            // the attack run starts on the next one.
            if (ship.orderKind == 1 && Near(leader, ship.pos, kEngageRange))
                AttackRandomShip(u, ship, ship.orderTarget);
            FlyTo(u, ship, leader->pos, hint);
            return;
        }
        case kPilotAttack: {
            if (!target) {
                ship.aiState = kPilotChoose;
                return;
            }
            *attack = 1;
            // The chase begins on the next tick; the attack run below is still flown now unless
            // the random pause replaces it.
            if (!Near(target, ship.pos, kAttackRange)) ship.aiState = kPilotChase;
            int32_t speed = ObjectClass(*target) == kClassFighter ? CurrentSpeed(*target) : 0;
            // Caution makes a pilot break off more often. At 5 the threshold is 31268, so about
            // 4.6 percent of ticks start a pause; at 0 it is 32768, which a draw of at most 32767
            // cannot exceed.
            int64_t threshold = 32768 - int64_t{CautionValue(u, ship)} * 300;
            if (platform::Rand() > threshold) {
                ship.aiState = kPilotPause;
                ship.resumeState = kPilotAttack;
                ClearControls(ship);
                ship.aiTimer = 1200;
                return;
            }
            AttackRun(u, ship, target->pos, speed, Row(target->orient, 0));
            // Avoidance must come after the attack run, because it replaces the run's inputs.
            AvoidObstacles(u, ship);
            return;
        }
        case kPilotChase: {
            if (!target) {
                ship.aiState = kPilotChoose;
                return;
            }
            if (Near(target, ship.pos, kAttackRange)) {
                ship.aiState = kPilotAttack;
                return;
            }
            if (ship.orderTarget == -1) {
                ship.throttle = 128;
                ship.aiState = kPilotChoose;
                return;
            }
            if (SimObject* leader = LeaderOfGroup(u, ship.orderTarget)) {
                // The chase steers for the leader of the ordered group, not for the target, until
                // the target is back within kAttackRange.
                FlyTo(u, ship, leader->pos, 0);
            } else {
                ship.aiState = kPilotChoose;
                ship.resumeState = kPilotChase;
            }
            return;
        }
        case kPilotGoToPoint:
            if (FlyTo(u, ship, ship.destination, 0) == 0) {
                ship.orderCode = kRadioNone;
                ship.aiState = kPilotChoose;
            }
            return;
        case kPilotApproach:
        // Both states fly to a mount on the home ship: kind 2 for the approach, kind 3 for the
        // landing itself. The point is worked out afresh each tick because the home ship may move
        // or turn. If the target or its mount is gone, the pilot falls back on the go-home order.
        case kPilotLanding: {
            bool approach = ship.aiState == kPilotApproach;
            const MountPoint* mount = target ? FirstMount(*target, approach ? 2 : 3) : nullptr;
            if (!mount) {
                ship.orderCode = kRadioGoHome;
                ship.aiState = kPilotChoose;
                return;
            }
            ship.destination = ShiftedMount(*target, mount->pos);
            if (approach) {
                if (FlyTo(u, ship, ship.destination, 0) == 0) ship.aiState = kPilotLanding;
            } else if (FlyPrecise(u, ship, ship.destination, 0) == 0) {
                ship.command = kCommandLeave;
            }
            return;
        }
        case kPilotWait:
            ship.throttle = 0;
            ship.aiTimer = Wrap32(int64_t{ship.aiTimer} - dt);
            if (ship.aiTimer < 0) {
                ship.orderCode = kRadioNone;
                ship.aiState = kPilotChoose;
            }
            return;
        // Counts in frame time, while the two evading states below count in ticks. The controls
        // are not touched here.
        case kPilotPause:
            if (ship.aiTimer >= 1)
                ship.aiTimer = Wrap32(int64_t{ship.aiTimer} - dt);
            else
                ship.aiState = ship.resumeState;
            return;
        // Writes no steering, so the pitch and roll set when the evasion began are held until the
        // timer runs out.
        case kPilotEvade:
            *attack = ship.type ? ship.type->attackPose : 0;
            if (ship.aiTimer > 0)
                --ship.aiTimer;
            else
                ship.aiState = ship.resumeState;
            return;
        case kPilotEvadeCapital: {
            *attack = ship.type ? ship.type->attackPose : 0;
            // Only the roll ends with the timer; the pitch goes on until the nose points away from
            // the capital ship.
            if (ship.aiTimer >= 1)
                --ship.aiTimer;
            else
                ship.rollInput = 0;
            // Without a live target the ship's own forward direction stands in, which passes the
            // test below at once and ends the evasion.
            Vec3 away = target ? foundation::Normalize15(foundation::Sub3(ship.pos, target->pos)) : Row(ship.orient, 0);
            // 15000 / 32767 is the cosine of about 63 degrees, so the nose need only be roughly
            // turned away.
            if (foundation::Dot3(Row(ship.orient, 0), away) > 15000) {
                ship.aiState = kPilotPause;
                ship.rollInput = ship.pitchInput = 0;
                ship.aiTimer = 16000;
            }
            return;
        }
        case kPilotRoute:
            if (group && ship.routeIndex >= 0 &&
                ship.routeIndex < std::clamp(group->navPointCount, 0, assets::kMaxNavPoints))
                FlyTo(u, ship, group->navPoints[ship.routeIndex], 0);
            else
                ship.aiState = kPilotChoose;
            return;
        default: return;
    }
}

}  // namespace

// Adds the difficulty setting to the group's own caution for ships not on the player's side. That
// side is the one of the player's group when there is one, otherwise the mission's. A higher value
// makes a weaker pilot: smaller inputs through Authority and more pauses in an attack.
int32_t CautionValue(Universe& u, const SimObject& ship) {
    Group* group = GroupOf(u, ship);
    if (!group) return 0;
    int64_t c = group->caution;
    int32_t playerSide = u.scenery ? u.mission.playerSide : 0;
    if (u.player) {
        if (Group* own = GroupOf(u, *u.player)) playerSide = own->side;
    }
    int64_t b = group->side != playerSide ? foundation::gEngine.difficulty : 0;
    return Clamp(c + b, -1000000, 1000000);
}

int32_t Authority(Universe& u, const SimObject& ship) {
    // Value 0 gives 2032 / 16 = 127, value 1 gives 103, value 4 gives 31; value 5 would give 7 and
    // is raised to 15.
    int64_t m = (2032 - int64_t{CautionValue(u, ship)} * 381) / 16;
    return Clamp(m, 15, 127);
}

void FighterPilot(Universe& u, SimObject& ship) {
    Group* group = GroupOf(u, ship);
    int32_t attack = 0;
    FighterState(u, ship, group, &attack);
    if (ship.state != kSlotLive) return;  // removed by its orders
    // A pose change waits while the tick carries a weightier command (destruction, landing,
    // a launch), which it would otherwise overwrite.
    if (ship.type && attack != ship.type->attackPose && ship.command == 0) ship.command = attack ? 11 : 12;
    ship.throttle = std::clamp(ship.throttle, 0, 255);
    // Must run after the state step, which is where fireLaser gets set.
    FriendlyFireCheck(u, ship);
}

void CapitalPilot(Universe& u, SimObject& ship) {
    RotateObject(&ship, 0, 0, 0);
    SimObject* target = Live(ship.target) ? ship.target : nullptr;
    Group* group = GroupOf(u, ship);
    // For a capital ship the three turn inputs carry the world coordinates of the destination and
    // throttle carries a kMotion mode. Fighter steering routines must not be run on it, as they
    // would overwrite both.
    auto steer = [&ship](Vec3 destination, int32_t mode) {
        ship.rollInput = destination.x;
        ship.pitchInput = destination.y;
        ship.yawInput = destination.z;
        ship.throttle = mode;
    };
    switch (ship.aiState) {
        case kPilotStart:
        case kPilotChoose: ChooseOrder(u, ship, true); return;
        case kPilotGoToGroup:
            if (!target) {
                ship.aiState = kPilotChoose;
            } else if (Near(target, ship.pos, 4096)) {
                // Close enough: the ship's own position becomes its destination, so it holds here,
                // and the turret mode follows on the next tick.
                ship.destination = ship.pos;
                steer(ship.destination, kMotionToPoint);
                ship.aiState = kPilotTurrets;
            } else {
                ship.destination = target->pos;
                steer(ship.destination, kMotionToPoint);
            }
            return;
        case kPilotGoToPoint:
            if (Near(&ship, ship.destination, 128))
                ship.aiState = kPilotChoose;
            else
                steer(ship.destination, kMotionToPoint);
            return;
        case kPilotWait:
            ship.throttle = kMotionStop;
            ship.aiTimer = Wrap32(int64_t{ship.aiTimer} - u.frameTime);
            if (ship.aiTimer < 0) {
                ship.orderCode = kRadioNone;
                ship.aiState = kPilotChoose;
            }
            return;
        // This branch has no exit of its own; the ship stays in the state until something else
        // writes aiState.
        case kPilotTurrets: ship.throttle = kMotionTurrets; return;
        case kPilotRoute:
            // routeEnd is inclusive, and the index must also lie within the group's navigation
            // points; past either limit the ship chooses a new order.
            if (group && ship.routeIndex >= 0 && ship.routeIndex <= ship.routeEnd &&
                ship.routeIndex < std::clamp(group->navPointCount, 0, assets::kMaxNavPoints)) {
                ship.destination = group->navPoints[ship.routeIndex];
                steer(ship.destination, kMotionToPoint);
            } else {
                ship.aiState = kPilotChoose;
            }
            return;
        default: return;
    }
}

// Steers in three zones: beyond 128 it rolls and pitches at speed, between 128 and 64 it creeps
// with fine corrections, and within 64 it stops and reports arrival. The far zone rolls until the
// point lies in the plane in which pitch moves the nose, then pitches toward it.
int32_t FlyTo(Universe& u, SimObject& ship, Vec3 point, int32_t speedHint) {
    ClearControls(ship);
    const int32_t dt = u.frameTime;
    if (!Near(&ship, point, 128)) {
        ship.throttle = 255;
        if (Near(&ship, point, 512)) ship.throttle = std::max(128, HintThrottle(ship, speedHint, 16));
        const Vec3 forward = Row(ship.orient, 0);
        const Vec3 d = foundation::Normalize15(foundation::Sub3(point, ship.pos));
        const Vec3 c = foundation::Cross3(forward, d);
        // A zero cross product means the point is exactly ahead or exactly astern, and there is no
        // axis to turn about. Astern, the random roll of BreakAway gets the ship out of that line.
        if (c == Vec3{}) {
            if (foundation::Dot3(d, forward) < -10000) BreakAway(ship);
        } else {
            int32_t e = foundation::Dot3(foundation::Normalize15(c), Row(ship.orient, 1));
            int32_t q = SquareSum(c);
            // A squared sine of 10 is about one degree; closer than that the ship flies straight
            // on.
            if (q > 10) {
                // e is the cosine between the turn axis and row 1. The roll needed is how far that
                // angle is from a quarter turn: e = 16384 gives about 5461, so 2731 remain to be
                // rolled.
                int32_t turn = std::abs(8192 - AngleOf(e));
                if (turn > 20) {
                    int32_t roll = Clamp(TurnInput(turn, dt, ship.params[fighter::kRoll], 5, 127), -127, 127);
                    ship.rollInput = e < 0 ? -roll : roll;
                }
                // Pitch waits until the roll is below its limit; pitching earlier would swing the
                // nose in the wrong plane.
                if (std::abs(ship.rollInput) < 127)
                    ship.pitchInput = Clamp(TurnInput(PitchAngle(q), dt, ship.params[fighter::kPitch], 5, 127), -1000000, 127);
            }
        }
        // More than about 108 degrees off the nose, the ship pulls full pitch whatever the roll
        // has reached.
        if (foundation::Dot3(d, forward) < -10000) ship.pitchInput = 127;
        AvoidObstacles(u, ship);
        return 1;
    }
    ship.throttle = 0;
    if (Near(&ship, point, 64)) return 0;
    FineSteer(u, ship, point);
    ship.rollInput = 0;
    if (ship.pitchInput == 0 && ship.yawInput == 0) ship.throttle = HintThrottle(ship, speedHint, 16);
    // Keeps the ship creeping even while it corrects its heading; at throttle 0 it might not close
    // the last stretch.
    ship.throttle = std::max(ship.throttle, 32);
    return 1;
}

// Differs from the near zone of FlyTo in its steadier throttle: a speed hint of 0 gives 64, a
// quarter of full. It does not look for obstacles, since the large object it is landing on could
// otherwise turn it away.
int32_t FlyPrecise(Universe& u, SimObject& ship, Vec3 point, int32_t speedHint) {
    ClearControls(ship);
    ship.throttle = 0;
    if (Near(&ship, point, 64)) return 0;
    FineSteer(u, ship, point);
    ship.rollInput = 0;
    if (std::abs(ship.pitchInput) >= 64 || std::abs(ship.yawInput) >= 64) return 1;
    ship.throttle = HintThrottle(ship, speedHint, 64);
    return 1;
}

// Writes an input only for an axis that is clearly off, so the caller must have cleared the
// controls first. Corrections are a fixed 15, applied when the error passes 4000 / 32767, about 7
// degrees.
void FineSteer(Universe&, SimObject& ship, Vec3 point) {
    Vec3 d = foundation::Normalize15(foundation::Sub3(point, ship.pos));
    Vec3 c = foundation::Cross3(Row(ship.orient, 0), d);
    if (foundation::Dot3(c, c) <= 2) return;
    // The turn axis c, not the direction d, tells which way to pitch and yaw: c . row 2 is
    // the offset toward row 1 (where pitch turns the nose), c . row 1 the one toward row 2.
    int32_t towardPitch = foundation::Dot3(c, Row(ship.orient, 2));
    if (std::abs(towardPitch) > 4000) ship.pitchInput = towardPitch < 0 ? 15 : -15;
    int32_t towardYaw = foundation::Dot3(c, Row(ship.orient, 1));
    if (std::abs(towardYaw) > 4000) ship.yawInput = towardYaw < 1 ? -15 : 15;
}

// Aims at a point ahead of the target, steers as FlyTo does but within the pilot's Authority, and
// then decides on lasers and missiles. Aim, speed and direction come from the caller; class and
// range are read from ship.target.
void AttackRun(Universe& u, SimObject& ship, Vec3 aim, int32_t targetSpeed, Vec3 targetForward) {
    SimObject* target = Live(ship.target) ? ship.target : nullptr;
    const int32_t m = Authority(u, ship);
    const int32_t dt = u.frameTime;

    // Lead: far targets are led more, up to 768.
    int64_t k = ((int64_t{foundation::DistSq8(aim, ship.pos)} >> 4) * targetSpeed) >> 8;
    k = std::clamp<int64_t>(k, 0, 768);
    aim = foundation::Add3(aim, {Wrap32((k * targetForward.x) >> 15), Wrap32((k * targetForward.y) >> 15),
                                 Wrap32((k * targetForward.z) >> 15)});

    ClearControls(ship);
    ship.throttle = 255;
    const Vec3 forward = Row(ship.orient, 0);
    const Vec3 d = foundation::Normalize15(foundation::Sub3(aim, ship.pos));
    const bool targetFighter = target && ObjectClass(*target) == kClassFighter;
    const bool targetCapital = target && ObjectClass(*target) == kClassCapital;
    const bool inLaserRange = target && Near(target, ship.pos, kLaserRange);

    // Every way out goes through here, so a target well astern gets the hardest pitch the pilot is
    // allowed.
    auto finish = [&]() {
        if (foundation::Dot3(d, forward) < -10000) ship.pitchInput = m;
    };
    if (targetFighter && Near(target, ship.pos, kCloseCallRange)) {
        BreakAway(ship);
        return finish();
    }
    const Vec3 c = foundation::Cross3(forward, d);
    if (c == Vec3{}) {
        if (foundation::Dot3(d, forward) < -10000) BreakAway(ship);
        if (inLaserRange) ship.fireLaser = 1;
        return finish();
    }

    const int32_t e = foundation::Dot3(foundation::Normalize15(c), Row(ship.orient, 1));
    const int32_t q = SquareSum(c);
    // Starting at the limit counts as a saturated roll. When the aim is already within about a
    // degree no roll is worked out, and outside laser range no pitch follows either.
    int64_t r = m;
    if (q >= 11) {
        int32_t turn = std::abs(8192 - AngleOf(e));
        r = (ship.params[fighter::kRoll] == 0 || dt == 0) ? 0 : TurnInput(turn, dt, ship.params[fighter::kRoll], 5, m);
        int32_t roll = static_cast<int32_t>(std::min<int64_t>(r, m));
        ship.rollInput = e < 0 ? -roll : roll;
    }
    const int32_t clampedQ = std::clamp(q, -32767, 32767);
    // In laser range the pitch does not wait for the roll, and the shift of 6 halves the divisor,
    // which doubles the response: with dt x rate at 640 and an angle of 10 the input is 64 instead
    // of 32.
    if (std::llabs(r) < m || inLaserRange) {
        int64_t pitch = (ship.params[fighter::kPitch] == 0 || dt == 0)
                            ? 0
                            : TurnInput(PitchAngle(clampedQ), dt, ship.params[fighter::kPitch], inLaserRange ? 6 : 5, m);
        ship.pitchInput = Clamp(pitch, -m, m);
    }
    // A squared sine of 2000 is about 14 degrees. The cone exists both ahead and astern, so the
    // dot product below rules out the rear one before anything is fired.
    if (clampedQ < 2000) {
        if (foundation::Dot3(d, forward) < 0) {
            ship.pitchInput = m;
            return finish();
        }
        const int32_t range = targetCapital ? kCapitalLaserRange : kLaserRange;
        // Needs two thirds of the lock time, 60 of 90 for example, and a missile refire count that
        // has run down to 0.
        const bool lockGood = ship.lockProgress >= 2 * ship.lockTime / 3 && ship.params[fighter::kMissileRefireLeft] == 0;
        if (!target || !Near(target, ship.pos, range)) {
            // Beyond laser range a missile goes only to a fighter within kMissileRange, and only
            // on a rare draw. The draw stands last, so a random number is used up only when the
            // other conditions hold.
            if (target && Near(target, ship.pos, kMissileRange) && lockGood && targetFighter &&
                platform::Rand() >= kMissileDraw) {
                if (ship.params[fighter::kBay2Now] > 0) {
                    ship.command = 6;
                    Launched(ship);
                } else if (ship.params[fighter::kBay3Now] > 0) {
                    ship.command = 7;
                    Launched(ship);
                }
            }
            return finish();
        }
        ship.fireLaser = 1;
        if (lockGood) {
            // Against a capital ship no draw is needed: the launch is ordered as soon as the lock
            // is good. Bay 2 is preferred if it holds one of the AntiShipKind types, otherwise the
            // order goes to bay 3.
            if (targetCapital) {
                if (AntiShipKind(ship.params[fighter::kBay2Kind]) && ship.params[fighter::kBay2Now] > 0) {
                    ship.command = 6;
                    Launched(ship);
                } else {
                    ship.command = 7;
                    if (ship.params[fighter::kBay3Now] > 0) Launched(ship);
                }
            } else if (platform::Rand() >= kMissileDraw) {
                ship.command = 5;
                if (ship.params[fighter::kBay1Now] > 0) Launched(ship);
            }
        }
    }
    finish();
}

void BreakAway(SimObject& ship) {
    ship.pitchInput = 127;
    // Films replay from the random sequence, so adding, dropping or reordering draws changes how
    // recorded flights play back. The roll is 0 to 127, to one side only.
    ship.rollInput = platform::Rand() * 127 / 32767;
    ship.fireLaser = ship.selectAhead = 0;
    ship.aiTimer = platform::Rand() * 10 / 32767;
    // Only states below 10 are stored. A second evasion during the first would otherwise make the
    // evading state its own successor, and the ship would not get back to its task.
    if (ship.aiState < 10) ship.resumeState = ship.aiState;
    bool fromCapital = Live(ship.target) && ObjectClass(*ship.target) == kClassCapital;
    ship.aiState = fromCapital ? kPilotEvadeCapital : kPilotEvade;
}

void HitReaction(Universe& u, SimObject& ship, SimObject* attacker) {
    // Evading is a fighter's: for a capital ship state 12 would drop its orders for good.
    if (ObjectClass(ship) == kClassCapital) return;
    if (ship.aiState == kPilotWait || !GroupOf(u, ship)) return;
    // Sets the same inputs as BreakAway but goes to kPilotEvade even when the current target is a
    // capital ship.
    ship.pitchInput = 127;
    ship.rollInput = platform::Rand() * 127 / 32767;
    ship.fireLaser = ship.selectAhead = 0;
    ship.aiTimer = platform::Rand() * 10 / 32767;
    if (ship.aiState < 10) ship.resumeState = ship.aiState;
    ship.aiState = kPilotEvade;
    if (!Live(attacker) || ObjectClass(*attacker) != kClassFighter) return;
    bool known = false, theirsKnown = false;
    int32_t side = SideOf(u, ship, &known);
    int32_t theirs = SideOf(u, *attacker, &theirsKnown);
    if (theirsKnown && theirs != side) SetTarget(&u, &ship, attacker);
}

// Takes no account of sides: a friendly fighter this close causes the break-away as well.
void CloseCall(Universe&, SimObject& ship, const SimObject& other) {
    if (ship.controller != kControlPilot || ObjectClass(ship) != kClassFighter) return;
    if (ObjectClass(other) != kClassFighter || !Near(&other, ship.pos, kCloseCallRange)) return;
    BreakAway(ship);
}

// Searches all objects without a range limit and leaves out fighters already in a death phase. At
// equal distances the earlier object wins; a ship without a group has no enemies.
SimObject* NearestEnemyFighter(Universe& u, const SimObject& ship) {
    bool known = false;
    int32_t side = SideOf(u, ship, &known);
    if (!known) return nullptr;
    SimObject* best = nullptr;
    int32_t bestDistance = 0;
    for (SimObject& o : u.objects) {
        if (o.state != kSlotLive || o.deathPhase != 0 || ObjectClass(o) != kClassFighter) continue;
        bool theirsKnown = false;
        int32_t theirs = SideOf(u, o, &theirsKnown);
        if (!theirsKnown || theirs == side) continue;
        int32_t d = foundation::DistSq15(o.pos, ship.pos);
        if (!best || d < bestDistance) {
            best = &o;
            bestDistance = d;
        }
    }
    return best;
}

void TargetAhead(Universe& u, SimObject& ship) {
    ship.lockProgress = 0;
    const Vec3 forward = Row(ship.orient, 0);
    SimObject* best = nullptr;
    // The cosine of about 63 degrees, so objects further off the nose are not considered. There is
    // no test of sides: friends can be picked too.
    int32_t bestDot = 15000;
    for (SimObject& o : u.objects) {
        if (&o == &ship || o.state != kSlotLive || !GroupOf(u, o)) continue;
        int32_t objectClass = ObjectClass(o);
        if (objectClass != kClassFighter && objectClass != kClassCapital && objectClass != kClassOther) continue;
        int32_t dot = foundation::Dot3(foundation::Normalize15(foundation::Sub3(o.pos, ship.pos)), forward);
        if (dot > bestDot) {
            best = &o;
            bestDot = dot;
        }
    }
    if (!best || best == ship.target) return;
    SetTarget(&u, &ship, best);
    View& view = u.views[std::clamp(u.activeView, 0, kMaxViews - 1)];
    // The view and the selection sound follow only when the active view is on this ship; other
    // ships change target silently.
    if (view.followed == &ship) {
        view.lookTarget = best;
        if (u.activeView == 0) RecordView(u);
        PlayEffectSound(u, kSoundSelect, 0, 0);
    }
}

// Uses the low 16 bits of groupRef as the group's index and rejects negative values before any
// group is read.
bool AttackRandomShip(Universe& u, SimObject& ship, int32_t groupRef) {
    int32_t g = groupRef & 0xFFFF;
    Group* own = GroupOf(u, ship);
    if (!u.scenery || g >= std::min(u.scenery->groupCount, kMaxGroups) || groupRef < 0 ||
        GroupEmpty(u.scenery->groups[g])) {
        if (own) Regroup(u, *own);
        return false;
    }
    Group& group = u.scenery->groups[g];
    const int32_t count = std::clamp(group.shipCount, 0, kMaxShipsPerGroup);
    SimObject* chosen = nullptr;
    // The ships may all lie beyond the count (a group shrunk by endless mode): then none.
    if (std::none_of(group.ships, group.ships + count, [](const SimObject* s) { return s != nullptr; })) {
        if (own) Regroup(u, *own);
        return false;
    }
    while (!chosen) {
        // A draw of 20000 with 4 ships gives 80000 / 32767 = 2. The top draw of 32767 would give
        // 4, one past the end, hence the limit to count - 1. Empty slots are drawn again.
        int32_t index = std::min(static_cast<int32_t>(int64_t{count} * platform::Rand() / 32767), count - 1);
        chosen = group.ships[index];
    }
    SetTarget(&u, &ship, chosen);
    ship.aiState = kPilotAttack;
    return true;
}

void FriendlyFireCheck(Universe& u, SimObject& ship) {
    if (!ship.fireLaser) return;
    bool known = false;
    int32_t side = SideOf(u, ship, &known);
    if (!known) return;
    const Vec3 forward = Row(ship.orient, 0);
    for (SimObject& o : u.objects) {
        if (&o == &ship || o.state != kSlotLive) continue;
        bool theirsKnown = false;
        // The order matters: SideOf fills in theirsKnown, so the flag can be tested only after the
        // call. It is needed because a ship without a group reports side 0.
        if (SideOf(u, o, &theirsKnown) != side || !theirsKnown) continue;
        // A friend matters within 512 units on each axis, a box rather than a sphere; 64 bits keep
        // the difference from overflowing.
        auto close = [](int32_t a, int32_t b) { return std::llabs(int64_t{a} - b) < 513; };
        if (!close(o.pos.x, ship.pos.x) || !close(o.pos.y, ship.pos.y) || !close(o.pos.z, ship.pos.z)) continue;
        // The cosine of about 40 degrees, a wide cone that also covers friends close beside the
        // line of fire.
        if (foundation::Dot3(foundation::Normalize15(foundation::Sub3(o.pos, ship.pos)), forward) > 25000) {
            ship.fireLaser = 0;
            return;
        }
    }
}

}  // namespace sim
