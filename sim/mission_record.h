// The mission as the simulation reads it: the scenery record of the missions subsystem, with
// the names the simulation uses for its limits, and what the simulation keeps of the mission
// while it is flown (MissionRun, owned by the universe), so that the scenery stays as loaded.
#pragma once

#include <cstdint>

#include "assets/scenery.h"

namespace sim {

using assets::Group;
using assets::Scenery;
using assets::SceneryEvent;

constexpr int kMaxGroups = assets::kMaxGroups;
constexpr int kMaxShipsPerGroup = assets::kMaxShips;
constexpr int kMaxPlayerSlots = assets::kMaxPlayerSlots;
constexpr int kMaxEvents = assets::kMaxEvents;

// Per-ship outcome kept while the mission runs (GroupRun::shipOutcome).
enum : int32_t { kShipAlive = 1, kShipDestroyed = 2, kShipLeft = 3 };

// What becomes of one group while the mission runs.
struct GroupRun {
    int32_t wavesLeft = 0;       // remaining waves
    int32_t wingmanCursor = 0;   // the wingman an order of the leader's went to last
    int32_t shipEnemyKills[kMaxShipsPerGroup] = {};
    int32_t shipFriendlyKills[kMaxShipsPerGroup] = {};
    int32_t shipOutcome[kMaxShipsPerGroup] = {};  // kShip*, 0 before the ship is created
    int32_t shipKiller[kMaxShipsPerGroup] = {};   // the killer's group reference, -1 none
    int32_t destroyed = 0;       // ships destroyed, every wave counted
    int32_t gone = 0;            // ships gone (landed or jumped out), every wave counted
};

// The mission's run-time record: set up when the universe starts a mission and changed by
// the events, the groups and the pilots as it is flown.
struct MissionRun {
    int32_t missionResult = 0;   // kResult* of sim/events.h
    int32_t playerSide = 0;      // side of the player's group
    int32_t playerKills = 0;     // the debriefing's counters
    int32_t groupKills = 0;
    int32_t enemyLosses = 0;
    int32_t friendlyLosses = 0;
    int32_t eventFired[kMaxEvents] = {};  // a timer or meeting event that has fired
    GroupRun groups[kMaxGroups] = {};     // by group index
};

}  // namespace sim
