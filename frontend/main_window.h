// Start-up, the main window ("MWINDOW") and its commands: the start-up sequence, the main
// menu and the about screen, the accelerators, a mission flown in the MASTER window over
// the main window's client area and its debriefing when it ends, the campaign's messages,
// and the shutdown that saves the pilot roster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "frontend/fly.h"
#include "frontend/screens.h"

namespace frontend {

// Messages and commands of the main window (the system's own numbers).
enum : uint32_t {
    kMsgRelayout = 1126,
    kMsgStartMission = 1362,  // wParam 1: fly the session's scenery; else forget the campaign
    kMsgShowMenu = 1860,
    kMsgDebriefingClosed = 1862,
    kMsgNextCampaignEntry = 1863,
    kMsgPreviousCampaignEntry = 1864,
};
enum : int {
    kCmdCampaign = kAccelCampaign,
    kCmdSimulator = kAccelSimulator,
    kCmdOptions = 1188,
    kCmdMissions = 1189,
    kCmdDatabase = kAccelDatabase,
    kCmdVideos = 2180,
    kCmdHelp = 2340,
    kCmdAbout = 2110,
    kCmdExit = 40012,
    kCmdNoAction = kAccelNoAction,
    kCmdToggleBlitMode = kAccelToggleBlitMode,
    kCmdContinueCampaign = 40096,
};

constexpr int kFirstAppButton = 193;  // ... 198

// What the command line gives the game.
struct GameStart {
    bool endAfterFilm = false;                 // -d
    std::vector<std::string>* trace = nullptr;  // when set, the start-up and shutdown steps in order
    platform::WindowHandle* mainWindow = nullptr;  // when set, the main window, before the loop runs
    std::string brief;                         // a scenery to brief instead of the menu
    foundation::FolderChoice folders;          // --data, and the player's folder when a test names it
    std::string film;                          // a film to play at once (UTF-8, absolute), or ""
};

// Runs the game: the start-up sequence, `loop` until the program quits, the shutdown.
// Returns the exit code (the loop's). The roster and the last mission's film go to the
// player's folder (foundation::UserFolder); a scripted loop (leaveGameFolder) never writes
// them into the game folder, even a portable one.
int RunGame(const GameStart& start, const MessageLoop& loop);

// The session of a main window, or none.
GameSession* SessionOf(platform::WindowHandle mainWindow);

}  // namespace frontend
