// A mission flown in the desktop window straight from its scenery, without the menus: the
// 3D view above the instrument panel's strip, the keyboard, mouse and controllers as the
// player's controls, sound through the mixer. The menus and screens build on the same steps.
#pragma once

#include <string>

#include "foundation/data_files.h"

namespace frontend {

// Runs the program's messages until it quits and returns the exit code: the SDL window's
// loop, or an input script on the headless backend.
struct MessageLoop {
    int (*run)(void* context) = nullptr;
    void* context = nullptr;
    bool leaveGameFolder = false;  // a scripted run: the player's files never go into the game folder
};

// After the store is opened: true when the game's data is there. Otherwise says so once, a
// line on stderr and a box naming the folder looked in, for the caller to stop: without the
// data every file would fail with a box of its own.
bool DataFolderFound();

// Flies the scenery at `path` (a .SCN file, or a name in the data folder such as
// "sim1.scn") on the active backend, running `loop` until the mission ends or the program
// quits. Returns the exit code: the loop's, or 1 with a message on stderr when the scenery
// cannot be loaded.
int FlyMission(const std::string& path, const MessageLoop& loop, const foundation::FolderChoice& folders = {});

}  // namespace frontend
