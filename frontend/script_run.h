// The whole program driven by a script on the headless backend: keys, typed text and the
// stylus at given times, screenshots of the 240 x 320 screen, and the end. The virtual clock
// jumps from one event to the next, firing every timer that falls due on the way, so a
// minute of play runs in a fraction of a second. Whatever the program shows (the mission
// it flies, its screens, a modal dialog running its own loop) is driven the same way.
//
// The format is text, one event a line; '#' starts a comment, blank lines are skipped:
//   <ms> down KEY        the key goes down <ms> milliseconds after the start
//   <ms> up KEY          it comes up (no sooner than kTapHoldMs after it went down)
//   <ms> tap KEY         down, and up kTapHoldMs later (held over a simulation tick)
//   <ms> text STRING     the characters typed, the rest of the line after one space
//   <ms> pointer down|move|up X Y   the stylus at screen pixel (X, Y), 0 ... 239, 0 ... 319
//   <ms> shot NAME       the screen written as DIR/NAME.png (NAME of letters, digits, - _ .)
//   <ms> quit            the program is asked to end
// Times never go back from one line to the next. Keys are named as platform/keys.h reads them.
// A step that opens a modal dialog (the file dialogs) waits in it; the steps falling due
// meanwhile are played inside the dialog's loop, so a script can type into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/fly.h"
#include "platform/windows.h"

namespace frontend {

constexpr uint32_t kTapHoldMs = 100;
constexpr int64_t kMaxProgramScriptBytes = int64_t{16} << 20;  // the largest script read

enum class ScriptVerb { Down, Up, Text, PointerDown, PointerMove, PointerUp, Shot, Quit };

struct ScriptStep {
    uint32_t ms = 0;         // since the start of the run
    ScriptVerb verb = ScriptVerb::Down;
    int key = 0;             // virtual-key code of Down and Up
    int x = 0, y = 0;        // screen pixel of a pointer event
    std::string text;        // Windows-1252 characters of Text; the name of Shot
    int line = 0;            // where it was written
};

struct ProgramScript {
    std::vector<ScriptStep> steps;  // in time order; a tap is its Down and its Up
    bool hasShots = false;
};

// Reads a script. False on the first malformed line, with *error "line N: what is wrong";
// *script is left empty then.
bool ParseProgramScript(std::string_view text, ProgramScript* script, std::string* error);

struct ScriptRun {
    const ProgramScript* script = nullptr;
    std::string shotsFolder;   // where shot writes its PNG files (UTF-8, native)
    std::string error;         // why the run failed, when it did
    int shotsWritten = 0;
    // The run's own state while it plays.
    size_t next = 0;          // the first step not played yet
    uint32_t startTick = 0;   // the clock at the start
    bool stopped = false;     // a quit or a failed shot was played
    platform::WindowHandle timerWindow = platform::kNoWindow;  // plays steps inside modal loops
};

// A message loop for FlyMission on the headless backend (context: a ScriptRun). It plays the
// script until a quit, the script's end or the program's own end; returns the program's exit
// code, or 1 when a shot could not be written (run->error says why).
int RunScriptLoop(void* context);

// The game folder stays as it was: the roster and camera.fli go to the player's folder
// ($XDG_DATA_HOME/orvex), even when the game folder is a portable copy.
inline MessageLoop ScriptLoop(ScriptRun* run) { return MessageLoop{RunScriptLoop, run, true}; }

}  // namespace frontend
