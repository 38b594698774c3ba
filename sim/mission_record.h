// The mission as the simulation reads it: the scenery record of the missions subsystem, with
// the names the simulation uses for its limits and the per-ship outcomes.
#pragma once

#include <cstdint>

#include "missions/scenery.h"

namespace sim {

using missions::Group;
using missions::Scenery;
using missions::SceneryEvent;

constexpr int kMaxGroups = missions::kMaxGroups;
constexpr int kMaxShipsPerGroup = missions::kMaxShips;
constexpr int kMaxPlayerSlots = missions::kMaxPlayerSlots;
constexpr int kMaxEvents = missions::kMaxEvents;

// Per-ship outcome kept while the mission runs (Group::shipOutcome).
enum : int32_t { kShipAlive = 1, kShipDestroyed = 2, kShipLeft = 3 };

}  // namespace sim
