/*
 * Lets the player pick, add or delete a roster pilot and give that pilot a campaign.
 * PilotScreenProc, run by the screen container, first fills the lists, then answers the buttons
 * and list selections. List entries carry indices as item data, into the roster for pilots and
 * into PilotScreen::campaignFiles for campaigns, so a list position is not used as an index. The
 * choice lives in session.pilotIndex, with -1 for none, which has to be corrected before Refresh
 * whenever the roster shrinks. OK and Cancel post a message that leads to Close, whose layout of
 * the main window moves the program on.
 */
#include "frontend/pilot_screen.h"

#include <memory>
#include <string>
#include <vector>

#include "assets/campaign.h"
#include "assets/roster.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "ui/dialog.h"

namespace frontend {
namespace {

// Posted to the screen by OK and Cancel: it is destroyed once the button's message returned.
constexpr uint32_t kMsgClosePilots = platform::kMsgUser + 0x7E0;

constexpr uint32_t kShown = ui::WS_VISIBLE;
// The two list boxes share one rectangle. The campaign list leaves out kShown and so starts
// hidden, and ToggleCampaigns swaps which of the two is seen. The empty last row ends the table
// for the code that makes the controls.
constexpr ui::ControlRow kPilotScreen[] = {
    {"STATIC", "Select Pilot", kShown | ui::SS_CENTER, 0, 5, 240, 20, -1},
    {"LISTBOX", "", kShown | ui::LBS_NOTIFY | ui::LBS_SORT | ui::WS_VSCROLL, 5, 25, 130, 230, kPilotList},
    {"STATIC", "Points", kShown, 135, 200, 60, 20, -1},
    {"STATIC", "Victories", kShown, 135, 220, 60, 20, -1},
    {"STATIC", "0", kShown, 195, 200, 45, 20, kPilotPoints},
    {"STATIC", "0", kShown, 195, 220, 45, 20, kPilotVictories},
    {"IABBUTTON", "OK.IAB", kShown, 135, 25, 100, 20, ui::IDOK},
    {"IABBUTTON", "CANCEL.IAB", kShown, 135, 45, 100, 20, ui::IDCANCEL},
    {"IABBUTTON", "GENERIC.IAB;Add", kShown, 135, 65, 100, 20, kPilotAdd},
    {"IABBUTTON", "GENERIC.IAB;Delete", kShown, 135, 85, 100, 20, kPilotDelete},
    {"IABBUTTON", "GENERIC.IAB;Champain", kShown, 135, 105, 100, 20, kPilotChampain},
    {"LISTBOX", "", ui::LBS_NOTIFY | ui::WS_VSCROLL, 5, 25, 130, 230, kCampaignList},
    {},
};

// Made on WM_INITDIALOG and handed to the screen window through SetScreenData, so it lives as long
// as the window does.
struct PilotScreen {
    bool campaignsShown = false;             // the campaign list stands in for the pilot list
    std::vector<std::string> campaignFiles;  // the file name of each campaign entry
};

// Null until WM_INITDIALOG has stored the record. The cast holds because PilotScreenProc stores
// nothing but a PilotScreen in its screen.
PilotScreen* StateOf(platform::WindowHandle screen) { return static_cast<PilotScreen*>(ScreenData(screen)); }

// The roster index of the highlighted pilot, or -1.
int HighlightedPilot(platform::WindowHandle screen) {
    intptr_t at = ui::SendDialogItemMessage(screen, kPilotList, ui::LB_GETCURSEL);
    if (at < 0) return -1;
    // The list sorts by name, so its positions differ from roster indices: with the roster Zoe,
    // Ann, the entry at position 0 is Ann and its item data is 1.
    intptr_t index = ui::SendDialogItemMessage(screen, kPilotList, ui::LB_GETITEMDATA, at);
    // Checked against the roster as it is now, since the entries date from the last Refresh.
    return index >= 0 && index < assets::GetRoster().pilotCount ? static_cast<int>(index) : -1;
}

// An index outside the roster, such as -1 for no pilot, shows zeros instead of reading past the
// pilots.
void ShowScore(platform::WindowHandle screen, int index) {
    const assets::Roster& roster = assets::GetRoster();
    bool valid = index >= 0 && index < roster.pilotCount;
    ui::SetDialogItemInt(screen, kPilotPoints, valid ? roster.pilots[index].points : 0);
    ui::SetDialogItemInt(screen, kPilotVictories, valid ? roster.pilots[index].victories : 0);
}

// Rebuilds the list from the roster and puts the highlight back on session.pilotIndex. Callers
// that change the roster adjust that index first, or another pilot would be highlighted.
void Refresh(GameSession& s, platform::WindowHandle screen) {
    const assets::Roster& roster = assets::GetRoster();
    ui::SendDialogItemMessage(screen, kPilotList, ui::LB_RESETCONTENT);
    for (int i = 0; i < roster.pilotCount; ++i) {
        intptr_t at = ui::SendDialogItemMessage(screen, kPilotList, ui::LB_ADDSTRING, 0,
                                                reinterpret_cast<intptr_t>(roster.pilots[i].name));
        if (at >= 0) ui::SendDialogItemMessage(screen, kPilotList, ui::LB_SETITEMDATA, at, i);
    }
    // An index past the end of a shorter roster becomes no pilot.
    if (s.pilotIndex >= roster.pilotCount) s.pilotIndex = -1;
    const intptr_t count = ui::SendDialogItemMessage(screen, kPilotList, ui::LB_GETCOUNT);
    // Sorting may have put the pilot anywhere, so the entry is found by its item data. With -1 no
    // entry matches, as stored indices start at 0, and nothing is highlighted.
    for (intptr_t at = 0; at < count; ++at) {
        if (ui::SendDialogItemMessage(screen, kPilotList, ui::LB_GETITEMDATA, at) == s.pilotIndex) {
            ui::SendDialogItemMessage(screen, kPilotList, ui::LB_SETCURSEL, at);
            break;
        }
    }
    ShowScore(screen, s.pilotIndex);
}

void FillCampaigns(platform::WindowHandle screen, PilotScreen& state) {
    for (const assets::CampaignListItem& item : assets::ListCampaigns()) {
        intptr_t at = ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_ADDSTRING, 0,
                                                reinterpret_cast<intptr_t>(foundation::PickLanguageText(item.title)));
        // An entry the list refused gets no file name either, so the item data of the others still
        // fits campaignFiles.
        if (at < 0) continue;
        // The size before push_back is the index the file name is about to get: the first entry
        // stores 0, the second 1.
        ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_SETITEMDATA, at,
                                  static_cast<intptr_t>(state.campaignFiles.size()));
        state.campaignFiles.push_back(item.fileName);
    }
}

// The campaign list opens on the highlighted pilot's own campaign.
void HighlightCampaignOf(platform::WindowHandle screen, const PilotScreen& state, int pilot) {
    // The index is used unchecked, so the caller must pass a valid pilot; ToggleCampaigns has
    // turned -1 away by then.
    const std::string current = assets::GetRoster().pilots[pilot].campaignFile;
    intptr_t found = -1;
    const intptr_t count = ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_GETCOUNT);
    for (intptr_t at = 0; at < count && found < 0; ++at) {
        intptr_t file = ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_GETITEMDATA, at);
        if (file >= 0 && static_cast<size_t>(file) < state.campaignFiles.size() &&
            platform::EqualNoCase(state.campaignFiles[static_cast<size_t>(file)], current))
            found = at;
    }
    // Without a match this passes -1, which clears the selection.
    ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_SETCURSEL, found);
}

// Needs a highlighted pilot, because the campaign picked belongs to that pilot. The pilot list
// keeps its highlight while hidden, and ChooseCampaign reads it from there.
void ToggleCampaigns(platform::WindowHandle screen, PilotScreen& state) {
    int pilot = HighlightedPilot(screen);
    if (pilot < 0) return;
    state.campaignsShown = !state.campaignsShown;
    if (state.campaignsShown) HighlightCampaignOf(screen, state, pilot);
    ui::ShowControl(ui::DialogItem(screen, kPilotList), !state.campaignsShown);
    ui::ShowControl(ui::DialogItem(screen, kCampaignList), state.campaignsShown);
}

void ChooseCampaign(platform::WindowHandle screen, const PilotScreen& state) {
    int pilot = HighlightedPilot(screen);
    intptr_t at = ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_GETCURSEL);
    if (pilot < 0 || at < 0) return;
    intptr_t file = ui::SendDialogItemMessage(screen, kCampaignList, ui::LB_GETITEMDATA, at);
    if (file < 0 || static_cast<size_t>(file) >= state.campaignFiles.size()) return;
    // The change is made on a copy and reaches the roster through StorePilot. This happens at each
    // selection, so Cancel does not take it back.
    assets::Pilot chosen = assets::GetRoster().pilots[pilot];
    assets::ChooseCampaign(chosen, state.campaignFiles[static_cast<size_t>(file)]);
    assets::StorePilot(pilot, chosen);
}

void AddPilot(GameSession& s, platform::WindowHandle screen) {
    if (assets::GetRoster().pilotCount >= assets::kMaxPilots) {
        platform::MessageBox(s.mainWindow, "The roster is full: delete a pilot first.", "Orvex",
                             platform::kBoxOk | platform::kBoxIconInformation);
        return;
    }
    // The pilot joins whichever way the dialog ends, with what its field held.
    std::string name;
    ui::AskText(s.mainWindow, foundation::LanguageText(kStringPilotName), &name);
    assets::AddPilot(name);
    // The screen may be gone by the time the prompt returns, so its list is filled again only if
    // the window still exists.
    if (platform::IsWindow(screen)) Refresh(s, screen);
}

void DeletePilot(GameSession& s, platform::WindowHandle screen) {
    int pilot = HighlightedPilot(screen);
    if (pilot < 0 || assets::GetRoster().pilotCount <= 0) return;
    assets::DeletePilot(pilot);  // a failed save is told; the roster in memory has changed
    // The pilots behind the deleted one moved down by one.
    if (s.pilotIndex == pilot) s.pilotIndex = -1;
    else if (s.pilotIndex > pilot) --s.pilotIndex;
    Refresh(s, screen);
}

// Runs inside the screen's own message, so the container tests the window before going on. The
// handle is cleared before the layout, which would otherwise still find the destroyed screen as
// the current one.
void Close(GameSession& s, platform::WindowHandle screen) {
    platform::DestroyWindow(screen);
    if (s.currentScreen == screen) s.currentScreen = platform::kNoWindow;
    LayOutMainWindow(s);
}

intptr_t PilotScreenProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam, intptr_t) {
    PilotScreen* state = StateOf(screen);
    switch (message) {
        case ui::WM_INITDIALOG: {
            // The record read above is still null here. Campaigns are listed this once, while the
            // pilot list is filled again at each Refresh.
            auto fresh = std::make_shared<PilotScreen>();
            FillCampaigns(screen, *fresh);
            SetScreenData(screen, fresh);
            Refresh(s, screen);
            return 0;
        }
        case kMsgRefreshPilots:
            Refresh(s, screen);
            return 0;
        case kMsgClosePilots:
            Close(s, screen);
            return 0;
        case ui::WM_COMMAND:
            break;
        default:
            return 0;
    }
    if (!state) return 0;
    const int id = ui::CommandId(wParam), code = ui::CommandCode(wParam);
    switch (id) {
        case kPilotList:
            if (code == ui::LBN_SELCHANGE) {
                int pilot = HighlightedPilot(screen);
                // A selection that gives no valid pilot leaves the earlier choice in place, though
                // the score shown falls to zeros.
                if (pilot >= 0) s.pilotIndex = pilot;
                ShowScore(screen, pilot);
            }
            break;
        case kCampaignList:
            if (code == ui::LBN_SELCHANGE) ChooseCampaign(screen, *state);
            break;
        case kPilotChampain: ToggleCampaigns(screen, *state); break;
        case kPilotAdd: AddPilot(s, screen); break;
        case kPilotDelete: DeletePilot(s, screen); break;
        case ui::IDOK:
            // With nothing highlighted this stores -1, the same as Cancel.
            s.pilotIndex = HighlightedPilot(screen);
            platform::PostMessage(screen, kMsgClosePilots);
            break;
        case ui::IDCANCEL:
            s.pilotIndex = -1;
            // Cancel also frees the campaign being played, which the session owns.
            s.campaign = nullptr;
            platform::PostMessage(screen, kMsgClosePilots);
            break;
        default: break;
    }
    return 0;
}

}  // namespace

// The backdrop must be selected before ShowScreen, since the container reads it while the screen
// is being set up. Neither OK nor Cancel clears the pending command; they differ in the pilot they
// leave.
void ShowPilotScreen(GameSession& session, int pendingCommand) {
    session.backdrop = Backdrop::Pilots;
    ShowScreen(session, kPilotScreen, PilotScreenProc, 0);
    session.pendingCommand = pendingCommand;
}

}  // namespace frontend
