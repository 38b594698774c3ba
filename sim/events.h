// The mission's script while it is flown: the triggers that the other modules report and
// those polled every world step, the actions they set off, the waves that bring groups
// back, the goals that decide success or failure, what became of every ship and who
// destroyed it, and the counters the debriefing scores.
//
// The run-time area is the universe's MissionRun (missionResult, playerSide, the four
// counters, the fired events and every group's waves and per-ship arrays) beside the sixteen
// mission variables; the scenery stays as loaded.
#pragma once

#include <cstdint>

#include "sim/mission_record.h"

namespace sim {

struct SimObject;
struct Universe;

constexpr int kMissionVariables = assets::kMaxVariables;

// Trigger kinds (SceneryEvent::triggerKind).
enum : int32_t {
    kEventShipGone = 0,
    kEventGroupEnters = 1,
    kEventGroupLeaves = 2,
    kEventTimer = 3,
    kEventGroupFinished = 4,
    kEventGroupsMeet = 5,
    kEventRoutePoint = 6,
    kEventFirstHit = 7,
    kEventShieldsDown = 8,
    kEventJumpFinished = 9,
};

// Mission results (MissionRun::missionResult).
enum : int32_t { kResultFailed = 0, kResultWon = 1, kResultUndecided = 2 };

// Centre-message texts and the time they stay before the mission ends.
constexpr int32_t kTextMissionWon = 735;
constexpr int32_t kTextMissionLost = 1700;
constexpr int32_t kMissionEndDelay = 10000;  // ms

// An object reference naming any ship of group g.
inline uint32_t AnyShipOf(int32_t group) { return (static_cast<uint32_t>(group) & 0xFFFF) | 0xFFFF0000u; }

// Mission start: result undecided, counters and centre message cleared.
void ResetMissionState(Universe& universe);
// Trigger `kind` with object reference `ref`: the special handling of kinds 0 and 2, the
// matching scenery events, then the goals. False only when kind 0's ship was brought back
// by a wave (the caller must not treat it as lost).
bool RaiseEvent(Universe& universe, int32_t kind, uint32_t ref);
// World step 9: the timer and proximity triggers that have not fired yet.
void PollEvents(Universe& universe);
// Carries out an event's action. Actions naming a group, variable or message that the
// scenery does not have are ignored.
void ExecuteAction(Universe& universe, const SceneryEvent& event);
// Judges the goals: shows the result in the centre and sets missionResult.
void EvaluateGoals(Universe& universe);
// The goals are achieved (without goals: a player ship and no enemy fighter left).
bool MissionWon(Universe& universe);
// A goal has failed (never without goals).
bool MissionLost(Universe& universe);
// What became of the ship `ref` (2 destroyed, 3 left) and who destroyed it (-1 none); the
// group's counts of ships destroyed and gone (GroupRun) go up with it.
void RecordOutcome(Universe& universe, uint32_t ref, int32_t outcome, int32_t killer);

// Plays scenery message `index` for everyone: its sounds one after another, then its text.
void PlaySceneryMessage(Universe& universe, int32_t index);
// Shows string `stringBase` (plus the language index) in the centre; it hides after
// `hideAfter` ms and ends the mission after `actionAfter` ms (either <= 0: never).
void ShowCentreMessage(Universe& universe, int32_t stringBase, int32_t hideAfter, int32_t actionAfter);
// Ages the centre message's two timers by `dt`; when the action timer runs out the mission
// ends (EndMission). The head-up display calls it once per painted frame.
void AgeCentreMessage(Universe& universe, int32_t dt);

}  // namespace sim
