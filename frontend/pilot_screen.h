// The pilot screen (the Champain command): the roster's pilots with their points and
// victories, a new pilot named through the text-input dialog, a pilot deleted, a campaign
// chosen for the highlighted pilot from the missions folder's campaigns; OK keeps the pilot
// for the campaign command that follows, Cancel keeps none.
#pragma once

#include "frontend/screens.h"

namespace frontend {

// Controls of the pilot screen (the system's own numbers).
enum : int {
    kPilotList = 1205,
    kPilotPoints = 1209,
    kPilotVictories = 1210,
    kPilotAdd = 2510,
    kPilotDelete = 1201,
    kPilotChampain = 1186,
    kCampaignList = 1271,
};

// Message 1124: the pilot list is filled again from the roster.
constexpr uint32_t kMsgRefreshPilots = 1124;

// The string id of the prompt for a new pilot's name.
constexpr int kStringPilotName = 1155;

// Selects the pilots backdrop (it stays selected) and shows the pilot screen; the campaign
// command is left pending for when the screen closes and the main window lays out again.
void ShowPilotScreen(GameSession& session, int pendingCommand);

}  // namespace frontend
