// The way into a mission and back: the mission list, the quick-mission screen, the briefing
// (map, text and ship choice), the debriefing that scores the flight into the pilot's record,
// and the campaign that strings missions and films together.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "assets/roster.h"
#include "assets/scenery.h"
#include "frontend/screens.h"

namespace sim {
struct SimWindow;
}

namespace frontend {

// Messages of these screens (the system's own numbers).
enum : uint32_t {
    kMsgBriefMode = 1669,  // wParam 0 the map, 1 the text
    kMsgShipType = 1027,   // to a ship view: wParam the object type row
};

constexpr int kMaxQuickWave = 20;
constexpr int kMaxQuickWingmen = 5;
constexpr int kQuickEnemyGroups = 3;
constexpr int kQuickShipsPerGroup = 6;

// The mission list of the missions folder (the Missions command).
void ShowMissionList(GameSession& session);
// The quick-mission screen (the Simulator command).
void ShowQuickMission(GameSession& session);

// Reads the scenery at `path` into the session and shows its briefing. False, with the
// user told and the current screen kept, when it cannot be read.
bool BriefScenery(GameSession& session, const std::string& path);

// The enemy ships of a quick mission's wave over groups 1, 2 and 3.
std::array<int, kQuickEnemyGroups> QuickMissionEnemies(int wave);
// Makes a loaded quick-mission scenery the chosen battle: endless mode, the player's group
// of `shipType` with its parameters (null: left as they are) and wingmen, the wave's enemies.
void ArrangeQuickMission(assets::Scenery& scenery, int wingmen, int shipType, int wave,
                         const int32_t* parameters);
// Reads `sceneryName`, arranges it and asks the main window to fly it without a briefing.
// False, with the user told, when the scenery cannot be read.
bool StartQuickMission(GameSession& session, const std::string& sceneryName, int wingmen, int shipType, int wave);

// What the debriefing reads of a flown mission, taken before its window goes.
struct MissionOutcome {
    int32_t missionResult = 2;  // 1 goals achieved, 0 failed, 2 undecided
    int32_t playerSide = 0;
    int32_t shipOutcome = 0;    // of the player's ship: 2 destroyed
    int32_t friendlyKills = 0;  // by the player's ship
    int32_t playerKills = 0, groupKills = 0, enemyLosses = 0, friendlyLosses = 0;
};
MissionOutcome OutcomeOf(const sim::SimWindow& window, const assets::Scenery& scenery);

// The debriefing's texts and the pilot's record after the mission.
struct Debriefing {
    std::string ship;       // destroyed and ejected, or back at base
    std::string result;     // friendly kills, success or failure
    std::string counters[4];  // kills by the player, by his group, enemy and friendly losses
    int32_t result01 = 0;   // the mission's result as the campaign reads it
    assets::Pilot pilot;
};
Debriefing ScoreMission(const MissionOutcome& outcome, const assets::Pilot& before);

// The debriefing screen after a mission (the session's scenery is the one flown).
void ShowDebriefing(GameSession& session, const MissionOutcome& outcome);

// Goes on with the session's campaign: plays the next film or briefs the next mission.
// False when there is no campaign or it is over (nothing was started).
bool ContinueCampaign(GameSession& session);
// The debriefing has closed with the mission's `result` (1 won: the campaign moves on).
void DebriefingClosed(GameSession& session, intptr_t result);
// The briefing's arrows: the next entry (up to the pilot's reach unless MISC STEP is set)
// and the previous mission.
void NextCampaignEntry(GameSession& session);
void PreviousCampaignEntry(GameSession& session);
// Loads the selected pilot's campaign at the pilot's position and continues it.
void ContinuePilotCampaign(GameSession& session);
// A film of the campaign has ended.
void CampaignFilmOver(GameSession& session);

}  // namespace frontend
