// Computer pilots: every ship whose controller is 3 is flown by one. Each tick the pilot
// looks at its ship and writes the control inputs a person would: roll, pitch and yaw,
// throttle, the fire request and one-tick commands. Motion and weapons then follow from
// those inputs as for the player, so a film replays the computer's flying from the random
// sequence alone.
//
// Fighters run a state machine (the states below) over a handful of steering routines;
// capital ships set a motion mode and a destination and let their turrets fight. What a
// pilot is told to do (orders, radio, formation) is the groups module's.
#pragma once

#include <cstdint>

#include "foundation/math.h"

namespace sim {

struct SimObject;
struct Universe;

// Pilot states (SimObject::aiState).
enum : int32_t {
    kPilotStart = 0,
    kPilotChoose = 1,
    kPilotFormation = 2,
    kPilotGoToGroup = 3,
    kPilotAttack = 4,
    kPilotChase = 5,
    kPilotGoToPoint = 6,
    kPilotApproach = 7,
    kPilotLanding = 8,
    kPilotWait = 9,
    kPilotPause = 11,
    kPilotEvade = 12,
    kPilotEvadeCapital = 13,
    kPilotTurrets = 14,   // capital ship: turrets on the target
    kPilotJumping = 15,   // capital ship: hyperspace departure
    kPilotRoute = 16,
};

// Capital-ship motion modes (written into throttle).
enum : int32_t { kMotionStop = 0, kMotionToPoint = 1, kMotionTurrets = 5, kMotionJumpOut = 6 };

// The input limit of a fighter: 127 for caution plus strength 0, down to 15 for 5 or more.
// The player's strength setting counts only for ships of another side than the player's.
int32_t Authority(Universe& universe, const SimObject& ship);
// The caution plus strength value c + b the authority and the break-off test use.
int32_t CautionValue(Universe& universe, const SimObject& ship);

// One tick of a computer-flown fighter.
void FighterPilot(Universe& universe, SimObject& ship);
// One tick of a computer-flown capital ship.
void CapitalPilot(Universe& universe, SimObject& ship);

// Coarse steering to `point`: 0 arrived (within 64), 1 on the way.
int32_t FlyTo(Universe& universe, SimObject& ship, foundation::Vec3 point, int32_t speedHint);
// The slow final approach (landing): 0 arrived, 1 on the way.
int32_t FlyPrecise(Universe& universe, SimObject& ship, foundation::Vec3 point, int32_t speedHint);
// Small pitch and yaw corrections toward `point`.
void FineSteer(Universe& universe, SimObject& ship, foundation::Vec3 point);
// Pursuit of the target with lead, lasers and missiles.
void AttackRun(Universe& universe, SimObject& ship, foundation::Vec3 aimPoint, int32_t targetSpeed,
               foundation::Vec3 targetForward);
// The evasive pull-up; state 12, or 13 away from a capital ship.
void BreakAway(SimObject& ship);
// A bolt hit the ship: it evades, and a fighter of another side that shot it becomes its
// target. Nothing while it waits or for a ship of no group.
void HitReaction(Universe& universe, SimObject& ship, SimObject* attacker);
// The proximity reaction: a computer-flown fighter within 80 of another fighter breaks away.
void CloseCall(Universe& universe, SimObject& ship, const SimObject& other);
// The live enemy fighter nearest to the ship, or none.
SimObject* NearestEnemyFighter(Universe& universe, const SimObject& ship);
// The object most nearly ahead becomes the target (the selectAhead request).
void TargetAhead(Universe& universe, SimObject& ship);
// A random ship of the group `groupRef` names becomes the target (state 4). False when the
// group has no ship: the ship's own group re-forms instead.
bool AttackRandomShip(Universe& universe, SimObject& ship, int32_t groupRef);
// Clears the fire request when a friend is in the line of fire.
void FriendlyFireCheck(Universe& universe, SimObject& ship);

}  // namespace sim
