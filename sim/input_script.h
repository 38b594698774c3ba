// Input scripts: the player's keys and stylus written down tick by tick, so that a mission
// can be flown and recorded without a window or a person (tools, regression films).
//
// The format is text, one event a line; '#' starts a comment, blank lines are skipped:
//   <tick> down <key>          the key goes down before tick <tick> runs (ticks count from 1)
//   <tick> up <key>            the key comes up (in the tick of its down: before the next)
//   <tick> tap <key>           down before <tick>, up before <tick> + 1
//   <tick> pointer <what> <x> <y>   what: down, move, up, rdown, rup (screen pixels); the
//                              left and right stylus buttons also write key bytes 1 and 2
//   <tick> stop                the recording ends before <tick> runs
// Keys: named as platform/keys.h reads them (A ... Z, 0 ... 9, F1 ... F12, PAD0 ... PAD9,
// SPACE, ENTER, HOME, BUTTON1 ... BUTTON6, VK1 ... VK255 and the rest).
// Names are read without regard to case. Events of one tick act in the order written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/master.h"
#include "sim/mission_record.h"

namespace sim {

// The largest script read: hours of ticks with several events each stay below it.
constexpr int64_t kMaxInputScriptBytes = int64_t{16} << 20;

enum class ScriptAction { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, SecondaryDown, SecondaryUp, Stop };

struct ScriptEvent {
    int32_t tick = 1;       // 1 ... : before that tick runs
    ScriptAction action = ScriptAction::KeyDown;
    int32_t key = 0;        // virtual-key code of a key event
    int32_t x = 0, y = 0;   // screen position of a pointer event
};

struct InputScript {
    std::vector<ScriptEvent> events;  // in tick order, stable within a tick
};

// The virtual-key code of a key name, or -1.
int32_t KeyCodeByName(std::string_view name);

// Reads a script. False on the first malformed line, with *error naming its line number
// and what is wrong; *script is left empty then.
bool ParseInputScript(std::string_view text, InputScript* script, std::string* error);

// Presses or releases what one event says, as the SDL backend would deliver it (the stylus
// buttons also write key bytes 1 and 2).
void ApplyScriptEvent(const ScriptEvent& event);

struct ScriptRunOptions {
    int32_t maxTicks = 0;     // 0: until the mission ends or the script stops (then 100,000)
    int32_t tickPeriod = 70;  // ms of the simulation timer
    SimHost host = {};        // paints the frames; the default only does their upkeep
};

enum class ScriptRunEnd { MissionOver, Abandoned, Stopped, TickLimit };

struct ScriptRunResult {
    int32_t ticks = 0;             // ticks run
    int32_t missionTime = 0;       // ms simulated
    ScriptRunEnd end = ScriptRunEnd::TickLimit;
    std::vector<uint8_t> film;     // the recorded film, with its end tag
};

// Flies `scenery` (not owned; it must outlive the call) with RunMissionHeadless, the player's
// slot under the script's keys, and keeps the film it records. The mission ends as a mission
// does (the mission-over or abandon message), at the script's stop, or at the tick limit.
// False when the mission window cannot be made.
bool RunScriptedMission(Scenery* scenery, const InputScript& script, const ScriptRunOptions& options,
                        ScriptRunResult* result);

// Writes a film's bytes to a file (not through the data-file layer); false on failure.
bool WriteFilmFile(std::string_view path, const std::vector<uint8_t>& film);

}  // namespace sim
