#include "sim/headless_run.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/windows.h"
#include "sim/damage.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/master.h"
#include "sim/seams.h"
#include "sim/universe.h"

namespace sim {

namespace {

constexpr int32_t kTick = 70;

struct RunState {
    bool over = false;
    SimWindow* window = nullptr;
    std::vector<GroupTally>* tally = nullptr;
};
RunState gRun;

intptr_t HostProc(platform::WindowHandle, uint32_t message, intptr_t, intptr_t) {
    if (message == kMsgMissionOver || message == kMsgAbandon) gRun.over = true;
    return 0;
}

void CountOutcome(Universe& u, uint32_t ref, int32_t outcome, int32_t killer) {
    RecordOutcome(u, ref, outcome, killer);
    size_t g = ref & 0xFFFF;
    if (!gRun.tally || g >= gRun.tally->size()) return;
    if (outcome == kShipDestroyed) ++(*gRun.tally)[g].destroyed;
    if (outcome == kShipLeft) ++(*gRun.tally)[g].gone;
}

}  // namespace

bool RunMissionHeadless(Scenery* scenery, const HeadlessRunOptions& options, HeadlessRunResult* result) {
    if (!scenery) return false;
    const ServiceSeams savedServices = gServiceSeams;
    std::vector<GroupTally> tally(static_cast<size_t>(std::clamp(scenery->groupCount, 0, kMaxGroups)));
    gRun = RunState{};
    gRun.tally = &tally;
    gServiceSeams.recordOutcome = CountOutcome;
    // The player's last film ("camera.fli") is not replaced by a run of the tools.
    gServiceSeams.saveAndCloseRecorder = [](Universe& u) { u.recorder.stream.reset(); };

    platform::WindowHandle host = platform::CreateWindow(
        "ORVEXRUN", platform::kNoWindow, {0, 0, platform::kScreenWidth, platform::kScreenHeight}, HostProc, nullptr);
    platform::WindowHandle window = OpenMissionWindow(host, scenery);
    SimWindow* sw = SimWindowOf(window);
    if (!sw || !sw->universe) {
        if (host != platform::kNoWindow) platform::DestroyWindow(host);
        gServiceSeams = savedServices;
        gRun = RunState{};
        return false;
    }
    Universe& u = *sw->universe;
    if (options.pilotForPlayer && u.player) u.player->controller = kControlPilot;
    StartSimTimer(sw, kTick);
    while (!gRun.over && u.missionTime < options.maxMilliseconds) platform::headless::AdvanceTime(kTick);
    StopSimTimer(sw);

    HeadlessRunResult out;
    out.ended = gRun.over;
    out.missionTime = u.missionTime;
    out.frames = u.frameNumber;
    out.missionResult = scenery->missionResult;
    out.playerKills = scenery->playerKills;
    out.groupKills = scenery->groupKills;
    out.enemyLosses = scenery->enemyLosses;
    out.friendlyLosses = scenery->friendlyLosses;
    for (size_t g = 0; g < tally.size(); ++g)
        for (const SimObject* ship : scenery->groups[g].ships)
            if (ship && ship->state == kSlotLive) ++tally[g].alive;
    out.groups = tally;
    if (options.keepFilm) out.film = RecordedFilm(u);

    platform::DestroyWindow(host);  // the mission window with it
    gServiceSeams = savedServices;
    gRun = RunState{};
    *result = out;
    return true;
}

}  // namespace sim
