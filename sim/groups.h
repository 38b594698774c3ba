// Groups of ships: bringing a group into action in formation, the formation geometry, the
// leader and its succession, the group's order list as the computer pilots work through it,
// going home, and the radio orders the player (or an event) gives to a group, with the
// wingmen's spoken and written replies.
//
// A group is a scenery record (assets::Group); its ships are SimObjects whose groupRef
// names the group (low 16 bits) and the ship's index in it (high 16 bits).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/mission_record.h"

namespace sim {

struct SimObject;
struct Universe;

// Radio order codes (SimObject::orderCode).
enum : int32_t {
    kRadioNone = 0,
    kRadioAttackMyTarget = 1,
    kRadioJoinFormation = 2,
    kRadioGoHome = 3,
    kRadioContinue = 4,
    kRadioWait = 5,
    kRadioGoToMyTarget = 6,
    kRadioAttackGroup = 7,
    kRadioFollowRoute = 8,
    kRadioFreeCombat = 9,
};

// Group order kinds (Group::waypointOrder).
enum : int32_t {
    kOrderAttackNearestFighters = 0,
    kOrderAttackGroup = 1,
    kOrderGoToGroup = 2,
    kOrderGoHome = 3,
    kOrderWait = 4,
    kOrderSelfDestruct = 5,
    kOrderFlyToWaypoint = 6,
    kOrderEndA = 7,
    kOrderEndB = 8,
    kOrderGoHomeToo = 9,
    kOrderAttackNearestCapitals = 10,
    kOrderFlyToNavPoint = 11,
    kOrderMessage = 12,
    kOrderRemove = 13,
};

constexpr int32_t kWaitForever = 2147483647;  // aiTimer of a ship told to wait

// The three rows of a frame looking from `from` toward `to`.
struct LookFrame {
    foundation::Vec3 forward, side, up;
};

// --- Groups and formations -------------------------------------------------------------------

// Creates the group's missing ships in formation around its position, each a computer pilot
// with the group's parameters; spends one wave and raises the group-enters event. Nothing
// for a group without an object type.
void ActivateGroup(Group& group, Universe& universe);
// Gives a ship the group's fifty parameters and, for a fighter, its guns armed: alternate
// fire on, first gun next, the gun count, the refire times and a full laser energy store.
void ArmShip(SimObject& ship, const Group& group);
// Offset of ship `index` in the group's frame (x side, y up, z forward) for the group's
// formation kind and spacing. Formation 5 (the random cloud) draws from the generator.
foundation::Vec3 FormationSlot(const Group& group, int32_t index);
// The same with an explicit spacing (the activation's, already scaled by the ship size).
foundation::Vec3 FormationSlotSpaced(const Group& group, int32_t index, int32_t spacing);
// The frame facing from `from` toward `to`. A `to` straight above or below `from` (or equal
// to it) has no horizontal part: the side row then falls back to the world x axis.
LookFrame LookAtFrame(foundation::Vec3 from, foundation::Vec3 to);
// An orientation from a frame: row 0 forward, row 1 up, row 2 side.
foundation::Mat3 FrameMatrix(const LookFrame& frame);
// The group's leader, following the succession (even indices first, then odd); none when
// the group has no ship. A leader found in formation flight (state 2) is switched to 1.
SimObject* GroupLeader(Group& group);
// True when no entry of the group's ship list is set.
bool GroupEmpty(const Group& group);
// The group a ship belongs to, or none (a pod, a missile, an index beyond the scenery).
Group* GroupOf(Universe& universe, const SimObject& ship);
// The live ship a group reference names, or none.
SimObject* ShipByRef(Universe& universe, uint32_t ref);
// Every ship of the group: state 2 (formation), its leader state 1; no order target.
void Regroup(Universe& universe, Group& group);

// --- Orders ----------------------------------------------------------------------------------

// State 1 of a pilot: a pending radio order first, then the group's order list.
void ChooseOrder(Universe& universe, SimObject& ship, bool isCapital);
// Sends the ship home: a capital ship jumps out; a fighter flies to its home carrier, or
// without one a leader waits and a wingman rejoins the formation.
void GoHome(Universe& universe, SimObject& ship);
// After a ship's step: a navigation point of the group's route reached raises the
// route-point event and moves the ship on to the next point.
void CheckRoutePoint(Universe& universe, SimObject& ship);

// --- Radio -----------------------------------------------------------------------------------

// Queues a radio order of `ship` (to all of its group, or to the nearest wingman) for the
// next world step. At most four wait; later ones before that step are dropped.
void QueueRadio(Universe& universe, SimObject& ship, int32_t code, bool toAll);
// World step 5: every ship of every group carries out its queued orders; the queues empty.
void DispatchRadio(Universe& universe);
// A radio order of `commander` to his group. False when nobody took it (a group of one, no
// target, or a commander who does not lead).
bool ExecuteRadioOrder(Universe& universe, SimObject& commander, int32_t code, bool toAll);
// The spoken and written acknowledgement of radio order `code` by `ship` (codes 1, 2, 4, 5,
// 6, 7; the going-home reply is GoHome's own).
void RadioReply(Universe& universe, const SimObject& ship, int32_t code);

}  // namespace sim
