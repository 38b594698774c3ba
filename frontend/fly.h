// A mission flown in the desktop window straight from its scenery, without the menus: the
// 3D view above the instrument panel's strip, the keyboard, mouse and controllers as the
// player's controls, sound through the mixer. The menus and screens build on the same steps.
#pragma once

#include <string>
#include <vector>

#include "assets/scenery.h"
#include "foundation/data_files.h"
#include "platform/windows.h"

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

// The start-up and shutdown steps the game and a mission flown directly share, each call
// in the order its caller takes them.
struct StartSteps {
    std::vector<std::string>* trace = nullptr;  // when set, the names of the steps taken
    void (*beforeFonts)() = nullptr;            // the game's own window classes, before the fonts
};

// Chooses the folders, opens the store, the fonts and the message boxes. False, after saying
// so, when the game's data is missing: the caller stops.
bool OpenGameData(const foundation::FolderChoice& folders, bool leaveGameFolder, const StartSteps& steps);

// The object types, the preloaded ones and the panel's view data.
void LoadSharedData();

// The player's options and the palette lit as they say; `apply` also puts them in force.
void BuildOptionsPalette(bool apply);

// The mixer playing into `main`, with the sounds every start needs.
void StartSound(platform::WindowHandle main);

// Undoes the shared steps once the loop has ended: the main window (when still there), the
// mixer, the cursor's confinement, `scenery` (when given) and the object types.
void ShutDown(platform::WindowHandle main, assets::Scenery* scenery);

// Flies the scenery at `path` (a .SCN file, or a name in the data folder such as
// "sim1.scn") on the active backend, running `loop` until the mission ends or the program
// quits. Returns the exit code: the loop's, or 1 with a message on stderr when the scenery
// cannot be loaded.
int FlyMission(const std::string& path, const MessageLoop& loop, const foundation::FolderChoice& folders = {});

}  // namespace frontend
