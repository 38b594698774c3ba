// The simulation's view window ("PAINTPLANE"): the 3D view above the instrument panel. It
// owns the frame buffer its frames are drawn into; a painted frame does the frame's work on
// the world, draws the active view and shows it with the sun's tint.
#pragma once

#include "sim/master.h"

namespace frontend {

// The host a mission or film window is opened with in the game: its view window and its
// painted frames.
sim::SimHost MissionHost();

}  // namespace frontend
