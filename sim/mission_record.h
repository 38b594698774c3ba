// The mission as the simulation reads it: the groups with their ships, the pilotable slots
// and the run-time fields that starting a mission resets.
//
// The scenery record proper, with its file format and its record stream, belongs to the
// missions subsystem. This header holds only the fields the universe set-up touches, under
// the names the scenery record uses, so the full record can take its place field for field.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/object_types.h"

namespace sim {

struct SimObject;
struct Scenery;

constexpr int kMaxGroups = 20;
constexpr int kMaxShipsPerGroup = 10;
constexpr int kMaxPlayerSlots = 10;
constexpr int kMaxEvents = 32;

// Per-ship outcome kept while the mission runs.
enum : int32_t { kShipAlive = 1, kShipDestroyed = 2, kShipLeft = 3 };

struct Group {
    int32_t shipCount = 0;                       // 0 ... 10
    int32_t side = 0;                            // equal sides are friends
    int32_t formation = 0;
    int32_t extraB = 0;                          // caution value of the computer pilots
    int32_t spacing = 0;                         // below 1: 200 when activated
    SimObject* ships[kMaxShipsPerGroup] = {};    // run time
    int32_t leader = 0;
    foundation::Vec3 position;
    foundation::Vec3 facingPoint;
    int32_t objectType = -1;                     // ObjectTypeTable row, negative: none
    char name[20] = {};
    int32_t groupIndex = 0;                      // run time
    Scenery* owner = nullptr;                    // run time: the scenery of the group
    int32_t parameters[kParamCount] = {};        // given to every ship created for the group
    int32_t extraD = -1;                         // home group, -1 none
    int32_t activeAtStart = 0;
    int32_t shipKills[kMaxShipsPerGroup] = {};           // run time, per ship
    int32_t shipFriendlyKills[kMaxShipsPerGroup] = {};
    int32_t shipOutcome[kMaxShipsPerGroup] = {};         // kShipAlive ...
    int32_t shipKiller[kMaxShipsPerGroup] = {};          // groupRef of the killer, -1 none
    int32_t reserve = 0;                         // reinforcement count
    int32_t reserveLeft = 0;                     // run time: remaining waves
    int32_t hasPlayer = 0;                       // a player slot lies in this group
};

struct SceneryEvent {
    int32_t triggerKind = 0;
    int32_t triggerRef = 0;
    int32_t triggerValue = 0;
    int32_t actionKind = 0;
    int32_t actionRef = 0;
    int32_t actionValue = 0;
    int32_t scriptValue = 0;
    int32_t fired = 0;                           // run time: the action has run
};

struct Scenery {
    int32_t gameMode = 0;                        // 1: endless mode
    int32_t groupCount = 0;                      // 0 ... 20
    Group groups[kMaxGroups];
    int32_t playerSlotCount = 0;                 // 0 ... 10
    int32_t playerSlotGroup[kMaxPlayerSlots] = {};
    int32_t playerSlotShip[kMaxPlayerSlots] = {};
    int32_t playerSlotValue[kMaxPlayerSlots] = {};   // controller the slot's ship gets
    int32_t eventCount = 0;                      // 0 ... 32
    SceneryEvent events[kMaxEvents];
    int32_t playerSide = 0;                      // run time: the side of the player's group
    int32_t playerSlot = 0;                      // the slot the player flies; not stored
};

}  // namespace sim
