// The main window's state and its screens: the GameSession record, the 3D backdrops a
// screen is drawn over, and the screen container ("DWND"), a child covering the main
// window's client area that makes its controls from a control table, draws its backdrop
// once per size and hands every message to the screen's own procedure first.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "assets/campaign.h"
#include "assets/scenery.h"
#include "platform/windows.h"
#include "ui/controls.h"
#include "ui/draw.h"

namespace sim {
struct SimWindow;
}

namespace frontend {

// One object of a backdrop: screen position as fractions of the half width and half
// height, depth in world units, orientation in radians.
struct BackdropEntry {
    const char* file = nullptr;  // object file name of the object type table
    double x = 0, y = 0, distance = 0;
    double a = 0, b = 0, c = 0;
};

struct BackdropList {
    std::span<const BackdropEntry> entries;
    double camera[3] = {};  // the camera's turn, radians
};

enum class Backdrop { Main, Planet, Briefing, Pilots, Missions, Simulator, Options, Database };
const BackdropList& BackdropOf(Backdrop which);

// Radians to engine angle units (32768 a turn), truncated.
int32_t EngineAngle(double radians);

struct GameSession;

// The accelerators' commands (the main window's command numbers).
enum : int {
    kAccelCampaign = 1186,        // Ctrl+C
    kAccelSimulator = 1187,       // Ctrl+S
    kAccelDatabase = 2270,        // Ctrl+D
    kAccelNoAction = 2022,        // Ctrl+V
    kAccelToggleBlitMode = 2380,  // Alt+Enter
};

// The command an accelerator gives the key going down with the modifiers held in `keys`
// (the key-state table), or 0.
int AcceleratorCommand(int virtualKey, const uint8_t* keys);

// A key going down on the main window or a screen: an accelerator's command is posted to
// the main window, and the key goes on as it came.
void Accelerate(GameSession& session, int virtualKey);

// A screen's logic: sees every message of its window before the container does; what it
// answers is the window's answer, except for the container's own messages.
using ScreenProc = intptr_t (*)(GameSession& session, platform::WindowHandle screen, uint32_t message,
                                intptr_t wParam, intptr_t lParam);

// The main window's state, its window data.
struct GameSession {
    platform::WindowHandle mainWindow = platform::kNoWindow;
    platform::WindowHandle currentScreen = platform::kNoWindow;  // a screen, the MASTER window or none
    std::unique_ptr<assets::Scenery> scenery;  // the mission being briefed or flown
    platform::WindowHandle simWindow = platform::kNoWindow;
    std::unique_ptr<assets::Campaign> campaign;  // the campaign being played, or none
    int campaignIndex = 0;
    int pilotIndex = -1;
    int pendingCommand = 0;     // posted as a command after the next layout
    bool closing = false;
    bool sizing = false;        // a size message is being handled
    Backdrop backdrop = Backdrop::Main;  // what the next screen draws
    bool endAfterFilm = false;     // -d: the abandon key ends the program
    ui::WindowSurface surface;     // the main window's own paint
};

// Replaces the current screen by a new one made of `controls` (up to the row with the
// empty class name) over the selected backdrop; sends it WM_INITDIALOG with `parameter`,
// shows it and sizes it to the main window. The new screen, or kNoWindow when it could
// not be made after ten retries (the program is then asked to quit).
platform::WindowHandle ShowScreen(GameSession& session, std::span<const ui::ControlRow> controls,
                                  ScreenProc proc, intptr_t parameter);
// Destroys the current screen, if any.
void CloseScreen(GameSession& session);

// A mission or a film takes the main window: ClearForSimWindow destroys the current screen
// and any simulation window still open; ShowSimWindow makes `window` (a MASTER window just
// opened, with its SimWindow `sim`) the screen, sized to the main window, shown and focused,
// its timer running every `timerPeriod` ms.
void ClearForSimWindow(GameSession& session);
void ShowSimWindow(GameSession& session, platform::WindowHandle window, sim::SimWindow* sim,
                   int32_t timerPeriod);

// The main window lays out its screen again (with none, the main menu): at once, or once
// the messages already queued are handled.
void LayOutMainWindow(GameSession& session);
void PostMainWindowLayout(GameSession& session);

// A screen's own record, kept with the screen window and freed when it is destroyed
// (after its procedure has seen the destroy message); null for a screen that set none (or
// another window). The procedure a screen runs, or none.
void SetScreenData(platform::WindowHandle screen, std::shared_ptr<void> data);
void* ScreenData(platform::WindowHandle screen);
ScreenProc ScreenProcOf(platform::WindowHandle screen);

// What a screen window shows, for tests: the backdrop it took and how often it was drawn.
struct ScreenInfo {
    const BackdropList* backdrop = nullptr;
    int backdropDraws = 0;
    int objectsDrawn = 0;  // by the last drawing
};
const ScreenInfo* ScreenInfoOf(platform::WindowHandle screen);

}  // namespace frontend
