// The mission as the simulation reads it: the scenery record of the missions subsystem, with
// the names the simulation uses for its limits and the per-ship outcomes.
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

// Per-ship outcome kept while the mission runs (Group::shipOutcome).
enum : int32_t { kShipAlive = 1, kShipDestroyed = 2, kShipLeft = 3 };

}  // namespace sim
