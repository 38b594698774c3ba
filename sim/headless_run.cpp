/*
 * Flies one mission on the virtual clock and copies its outcome into a result. The mission window
 * opens under a host window whose procedure notes the end-of-mission messages in a record on this
 * function's stack. The loop applies script events that are due, advances the clock by one timer
 * period and leaves when that record is set, the script stops or a limit is reached. Tallies, film
 * and digest are copied out before the host window, and the mission window with it, is destroyed.
 */
#include "sim/headless_run.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/windows.h"
#include "sim/damage.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/input.h"
#include "sim/input_script.h"
#include "sim/master.h"
#include "sim/universe.h"

namespace sim {

namespace {

constexpr int32_t kTick = 70;

constexpr const char* kHostClass = "ORVEXRUN";

// The run's record, kept as the data of its host window (the mission window's parent).
struct RunState {
    bool over = false;
    bool abandoned = false;
};

intptr_t HostProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    auto* run = static_cast<RunState*>(platform::WindowData(window));
    // The first of the two messages decides: once over is set, a later abandon cannot relabel a
    // mission that already ended.
    if (run && !run->over && (message == kMsgMissionOver || message == kMsgAbandon)) {
        run->over = true;
        run->abandoned = message == kMsgAbandon;
    }
    return 0;
}

}  // namespace

bool RunMissionHeadless(Scenery* scenery, const HeadlessRunOptions& options, HeadlessRunResult* result) {
    if (!scenery) return false;
    // The clamp keeps the later index g inside the group tables; a negative count gives an empty
    // tally.
    std::vector<GroupTally> tally(static_cast<size_t>(std::clamp(scenery->groupCount, 0, kMaxGroups)));
    RunState run;

    platform::WindowHandle host = platform::CreateWindow(
        kHostClass, platform::kNoWindow, {0, 0, platform::kScreenWidth, platform::kScreenHeight}, HostProc, &run);
    // A computer pilot in the player's slot is part of the scenery the film holds, so the
    // replay knows to fly that slot by the pilot again.
    int slot = std::clamp(scenery->playerSlot, 0, std::max(0, std::min(scenery->playerSlotCount, kMaxPlayerSlots) - 1));
    // The slot index is valid even with no player slots: the upper bound is then max(0, 0 - 1) =
    // 0. The old value is kept because the caller owns the scenery.
    int32_t slotValue = scenery->playerSlotValue[slot];
    if (options.pilotForPlayer && scenery->playerSlotCount > 0) scenery->playerSlotValue[slot] = kControlPilot;
    platform::WindowHandle window = OpenMissionWindow(host, scenery, options.host);
    SimWindow* sw = SimWindowOf(window);
    if (!sw || !sw->universe) {
        scenery->playerSlotValue[slot] = slotValue;
        if (host != platform::kNoWindow) platform::DestroyWindow(host);
        return false;
    }
    Universe& u = *sw->universe;
    // The player's last film ("camera.fli") is not replaced by a run of the tools.
    u.recorder.savesCameraFilm = false;
    u.filmLog.digestOn = options.keepFilm;
    if (options.pilotForPlayer && u.player) u.player->controller = kControlPilot;
    // A zero or negative period falls back to 70 ms, so the clock moves on in the loop.
    int32_t period = options.tickPeriod > 0 ? options.tickPeriod : kTick;
    StartSimTimer(sw, period);
    HeadlessRunResult out;
    size_t next = 0;
    for (int32_t tick = 1; !run.over && u.missionTime < options.maxMilliseconds &&
                           (options.maxTicks <= 0 || tick <= options.maxTicks);
         ++tick) {
        if (options.script) {
            const std::vector<ScriptEvent>& events = options.script->events;
            // Events must be in tick order, since the walk stops at the first later one. A Stop
            // does not cut it short: the other events due by this tick are still applied, but the
            // clock is not advanced again.
            for (; next < events.size() && events[next].tick <= tick; ++next) {
                if (events[next].action == ScriptAction::Stop) out.stopped = true;
                ApplyScriptEvent(events[next]);
            }
            if (out.stopped) break;
        }
        int32_t before = u.frameNumber;
        platform::headless::AdvanceTime(static_cast<uint32_t>(period));
        // An advance that leaves frameNumber unchanged is not counted, so ticks can be lower than
        // the number of passes.
        if (u.frameNumber != before) ++out.ticks;
    }
    StopSimTimer(sw);

    out.ended = run.over;
    out.abandoned = run.abandoned;
    out.missionTime = u.missionTime;
    out.frames = u.frameNumber;
    out.missionResult = u.mission.missionResult;
    out.playerKills = u.mission.playerKills;
    out.groupKills = u.mission.groupKills;
    out.enemyLosses = u.mission.enemyLosses;
    out.friendlyLosses = u.mission.friendlyLosses;
    for (size_t g = 0; g < tally.size(); ++g) {
        tally[g].destroyed = u.mission.groups[g].destroyed;
        tally[g].gone = u.mission.groups[g].gone;
        for (const SimObject* ship : scenery->groups[g].ships)
            if (ship && ship->state == kSlotLive) ++tally[g].alive;
    }
    out.groups = tally;
    if (options.keepFilm) {
        out.film = RecordedFilm(u);
        out.digest = u.filmLog.digest;
    }
    scenery->playerSlotValue[slot] = slotValue;

    // Must come while run is still in scope, because the host window's data points at it.
    platform::DestroyWindow(host);  // the mission window with it
    platform::DeliverMessages();
    // Nothing stays pressed or confined for whatever runs next.
    for (int k = 1; k < 256; ++k)
        if (platform::KeyStates()[k]) platform::DeliverKey(k, false);
    platform::ConfineCursor({});
    platform::DeliverMessages();
    *result = out;
    return true;
}

}  // namespace sim
