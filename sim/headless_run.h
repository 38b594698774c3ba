// A mission flown to its end with no one at the controls: the scenery runs in a simulation
// window of the headless platform at full speed on the virtual clock, every ship under its
// computer pilot, and what became of it is tallied. The same scenery gives the same run.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/master.h"
#include "sim/mission_record.h"

namespace sim {

struct InputScript;

struct HeadlessRunOptions {
    int32_t maxMilliseconds = 600000;  // simulated time after which the run stops
    bool pilotForPlayer = true;        // the player's slot flown by a computer pilot too (its
                                       // scenery says so, and so does the film)
    bool keepFilm = false;             // hand back the film recorded (never saved as camera.fli)
    const InputScript* script = nullptr;  // the player's keys and stylus, pressed before their ticks
    int32_t maxTicks = 0;              // timer ticks after which it stops; 0: no such limit
    int32_t tickPeriod = 70;           // ms of the simulation timer
    SimHost host = {};                 // paints the frames; the default only does their upkeep
};

// What became of one group's ships over the whole run (every wave counted).
struct GroupTally {
    int32_t alive = 0;      // ships in space at the end
    int32_t destroyed = 0;
    int32_t gone = 0;       // landed or jumped out
};

struct HeadlessRunResult {
    bool ended = false;            // the mission ended by itself (else the time ran out)
    bool abandoned = false;        // it ended because the player abandoned it
    bool stopped = false;          // the script's stop ended the run
    int32_t ticks = 0;             // ticks that stepped the simulation
    int32_t missionTime = 0;       // ms simulated
    int32_t frames = 0;
    int32_t missionResult = 2;     // 2 undecided, 1 goals achieved, 0 failed
    int32_t playerKills = 0, groupKills = 0, enemyLosses = 0, friendlyLosses = 0;
    std::vector<GroupTally> groups;  // one per group of the scenery
    std::vector<uint8_t> film;       // the recorded film, with keepFilm
    std::vector<uint8_t> digest;     // its world digest (sim/film_digest.h), with keepFilm
};

// Runs the mission of `scenery` (loaded, not started; its run-time area is overwritten).
// The simulation window is opened and destroyed inside; the headless clock moves on; keys
// the script left down and the cursor confinement are released at the end. False when the
// window cannot be opened (the result is then left as it was).
bool RunMissionHeadless(Scenery* scenery, const HeadlessRunOptions& options, HeadlessRunResult* result);

}  // namespace sim
