// The simulation window ("MASTER"): the SimWindow record, its timer, the frame clock, and the
// two tick functions that drive a universe: the live tick of a mission and the film tick of
// a replay. Both end in WorldStep, the one step of the world for a frame time.
//
// Where to look:
//   LiveTick   - the ten steps of a tick of live play, in order
//   FilmTick   - a tick of film playback: records are read until one frame has been stepped
//   WorldStep  - the nine steps of the world, shared by both ticks
//   SimHost    - what the window side does for a simulation window (views, panel, repaint)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"
#include "sim/mission_record.h"
#include "sim/universe.h"

namespace assets {
struct RecordStream;
}

namespace sim {

struct SimWindow;

// Messages of the "MASTER" window (the system's own numbers).
enum : uint32_t {
    kMsgMissionOver = 2050,   // forwarded to the main window with this window's handle
    kMsgAbandon = 2051,       // the player abandons: forwarded the same way
    kMsgTogglePause = 2052,   // live play only
    kMsgStopTimer = 3356,
    kMsgStartTimer = 3357,    // 70 ms
    kMsgKeyReference = 3358,  // the key reference dialog, modal
};

constexpr uint32_t kSimTimerId = 100;
constexpr int32_t kDefaultTimerPeriod = 70;
constexpr int kPanelHeight = 100;
constexpr int kMaxViewWindows = 4;

// A tick: steps the universe once; non-zero when the views should be repainted.
using TickFunction = int32_t (*)(Universe& universe, SimWindow& window);

// The window side's share of a simulation window, handed over when the window is opened.
// The defaults are the headless minimum: no child windows, nothing shown, and a repaint
// that only does the frame's upkeep.
platform::WindowHandle NoHostWindow(SimWindow& window);
void UpkeepOnly(SimWindow& window);
void NoKeyReference(SimWindow& window);
void NoPlayerOptions();
struct SimHost {
    // The "PAINTPLANE" view window showing view 0, and the "PANEL" child (control id 100).
    platform::WindowHandle (*createViewWindow)(SimWindow& window) = NoHostWindow;
    platform::WindowHandle (*createPanel)(SimWindow& window) = NoHostWindow;
    // Repaints the views after a tick: FrameUpkeep once, or DrawnFrame around its picture.
    void (*repaintViews)(SimWindow& window) = UpkeepOnly;
    // The key reference dialog (message 3358).
    void (*showKeyReference)(SimWindow& window) = NoKeyReference;
    // The player's options applied to the global settings (front end, panel, renderer).
    void (*applyPlayerOptions)() = NoPlayerOptions;
};

// How a film window's film is being watched (the keys of WatchKeys).
struct FilmWatch {
    int32_t byKeys = 1;         // 0: keys held meanwhile change nothing (headless replays)
    int32_t speed = 1;          // 1, 2, 4 times real time, or 0 for as fast as it replays
    int32_t pauseAsked = 0;     // pause once this tick's frame has played
    int32_t stepAsked = 0;      // while paused: play one frame
    int32_t skipTo = -1;        // mission time (ms) to replay up to without drawing; -1 none
    int32_t paceSet = 0;        // the pace below holds (else the universe's start tick and 0)
    uint32_t paceTick = 0;      // system time at which the film stood ...
    int32_t paceTime = 0;       // ... at this mission time (ms)
};

// Keys of a film window (none of them flies a ship during playback).
enum : int32_t {
    kWatchPauseKey = 0x20,       // Space: pause and resume
    kWatchStepKey = 'K',         // one frame on (pauses first)
    kWatchFasterKey = 'F',       // 1x, 2x, 4x, as fast as possible, back to 1x
    kWatchJumpKey = 'Q',         // replay 10 s ahead without drawing
};
constexpr int32_t kWatchJumpMs = 10000;

// One per simulation window, kept as its window data.
struct SimWindow {
    platform::WindowHandle window = platform::kNoWindow;  // 0 once destruction has begun
    int32_t viewWindowCount = 1;
    platform::WindowHandle viewWindows[kMaxViewWindows] = {};  // the "PAINTPLANE" windows
    platform::WindowHandle panelWindow = platform::kNoWindow;  // "PANEL", control id 100
    TickFunction tick = nullptr;
    std::unique_ptr<Universe> universe;       // owned
    int32_t timerPeriod = kDefaultTimerPeriod; // ms; 0 while stopped
    int32_t createdTime = 0;                  // scaled clock at creation
    int32_t lastTickCost = 0;                 // ms of the controller phase of the last tick
    int32_t paused = 0;
    int32_t isMission = 0;                    // 1 mission (debriefing follows), 0 film player
    int32_t busy = 0;                         // 1 while a tick runs
    int32_t pauseToggled = 0;
    assets::RecordStream* filmReader = nullptr;  // owned: OpenFilm and CloseFilm (sim/film.h)
    std::unique_ptr<Scenery> filmScenery;     // the scenery a film's first record fills
    uint32_t lastCallbackTime = 0;            // system time of the last timer callback
    int32_t missionOver = 0;                  // the mission-over message has come
    int32_t suspended = 0;                    // the timer was stopped by deactivation
    SimHost host;                             // the opener's views, panel and repaint
    FilmWatch watch;                          // film playback: speed, pause, step, jump
};

// Registers "MASTER"; once at start-up. The platform layer takes the procedure with each
// window, so nothing needs recording: the call keeps the start-up sequence readable.
void RegisterSimWindowClass();
// The "MASTER" window procedure.
intptr_t SimWindowProc(platform::WindowHandle window, uint32_t message, intptr_t wParam,
                       intptr_t lParam);
// A mission window over the parent's client area, its universe started from `scenery`
// (not owned), its views and panel made by `host`. Shows string 1100 and returns kNoWindow
// when the window cannot be made. The caller then starts the timer with 70 ms.
platform::WindowHandle OpenMissionWindow(platform::WindowHandle parent, Scenery* scenery,
                                         const SimHost& host);
// A film player window over the parent's client area playing the film at `path`.
platform::WindowHandle OpenFilmWindow(platform::WindowHandle parent, std::string_view path,
                                      const SimHost& host);
// The record of a "MASTER" window, or none.
SimWindow* SimWindowOf(platform::WindowHandle window);
// Number of simulation windows open.
int OpenSimWindowCount();

// Starts the window's timer 100 with `period` ms (0 means 70).
void StartSimTimer(SimWindow* window, int32_t period);
// The application going inactive stops a running timer; becoming active again restarts a
// timer stopped that way with a 1 ms period (the tick measures real time, so it catches up).
// Also the "MASTER" window's kMsgActivate (wParam non-zero: active), which the main window
// forwards.
void ActivateSimWindow(SimWindow* window, bool active);
constexpr int32_t kReactivatedTimerPeriod = 1;
// Stops timer 100 and the sound.
void StopSimTimer(SimWindow* window);
// The timer message: one tick of the window unless a tick of it is running already.
void SimTimerCallback(SimWindow* window);

// Posts the mission-over message to the universe's window.
void EndMission(Universe* universe);
// Posts the pause toggle to the universe's window (the P key).
void RequestPause(Universe* universe);
// The pause toggle itself (message 2052); ignored while a film plays.
void TogglePause(SimWindow* window);

// --- Ticks -------------------------------------------------------------------------------

// Frame clock, first half: measures the sample and sets frameTime. Returns the tick
// count to hand to FrameClockEnd.
uint32_t FrameClockBegin(Universe* universe, uint32_t now);
// Frame clock, second half, at the end of the tick.
void FrameClockEnd(Universe* universe, uint32_t tickCount);
// Toggles the current key snapshot and copies the key-state table into it.
void SwapKeySnapshots(Universe* universe);

// The live tick; returns 1.
int32_t LiveTick(Universe& universe, SimWindow& window);
// The film tick; returns the frame time played, 0 at the end of the film or while paused.
// It reads the watching keys (WatchKeys) and plays one frame unless paused, paced to the
// watch's speed.
int32_t FilmTick(Universe& universe, SimWindow& window);
// The watching keys of this tick's key snapshot: pause, step, speed and jump.
void WatchKeys(Universe& universe, SimWindow& window);
// Sets the speed (1, 2, 4 or 0); the pace counts from now.
void SetFilmSpeed(Universe& universe, SimWindow& window, int32_t speed);
// One step of the world by `dt` ms.
void WorldStep(Universe& universe, int32_t dt);

// What painting a frame does to the simulation, once per painted frame, whether or not
// anything is drawn (headless runs and films must go as drawn play goes): the active view's
// frame work (AdvanceFrame), then the centre message's timers age.
void FrameUpkeep(Universe& universe);
// A painted frame that draws: FrameUpkeep's work with `draw` in between, so the picture shows
// the world as the frame's work left it. `draw` may be null.
void DrawnFrame(Universe& universe, void (*draw)(Universe& universe, void* context), void* context);

// --- Film control record -----------------------------------------------------------------

// The inputs of every live film-driven object (controller 5), in slot order.
void EncodeFilmControls(const Universe& universe, std::vector<uint8_t>* out);
// Reads the bytes back into the same objects; false when they run short or are left over.
bool DecodeFilmControls(Universe& universe, const std::vector<uint8_t>& bytes);

}  // namespace sim
