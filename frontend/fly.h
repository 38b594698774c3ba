// A mission flown in the desktop window straight from its scenery, without the menus: the
// 3D view above the instrument panel's strip, the keyboard, mouse and controllers as the
// player's controls, sound through the mixer. The menus and screens build on the same steps.
#pragma once

#include <string>

namespace frontend {

// Flies the scenery at `path` (a .SCN file, or a name in the data folder such as
// "sim1.scn") until the mission ends or the window is closed. Returns the exit code: 0, or
// 1 with a message on stderr when there is no display or the scenery cannot be loaded.
int FlyMission(const std::string& path, int scale);

}  // namespace frontend
