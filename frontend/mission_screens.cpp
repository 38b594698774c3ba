/*
 * Shows the screens around a mission: choosing it from a list or as a quick mission, briefing it,
 * and scoring it afterwards, and it moves a campaign from entry to entry. A chosen scenery is read
 * into the session, the briefing or the quick mission screen adjusts it, and a posted
 * kMsgStartMission has the main window fly it. When the flight ends, OutcomeOf collects its
 * figures, ScoreMission turns them into texts and a new pilot record, and the debriefing reports
 * the result to DebriefingClosed. The session's scenery, campaign, campaign index and pilot index
 * are shared by all these steps. Screens copy what they need before closing, as their controls and
 * state go with them.
 */
#include "frontend/mission_screens.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "assets/campaign.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "foundation/options.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "frontend/brief_view.h"
#include "frontend/database_screen.h"
#include "frontend/film_screens.h"
#include "frontend/main_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/random.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "sim/universe.h"
#include "ui/file_dialog.h"
#include "ui/font.h"

namespace frontend {
namespace {

// Texts of the string table (Spanish ids; the English one follows).
enum : int {
    // Most counts have two texts, one for exactly one and one for other numbers, which Counter
    // chooses between.
    kTextCannotOpenScenery = 40,
    kTextEjected = 870,
    kTextBackAtBase = 875,
    kTextPlayerKills = 880, kTextPlayerKill = 885,
    kTextGroupKill = 890, kTextGroupKills = 895,
    kTextEnemyLosses = 900, kTextEnemyLoss = 905,
    kTextFriendlyLosses = 910, kTextFriendlyLoss = 1115,
    kTextFriendKills = 1120, kTextFriendKill = 1125,
    kTextSuccess = 735,
    kTextFailure = 1700,
    kTextQuickSceneries = 1050,  // + 5 k
};

// A won mission with 3 kills by the player and 4 by the group gives 500 + 150 + 40 = 690 points.
// One friend shot down costs 500 and also takes the place of the success bonus, so the same flight
// then gives -500 + 150 + 40 = -310.
constexpr int kPointsEjected = -100, kPointsFriendKill = -500, kPointsSuccess = 500;
constexpr int kPointsPlayerKill = 50, kPointsGroupKill = 10;
constexpr size_t kFilmNameLength = 128;

constexpr uint32_t kVisible = ui::WS_VISIBLE;
constexpr uint32_t kReadOnlyText = kVisible | ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL;

// Ids need to differ within one screen only: 1171 is the map of the briefing and the result line
// of the debriefing. The debriefing's counters take four ids in a row from kIdDebriefCounter, 1182
// to 1185.
enum : int {
    kIdMissionList = 1322, kIdMissionText = 1167,
    kIdShipView = 1081, kIdShipPrevious = 3, kIdShipNext = 37,
    kIdWave = 1073, kIdWingmen = 1074, kIdWaveSpin = 1241, kIdWingmenSpin = 1242, kIdSceneries = 1192,
    kIdBriefMap = 1171, kIdBriefText = 1036, kIdPageText = 1174, kIdEntryPrevious = 1175, kIdEntryNext = 1176,
    kIdShowMap = 1039, kIdGroupPrevious = 1177, kIdGroupNext = 1178,
    kIdDebriefTitle = 1170, kIdDebriefResult = 1171, kIdDebriefShip = 1172, kIdDebriefCounter = 1182,
    kIdRecordVideo = 96,
};

constexpr ui::ControlRow kMissionList[] = {
    {"STATIC", "Select Mission", kVisible | ui::SS_CENTER, 5, 5, 220, 15, -1},
    {"LISTBOX", "", kVisible | ui::LBS_NOTIFY | ui::WS_VSCROLL, 5, 20, 230, 80, kIdMissionList},
    {"EDIT", "", kReadOnlyText, 5, 100, 230, 80, kIdMissionText},
    {"IABBUTTON", "OK.IAB", kVisible, 5, 200, 60, 20, ui::IDOK},
    {"IABBUTTON", "CANCEL.IAB", kVisible, 155, 200, 60, 20, ui::IDCANCEL},
    {},
};

// As in Windows, these styles make the arrows write their number into the edit field they are tied
// to and place themselves at its right edge, which is why their rows give no position or size.
constexpr uint32_t kSpin = kVisible | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS;
constexpr ui::ControlRow kQuickMissionScreen[] = {
    {"CONSULTANAVE", "", kVisible, 10, 18, 200, 75, kIdShipView},
    {"IABBUTTON", "buttonl.iab", kVisible, 10, 100, 100, 20, kIdShipPrevious},
    {"IABBUTTON", "Buttonr.iab", kVisible, 110, 100, 100, 20, kIdShipNext},
    {"STATIC", "Wave", kVisible, 10, 125, 80, 22, -1},
    {"EDIT", "", kVisible | ui::WS_BORDER | ui::ES_NUMBER, 100, 125, 80, 22, kIdWave},
    {"msctls_updown32", "", kSpin, 0, 0, 0, 0, kIdWaveSpin},
    {"STATIC", "Wingmen", kVisible, 10, 150, 80, 22, -1},
    {"EDIT", "", kVisible | ui::WS_BORDER | ui::ES_NUMBER, 100, 150, 80, 22, kIdWingmen},
    {"msctls_updown32", "", kSpin, 0, 0, 0, 0, kIdWingmenSpin},
    {"LISTBOX", "", kVisible | ui::LBS_NOTIFY | ui::WS_BORDER, 10, 185, 200, 60, kIdSceneries},
    {"IABBUTTON", "CANCEL.IAB", kVisible, 10, 260, 100, 20, ui::IDCANCEL},
    {"IABBUTTON", "OK.IAB", kVisible, 120, 260, 100, 20, ui::IDOK},
    {},
};

// The heading is centred over the map, not the whole width: the entry arrows sit at its right.
constexpr ui::ControlRow kBriefing[] = {
    {"STATIC", "Mission information", kVisible | ui::SS_CENTER, 0, 5, 160, 20, -1},
    {"BRIEFVIEW", "", kVisible, 0, 25, 160, 140, kIdBriefMap},
    {"EDIT", "", ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL, 0, 25, 160, 140, kIdBriefText},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 165, 160, 55, kIdPageText},
    {"IABBUTTON", "DARROWL.IAB", kVisible, 160, 5, 80, 20, kIdEntryPrevious},
    {"IABBUTTON", "DARROWR.IAB", kVisible, 160, 25, 80, 20, kIdEntryNext},
    {"IABBUTTON", "BUTTONR.IAB", kVisible, 160, 45, 80, 20, kIdShowMap},
    {"IABBUTTON", "OK.IAB", kVisible, 160, 65, 80, 20, ui::IDOK},
    {"IABBUTTON", "CANCEL.IAB", kVisible, 160, 85, 80, 20, ui::IDCANCEL},
    {"VIEWNAVE", "", kVisible, 0, 220, 120, 80, kIdShipView},
    {"IABBUTTON", "BUTTONL.IAB", kVisible, 200, 190, 40, 20, kIdGroupPrevious},
    {"IABBUTTON", "BUTTONR.IAB", kVisible, 200, 210, 40, 20, kIdGroupNext},
    {},
};

// The counter rows must keep consecutive ids, because DebriefingProc fills them in a loop.
constexpr ui::ControlRow kDebriefing[] = {
    {"STATIC", "DEBRIEF", kVisible | ui::SS_CENTER, 0, 5, 240, 20, -1},
    {"STATIC", "Title", kVisible | ui::SS_CENTER, 0, 30, 240, 20, kIdDebriefTitle},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 50, 240, 30, kIdDebriefResult},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 85, 240, 20, kIdDebriefShip},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 110, 240, 30, kIdDebriefCounter},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 140, 240, 30, kIdDebriefCounter + 1},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 170, 240, 30, kIdDebriefCounter + 2},
    {"STATIC", "", kVisible | ui::SS_CENTER, 0, 200, 240, 30, kIdDebriefCounter + 3},
    {"IABBUTTON", "GENERIC.IAB;Record Video", kVisible, 75, 260, 130, 25, kIdRecordVideo},
    {"IABBUTTON", "OK.IAB", kVisible, 10, 260, 60, 25, ui::IDOK},
    {},
};

std::string Text(int id) { return foundation::LanguageText(id); }

// The language text itself is the format, so any text used here must take one int and nothing
// else. The result is cut at 255 characters.
std::string Formatted(int id, int value) {
    char line[256];
    std::snprintf(line, sizeof line, foundation::LanguageText(id), value);
    return line;
}

std::string Picked(std::string_view text) { return foundation::PickLanguageText(text); }

// The title is a fixed array that may be full without a closing zero, so its length is limited to
// the array's size.
std::string TitleOf(const assets::Scenery& s) { return std::string(s.title, strnlen(s.title, sizeof s.title)); }

// Posted, not sent: the main window handles it after the calling screen procedure has returned,
// when closing or replacing that screen can no longer pull it away from under its own code.
void Post(GameSession& s, uint32_t message, intptr_t wParam = 0) { platform::PostMessage(s.mainWindow, message, wParam); }

bool IsCommand(uint32_t message, intptr_t wParam, int id) {
    return message == ui::WM_COMMAND && ui::CommandId(wParam) == id;
}

// Destroys a screen from its own procedure and forgets it when it is the current one.
void CloseOwnScreen(GameSession& s, platform::WindowHandle screen) {
    // Another screen may already have taken its place; that one must stay the current screen.
    if (s.currentScreen == screen) s.currentScreen = platform::kNoWindow;
    platform::DestroyWindow(screen);
}

void CannotOpen(GameSession& s) {
    platform::MessageBox(s.mainWindow, Text(kTextCannotOpenScenery), "Orvex",
                         platform::kBoxOk | platform::kBoxIconWarning);
}

// Read aside first: a screen that stays after a failure may still show the old scenery.
bool ReadScenery(GameSession& s, const std::string& path) {
    auto fresh = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*fresh);
    // A failed load is released, reported to the player and leaves the session's scenery
    // untouched, so callers need show no message of their own.
    if (assets::loadSceneryPath(path, *fresh) != assets::SceneryLoad::Loaded) {
        assets::sceneryRelease(*fresh);
        CannotOpen(s);
        return false;
    }
    // Setting the pointer frees the object alone, so the old scenery is released explicitly first.
    // References into it are invalid from here on.
    if (s.scenery) assets::sceneryRelease(*s.scenery);
    s.scenery = std::move(fresh);
    return true;
}

// The pilot's new record, into the roster on disk.
void KeepPilot(GameSession& s, const assets::Pilot& pilot) {
    // Without a chosen pilot there is no record to keep, and the call does nothing.
    if (s.pilotIndex < 0 || s.pilotIndex >= assets::GetRoster().pilotCount) return;
    assets::StorePilot(s.pilotIndex, pilot);
}

// ---- Mission list --------------------------------------------------------------------------

struct MissionListState {
    // The list box stores indexes into this vector as item data, so its order must not change
    // while the screen is open.
    std::vector<assets::MissionListItem> items;
};

// The state is fetched anew for each message. It is empty until WM_INITDIALOG has finished, and
// commands arriving before that are ignored.
intptr_t MissionListProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam, intptr_t) {
    auto* st = static_cast<MissionListState*>(ScreenData(screen));
    if (message == ui::WM_INITDIALOG) {
        auto state = std::make_shared<MissionListState>();
        state->items = assets::listMissions();
        for (size_t i = 0; i < state->items.size(); ++i) {
            std::string title = Picked(state->items[i].title);
            intptr_t at = ui::SendDialogItemMessage(screen, kIdMissionList, ui::LB_ADDSTRING, 0,
                                                    reinterpret_cast<intptr_t>(title.c_str()));
            // Stored with the row that LB_ADDSTRING returned, so a selection leads to its mission
            // even if the row and the index should differ.
            ui::SendDialogItemMessage(screen, kIdMissionList, ui::LB_SETITEMDATA, at, static_cast<intptr_t>(i));
        }
        SetScreenData(screen, state);
        return 0;
    }
    if (!st || message != ui::WM_COMMAND) return 0;
    const int id = ui::CommandId(wParam);
    const intptr_t sel = ui::SendDialogItemMessage(screen, kIdMissionList, ui::LB_GETCURSEL);
    // No selection gives -1, which fails the range test below, so the later branches need to ask
    // only for valid.
    const intptr_t item = sel == ui::LB_ERR ? -1 : ui::SendDialogItemMessage(screen, kIdMissionList, ui::LB_GETITEMDATA, sel);
    const bool valid = item >= 0 && item < static_cast<intptr_t>(st->items.size());
    // Any notification of the list refreshes the description, and without a valid selection the
    // field is emptied.
    if (id == kIdMissionList) {
        ui::SetDialogItemText(screen, kIdMissionText, valid ? Picked(st->items[static_cast<size_t>(item)].description) : "");
    } else if (id == ui::IDOK && valid) {
        // BriefScenery closes this list itself once the scenery has been read; if reading fails,
        // the list stays for another choice. The path lives in this screen's state, so it must not
        // be used after that close.
        BriefScenery(s, st->items[static_cast<size_t>(item)].path);
    } else if (id == ui::IDOK || id == ui::IDCANCEL) {
        CloseOwnScreen(s, screen);
        Post(s, kMsgShowMenu);
    }
    return 0;
}

// ---- Quick mission -------------------------------------------------------------------------

struct QuickState {
    // A row of the object type table. The screen opens with row 0, and the arrows move it from
    // fighter to fighter.
    int shipRow = 0;
};

// Reads the table without a range check; IsFighterType is the variant for rows that come from a
// scenery.
bool IsFighterRow(int row) { return sim::ObjectTypeTable[row].objectClass == sim::kClassFighter; }

// Serves the quick mission and the briefing alike, since both give their ship view the same id.
// The row can be -1 when the scenery names no valid group.
void ShowShip(platform::WindowHandle screen, int row) {
    if (platform::WindowHandle view = ui::DialogItem(screen, kIdShipView); platform::IsWindow(view))
        platform::SendMessage(view, kMsgShipType, row);
}

// The order matters: the arrows need their edit field before they can write into it, and the range
// before the position, which is held within the range. The number is also written into the field
// directly, so it shows from the start.
void SetUpSpin(platform::WindowHandle screen, int spin, int buddy, int upper, int value) {
    ui::SendDialogItemMessage(screen, spin, ui::UDM_SETBUDDY, static_cast<intptr_t>(ui::DialogItem(screen, buddy)));
    ui::SendDialogItemMessage(screen, spin, ui::UDM_SETRANGE32, 0, upper);
    ui::SendDialogItemMessage(screen, spin, ui::UDM_SETPOS32, 0, value);
    ui::SetDialogItemInt(screen, buddy, value);
}

// An empty or unreadable field gives the fallback, and anything else is brought into 0 to upper.
// With an upper limit of 10, typing 25 gives 10.
int NumberIn(platform::WindowHandle screen, int id, int fallback, int upper) {
    int value = fallback;
    if (!ui::GetDialogItemInt(screen, id, &value)) value = fallback;
    return std::clamp(value, 0, upper);
}

intptr_t QuickMissionProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam, intptr_t) {
    auto* st = static_cast<QuickState*>(ScreenData(screen));
    if (message == ui::WM_INITDIALOG) {
        auto state = std::make_shared<QuickState>();
        SetUpSpin(screen, kIdWaveSpin, kIdWave, kMaxQuickWave, 1);
        SetUpSpin(screen, kIdWingmenSpin, kIdWingmen, kMaxQuickWingmen, 0);
        ui::SendDialogItemMessage(screen, kIdSceneries, ui::WM_SETFONT,
                                  reinterpret_cast<intptr_t>(&ui::StockFont(ui::FontId::Arial22Bold)), 0);
        // Also scales the random choice below: with 5 sceneries, Rand() = 16384 gives 81920 /
        // 32767 = 2, the third entry.
        int count = 0;
        for (int k = 0;; ++k) {
            // The names sit five ids apart, and the first empty text ends the list. The third
            // entry has k = 2 and id 1060, and the OK branch turns its k into "sim3.scn".
            std::string name = Text(kTextQuickSceneries + 5 * k);
            if (name.empty()) break;
            intptr_t at = ui::SendDialogItemMessage(screen, kIdSceneries, ui::LB_ADDSTRING, 0,
                                                    reinterpret_cast<intptr_t>(name.c_str()));
            ui::SendDialogItemMessage(screen, kIdSceneries, ui::LB_SETITEMDATA, at, k);
            ++count;
        }
        // Rand() may return its maximum: the last entry then, not none.
        if (count > 0)
            ui::SendDialogItemMessage(screen, kIdSceneries, ui::LB_SETCURSEL,
                                      std::min(platform::Rand() * count / 32767, count - 1));
        ShowShip(screen, state->shipRow);
        // Set after the controls are filled, so notifications caused by the filling find no state
        // and are ignored.
        SetScreenData(screen, state);
        return 0;
    }
    if (!st || message != ui::WM_COMMAND) return 0;
    switch (ui::CommandId(wParam)) {
        case kIdShipNext:
        case kIdShipPrevious:
            // Looks for the nearest fighter row in the direction of the pressed arrow, starting
            // from the one shown.
            st->shipRow = SearchTypeRow({sim::ObjectTypeTable, sim::kObjectTypeCount + 1}, st->shipRow, sim::kClassFighter,
                                        ui::CommandId(wParam) == kIdShipNext ? 1 : -1);
            ShowShip(screen, st->shipRow);
            break;
        case ui::IDOK: {
            const intptr_t sel = ui::SendDialogItemMessage(screen, kIdSceneries, ui::LB_GETCURSEL);
            // With nothing selected the first scenery, sim1.scn, is flown.
            const intptr_t k = sel == ui::LB_ERR ? 0 : ui::SendDialogItemMessage(screen, kIdSceneries, ui::LB_GETITEMDATA, sel);
            const std::string name = "sim" + std::to_string(k + 1) + ".scn";
            // One ship less than a group can hold, because the player takes a place in the same
            // group.
            const int wingmen = NumberIn(screen, kIdWingmen, 0, assets::kMaxShips - 1);
            const int wave = NumberIn(screen, kIdWave, 1, kMaxQuickWave);
            // Everything is read before the screen closes, as the controls and st are gone
            // afterwards.
            const int row = st->shipRow;
            CloseOwnScreen(s, screen);
            // The screen is already closed, so a scenery that cannot be read leads to the menu
            // instead of back here.
            if (!StartQuickMission(s, name, wingmen, row, wave)) Post(s, kMsgShowMenu);
            break;
        }
        case ui::IDCANCEL:
            CloseOwnScreen(s, screen);
            Post(s, kMsgShowMenu);
            break;
        default:
            break;
    }
    return 0;
}

// ---- Briefing ------------------------------------------------------------------------------

struct BriefingState {
    // Starts at 0 to match the control table, where the map is visible and the text is not.
    int mode = 0;  // 0 the map, 1 the text
};

// The slot is brought into range, but the group it names is returned as stored; GroupType and
// NextPlayerGroup check that number themselves.
int PlayerGroup(const assets::Scenery& sc) {
    const int slot = std::clamp(sc.playerSlot, 0, assets::kMaxPlayerSlots - 1);
    return sc.playerSlotGroup[slot];
}

// Returns -1 for a group outside the scenery or beyond the array, even if the scenery claims more
// groups than fit.
int GroupType(const assets::Scenery& sc, int group) {
    return group >= 0 && group < std::min(sc.groupCount, assets::kMaxGroups) ? sc.groups[group].objectType : -1;
}

bool IsFighterType(int row) { return row >= 0 && row < sim::kObjectTypeCount && IsFighterRow(row); }

// The next group (direction 1) or previous one whose ship is a fighter, coming back to the
// current group last; the current group when none other is.
int NextPlayerGroup(const assets::Scenery& sc, int direction) {
    const int count = std::clamp(sc.groupCount, 0, assets::kMaxGroups);
    if (count == 0) return PlayerGroup(sc);
    // A stored group outside the scenery starts the search from the nearest valid one.
    const int from = std::clamp(PlayerGroup(sc), 0, count - 1);
    for (int n = 1; n <= count; ++n) {
        // The remainder of a negative number is negative in C++, so count is added and the
        // remainder taken again. Going back from group 0 of 4: -1 % 4 = -1, then -1 + 4 = 3, the
        // last group.
        const int g = ((from + direction * n) % count + count) % count;
        if (IsFighterType(sc.groups[g].objectType)) return g;
    }
    return PlayerGroup(sc);
}

void SetMode(platform::WindowHandle screen, BriefingState& st, int mode) {
    // Asking for the mode already shown does nothing, so this function cannot restart a running
    // map; the callers send kMsgBriefStart for that.
    if (mode == st.mode) return;
    // Stored before the messages below go out, so a mode request coming back from the map during
    // them ends at the test above.
    st.mode = mode;
    ui::ShowControl(ui::DialogItem(screen, kIdBriefText), mode == 1);
    ui::ShowControl(ui::DialogItem(screen, kIdBriefMap), mode == 0);
    ui::SendDialogItemMessage(screen, kIdBriefMap, mode == 0 ? kMsgBriefStart : kMsgBriefStop);
}

intptr_t BriefingProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam, intptr_t) {
    auto* st = static_cast<BriefingState*>(ScreenData(screen));
    assets::Scenery& sc = *s.scenery;
    if (message == ui::WM_INITDIALOG) {
        auto state = std::make_shared<BriefingState>();
        // Set before the map is started, unlike on the other screens: page and mode messages the
        // map sends while starting would be dropped without a state.
        SetScreenData(screen, state);
        if (sc.briefing) {
            // The map is given the address of the briefing inside the session's scenery, so that
            // scenery must not be exchanged while this screen goes on being used.
            ui::SendDialogItemMessage(screen, kIdBriefMap, kMsgBriefSet, 0, reinterpret_cast<intptr_t>(&*sc.briefing));
            ui::SendDialogItemMessage(screen, kIdBriefMap, kMsgBriefStart);
        } else {
            // A scenery without a briefing has no map to play, so the text is shown instead.
            SetMode(screen, *state, 1);
        }
        if (!sc.description.empty()) ui::SetDialogItemText(screen, kIdBriefText, Picked(sc.description));
        ShowShip(screen, GroupType(sc, PlayerGroup(sc)));
        return 0;
    }
    if (!st) return 0;
    switch (message) {
        case kMsgBriefMode:
            SetMode(screen, *st, wParam ? 1 : 0);
            return 0;
        case kMsgBriefPage:
            // The page number is checked against the briefing before use. A page without text
            // leaves the previous page's text standing.
            if (sc.briefing && wParam >= 0 && wParam < static_cast<intptr_t>(sc.briefing->pages.size())) {
                const std::string& text = sc.briefing->pages[static_cast<size_t>(wParam)].text;
                if (!text.empty()) ui::SetDialogItemText(screen, kIdPageText, Picked(text));
            }
            return 0;
        case kMsgBriefStop:
            // The map's own message that it has stopped switches the screen over to the text.
            SetMode(screen, *st, 1);
            return 0;
        case ui::WM_COMMAND:
            break;
        default:
            return 0;
    }
    switch (ui::CommandId(wParam)) {
        case kIdShowMap:
            // With the map already showing, the button plays it from its start message again; from
            // the text it brings the map back, and SetMode starts it.
            if (st->mode == 0) ui::SendDialogItemMessage(screen, kIdBriefMap, kMsgBriefStart);
            else SetMode(screen, *st, 0);
            break;
        case kIdGroupPrevious:
        case kIdGroupNext: {
            const int g = NextPlayerGroup(sc, ui::CommandId(wParam) == kIdGroupNext ? 1 : -1);
            // Writes the choice into the scenery itself, which is the one flown later, so no
            // further step is needed on OK. The slot is limited exactly as in PlayerGroup, so both
            // use the same entry.
            sc.playerSlotGroup[std::clamp(sc.playerSlot, 0, assets::kMaxPlayerSlots - 1)] = g;
            ShowShip(screen, GroupType(sc, g));
            break;
        }
        // Posted because moving to another entry replaces this very screen.
        case kIdEntryPrevious: Post(s, kMsgPreviousCampaignEntry); break;
        case kIdEntryNext: Post(s, kMsgNextCampaignEntry); break;
        case ui::IDOK:
        case ui::IDCANCEL:
            // The button's id is the answer: OK, which is 1, flies the mission and Cancel drops
            // the campaign. The message waits in the queue, so the screen below is closed before
            // the main window acts on it.
            Post(s, kMsgStartMission, ui::CommandId(wParam));
            CloseOwnScreen(s, screen);
            break;
        default:
            break;
    }
    return 0;
}

// ---- Debriefing ----------------------------------------------------------------------------

struct DebriefingState {
    // The mission's result from the player's side, kept from opening until OK: 1 won, 0 lost, 2
    // undecided.
    int32_t result = 0;
};

// Limits a sum to what the record can hold: one more than INT32_MAX stays INT32_MAX instead of
// turning negative.
int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The text for one is used as it stands, without a number; zero goes with the larger counts, so 0
// is printed through the same text as 2.
std::string Counter(int32_t n, int one, int many) { return n == 1 ? Text(one) : Formatted(many, n); }

// Moves the film of the last flight to a name the player picks. Cancelling the dialog changes
// nothing.
void RecordVideo(GameSession& s, platform::WindowHandle screen) {
    ui::FileDialog dialog;
    dialog.filter = "Orvex Films (*.fli)|*.fli|";
    dialog.folder = foundation::FilmsFolder();
    dialog.file = "camera.fli";
    dialog.defaultExtension = "fli";
    dialog.maxLength = kFilmNameLength;
    dialog.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST;
    if (!ui::GetSaveFileName(screen, &dialog)) return;
    const std::string recorded = platform::NativePath(foundation::FilmsFolder() + "camera.fli");
    const std::string chosen = platform::NativePath(dialog.file);
    // Also met when the button is pressed again after a save, since the move takes the recording
    // away.
    if (!platform::FileExists(recorded)) {
        platform::MessageBox(s.mainWindow, "No film of this mission was recorded.", "Orvex",
                             platform::kBoxOk | platform::kBoxIconWarning);
        return;
    }
    // Kept under its own name: deleting the chosen file first would delete the film itself.
    std::error_code error;
    // The form with an error code does not throw. A chosen file that does not exist yet gives
    // false, and the move goes ahead.
    if (std::filesystem::equivalent(recorded, chosen, error)) return;
    // The dialog's overwrite prompt has asked the player about an existing file before this point.
    platform::DeleteFile(chosen);
    bool moved = platform::RenameFile(recorded, chosen);
    if (!moved) {  // another file system: copy, then remove the recording
        std::vector<uint8_t> bytes;
        moved = platform::ReadWholeFile(recorded, &bytes) && platform::WriteWholeFile(chosen, bytes.data(), bytes.size());
        // The recording is removed only after the copy has been written, so a failed copy leaves
        // it in place.
        if (moved) platform::DeleteFile(recorded);
    }
    if (!moved)
        platform::MessageBox(s.mainWindow, "The film could not be saved as " + dialog.file + ".", "Orvex",
                             platform::kBoxOk | platform::kBoxIconWarning);
}

intptr_t DebriefingProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* st = static_cast<DebriefingState*>(ScreenData(screen));
    if (message == ui::WM_INITDIALOG) {
        // The outcome belongs to the caller of ShowDebriefing, so it is read here at opening and
        // no pointer to it is kept.
        const auto* outcome = reinterpret_cast<const MissionOutcome*>(lParam);
        auto state = std::make_shared<DebriefingState>();
        SetScreenData(screen, state);
        if (!outcome) return 0;
        assets::Roster& roster = assets::GetRoster();
        const bool hasPilot = s.pilotIndex >= 0 && s.pilotIndex < roster.pilotCount;
        // Without a chosen pilot the mission is scored against an empty record: the texts appear,
        // but the new record is not stored.
        Debriefing d = ScoreMission(*outcome, hasPilot ? roster.pilots[s.pilotIndex] : assets::Pilot{});
        state->result = d.result01;
        ui::SetDialogItemText(screen, kIdDebriefTitle, Picked(TitleOf(*s.scenery)));
        ui::SetDialogItemText(screen, kIdDebriefResult, d.result);
        ui::SetDialogItemText(screen, kIdDebriefShip, d.ship);
        for (int i = 0; i < 4; ++i) ui::SetDialogItemText(screen, kIdDebriefCounter + i, d.counters[i]);
        // Stored when the screen opens, not on OK, so the points count once however the screen
        // ends. DebriefingClosed later reads this updated record from the roster and adds the
        // campaign position.
        if (hasPilot) KeepPilot(s, d.pilot);
        return 0;
    }
    if (!st) return 0;
    if (IsCommand(message, wParam, ui::IDOK)) {
        // Copied first, because the state goes away with the screen.
        const int32_t result = st->result;
        CloseOwnScreen(s, screen);
        // Sent after the screen is closed, so DebriefingClosed can open the next briefing or film
        // straight away.
        platform::SendMessage(s.mainWindow, kMsgDebriefingClosed, result);
    } else if (IsCommand(message, wParam, kIdRecordVideo)) {
        RecordVideo(s, screen);
    }
    return 0;
}

}  // namespace

// ---- Interfaces ----------------------------------------------------------------------------

void ShowMissionList(GameSession& s) {
    // Set for the call to ShowScreen and put back after it, as in the other functions here, so a
    // screen that chooses no backdrop gets the main one.
    s.backdrop = Backdrop::Missions;
    ShowScreen(s, kMissionList, MissionListProc, 0);
    s.backdrop = Backdrop::Main;
}

void ShowQuickMission(GameSession& s) {
    s.backdrop = Backdrop::Simulator;
    ShowScreen(s, kQuickMissionScreen, QuickMissionProc, 0);
    s.backdrop = Backdrop::Main;
}

bool BriefScenery(GameSession& s, const std::string& path) {
    // Read before the current screen is closed: on failure that screen remains, and the player has
    // already been told.
    if (!ReadScenery(s, path)) return false;
    CloseScreen(s);
    // A briefed mission is flown with one player slot, whatever number the file gave.
    s.scenery->playerSlotCount = 1;
    s.backdrop = Backdrop::Briefing;
    ShowScreen(s, kBriefing, BriefingProc, 0);
    s.backdrop = Backdrop::Main;
    PostMainWindowLayout(s);
    return true;
}

std::array<int, kQuickEnemyGroups> QuickMissionEnemies(int wave) {
    // Two enemies for each step of the wave, and at least two, since a wave of 0 or less counts as
    // 1.
    int left = 2 * std::max(wave, 1);
    std::array<int, kQuickEnemyGroups> groups{};
    for (int& g : groups) {
        // Fills the groups in order, each up to its limit, and leaves the later ones at zero. If
        // the limit were 4, wave 5 would give 10 ships as 4, 4 and 2. Ships left after the last
        // group are dropped.
        g = std::min(left, kQuickShipsPerGroup);
        left -= g;
    }
    return groups;
}

void ArrangeQuickMission(assets::Scenery& sc, int wingmen, int shipType, int wave, const int32_t* parameters) {
    sc.gameMode = 1;
    // A scenery without groups has no place for the player, so nothing more is changed.
    if (sc.groupCount < 1) return;
    assets::Group& player = sc.groups[0];
    player.objectType = shipType;
    // Without parameters, when the ship's type could not be loaded, the group keeps those from the
    // scenery file.
    if (parameters) std::copy(parameters, parameters + assets::kGroupParameters, player.parameters);
    // The player counts as one of the ships: 3 wingmen make a group of 4.
    player.shipCount = std::clamp(wingmen + 1, 1, assets::kMaxShips);
    const std::array<int, kQuickEnemyGroups> enemies = QuickMissionEnemies(wave);
    // Group 0 is the player's, so enemy group g takes entry g - 1. The loop ends early when the
    // scenery has fewer groups, and groups after the enemy ones keep their own numbers.
    for (int g = 1; g <= kQuickEnemyGroups && g < std::min(sc.groupCount, assets::kMaxGroups); ++g)
        sc.groups[g].shipCount = enemies[static_cast<size_t>(g - 1)];
}

bool StartQuickMission(GameSession& s, const std::string& sceneryName, int wingmen, int shipType, int wave) {
    if (!ReadScenery(s, sceneryName)) return false;
    // Brings the row into the table before it is loaded, as the caller passes it on unchecked.
    shipType = std::clamp(shipType, 0, sim::kObjectTypeCount - 1);
    const sim::ObjectType* type = sim::LoadObjectType(shipType);
    ArrangeQuickMission(*s.scenery, wingmen, shipType, wave, type ? type->params : nullptr);
    // The parameters have been copied into the scenery by now, so the type can go. It is released
    // only if it was loaded, which keeps the two calls in balance.
    if (type) sim::ReleaseObjectType(shipType);
    // Queued ahead of the layout, so the mission window is there when the layout looks for a
    // current screen; the other way round the layout would open the menu first.
    Post(s, kMsgStartMission, 1);
    PostMainWindowLayout(s);
    return true;
}

// Copies the figures out of a running simulation, and must be called before its window is
// destroyed. Without a universe the result is an outcome with its default values.
MissionOutcome OutcomeOf(const sim::SimWindow& w, const assets::Scenery& sc) {
    MissionOutcome o;
    if (!w.universe) return o;
    const sim::MissionRun& run = w.universe->mission;
    o.missionResult = run.missionResult;
    o.playerSide = run.playerSide;
    o.playerKills = run.playerKills;
    o.groupKills = run.groupKills;
    o.enemyLosses = run.enemyLosses;
    o.friendlyLosses = run.friendlyLosses;
    const int slot = std::clamp(sc.playerSlot, 0, assets::kMaxPlayerSlots - 1);
    const int group = sc.playerSlotGroup[slot], ship = sc.playerSlotShip[slot];
    // Group and ship come from the scenery and index arrays here; out of range, the player's own
    // fate and friendly kills keep their defaults, while the totals above still count.
    if (group >= 0 && group < assets::kMaxGroups && ship >= 0 && ship < assets::kMaxShips) {
        o.shipOutcome = run.groups[group].shipOutcome[ship];
        o.friendlyKills = run.groups[group].shipFriendlyKills[ship];
    }
    return o;
}

// Works on a copy of the record and stores nothing; the caller decides whether the new record is
// kept.
Debriefing ScoreMission(const MissionOutcome& o, const assets::Pilot& before) {
    Debriefing d;
    d.pilot = before;
    assets::Pilot& p = d.pilot;
    // Summed wide: a roster read from disk may hold any number.
    int64_t points = p.points;
    if (o.shipOutcome == sim::kShipDestroyed) {
        d.ship = Text(kTextEjected);
        p.timesShotDown = Saturated(int64_t{p.timesShotDown} + 1);
        points += kPointsEjected;
    } else {
        d.ship = Text(kTextBackAtBase);
    }
    int32_t result = o.missionResult;
    // The mission's result is counted for side 0, so for a player on another side 0 and 1 change
    // places: a result of 0 flown on side 1 becomes 1, a win. An undecided 2 stays as it is.
    if (result != 2 && o.playerSide != 0) result = result == 0 ? 1 : 0;
    d.result01 = result;
    // Friends shot down replace the success text and its bonus, but result01 stays as it was, so a
    // campaign mission won this way still counts as won.
    if (o.friendlyKills > 0) {
        d.result = o.friendlyKills == 1 ? Text(kTextFriendKill) : Formatted(kTextFriendKills, o.friendlyKills);
        points += int64_t{kPointsFriendKill} * o.friendlyKills;
    } else if (result == 1) {
        d.result = Text(kTextSuccess);
        points += kPointsSuccess;
    } else {
        // Covers both a lost mission and an undecided one.
        d.result = Text(kTextFailure);
    }
    d.counters[0] = Counter(o.playerKills, kTextPlayerKill, kTextPlayerKills);
    d.counters[1] = Counter(o.groupKills, kTextGroupKill, kTextGroupKills);
    d.counters[2] = Counter(o.enemyLosses, kTextEnemyLoss, kTextEnemyLosses);
    d.counters[3] = Counter(o.friendlyLosses, kTextFriendlyLoss, kTextFriendlyLosses);
    points += int64_t{kPointsPlayerKill} * o.playerKills + int64_t{kPointsGroupKill} * o.groupKills;
    // Only the player's own kills count as victories, not those of the group.
    p.victories = Saturated(int64_t{p.victories} + o.playerKills);
    // Points do not fall below zero: a pilot with 50 who ejects and gains nothing would have -50
    // and keeps 0.
    p.points = std::max(Saturated(points), 0);
    return d;
}

void ShowDebriefing(GameSession& s, const MissionOutcome& outcome) {
    s.backdrop = Backdrop::Planet;
    // Passes the address of the caller's outcome, which must stay alive until the screen has been
    // opened.
    ShowScreen(s, kDebriefing, DebriefingProc, reinterpret_cast<intptr_t>(&outcome));
    s.backdrop = Backdrop::Main;
}

// Starts the entry at the campaign index, or the one NextCampaignStep finds from there, as it may
// move the index. False means there is no campaign, nothing left, or a mission that could not be
// read; most callers then drop the campaign.
bool ContinueCampaign(GameSession& s) {
    if (!s.campaign) return false;
    assets::CampaignStep step = assets::NextCampaignStep(*s.campaign, &s.campaignIndex);
    switch (step.kind) {
        // When the film ends, the main window calls CampaignFilmOver, which comes back here for
        // the next entry.
        case assets::CampaignStep::Film: PlayFilm(s, step.path); return true;
        case assets::CampaignStep::Mission: return BriefScenery(s, step.path);
        default: return false;
    }
}

void DebriefingClosed(GameSession& s, intptr_t result) {
    foundation::Options options;
    foundation::LoadOptions(options);
    foundation::ApplyOptions(options);
    if (!s.campaign) {
        // A single mission ends here: with no current screen, the layout brings the menu.
        s.currentScreen = platform::kNoWindow;
        PostMainWindowLayout(s);
        return;
    }
    // Only a mission won goes on: an undecided one (abandoned) is flown again.
    if (result == 1) {
        ++s.campaignIndex;
        assets::Roster& roster = assets::GetRoster();
        if (s.pilotIndex >= 0 && s.pilotIndex < roster.pilotCount) {
            // The pilot's place follows the campaign's own: counting wins alone would fall
            // behind it by every film passed, and a later run would repeat a mission won.
            assets::Pilot pilot = roster.pilots[s.pilotIndex];
            pilot.campaignPosition = s.campaignIndex;
            // The position may go back when an earlier mission is flown again, the furthest entry
            // reached may not. With 7 reached and entry 2 won, the position becomes 3 and reached
            // stays 7.
            pilot.campaignReached = std::max(pilot.campaignReached, pilot.campaignPosition);
            KeepPilot(s, pilot);
        }
    }
    // After a loss or an undecided mission the index has not moved, so this briefs the same
    // mission again.
    if (!ContinueCampaign(s)) s.campaign.reset();
    PostMainWindowLayout(s);
}

void NextCampaignEntry(GameSession& s) {
    if (!s.campaign) return;
    const assets::Roster& roster = assets::GetRoster();
    // Without a pilot nothing counts as reached.
    const int reached = s.pilotIndex >= 0 && s.pilotIndex < roster.pilotCount ? roster.pilots[s.pilotIndex].campaignReached : 0;
    // With STEP at its default 1 the player may skip ahead freely; at 0 only up to the furthest
    // entry reached. With 5 reached, entry 3 may move to 4, but entry 5 stays and is opened again.
    if (foundation::ReadSettingInt("MISC", "STEP", 1) != 0 || s.campaignIndex < reached) ++s.campaignIndex;
    if (!ContinueCampaign(s)) {
        s.campaign.reset();
        // Past the last entry the old briefing is still open, so it is closed here to let the
        // layout show the menu.
        CloseScreen(s);
        PostMainWindowLayout(s);
    }
}

void PreviousCampaignEntry(GameSession& s) {
    if (!s.campaign) return;
    const int count = static_cast<int>(s.campaign->entries.size());
    // Goes back at least one entry and on past films to the nearest mission; entry 0 is accepted
    // whatever it is. With film, mission, film, mission and the index at 3, entry 2 is passed and
    // entry 1 is briefed. An index beyond the end is walked back without reading the list.
    do {
        s.campaignIndex = std::max(s.campaignIndex - 1, 0);
    } while (s.campaignIndex > 0 &&
             (s.campaignIndex >= count ||
              assets::ClassifyCampaignEntry(s.campaign->entries[static_cast<size_t>(s.campaignIndex)]) !=
                  assets::CampaignEntryKind::Mission));
    ContinueCampaign(s);
}

void ContinuePilotCampaign(GameSession& s) {
    const assets::Roster& roster = assets::GetRoster();
    if (s.pilotIndex < 0 || s.pilotIndex >= roster.pilotCount) return;
    const assets::Pilot& pilot = roster.pilots[s.pilotIndex];
    // Dropped before the new one is loaded, so a campaign file that cannot be read leaves none
    // instead of the previous pilot's.
    s.campaign.reset();
    std::optional<assets::Campaign> campaign =
        assets::LoadCampaign(std::string(pilot.campaignFile, strnlen(pilot.campaignFile, sizeof pilot.campaignFile)));
    if (!campaign) return;
    s.campaign = std::make_unique<assets::Campaign>(std::move(*campaign));
    // Resumes at the place DebriefingClosed stored after the last mission won.
    s.campaignIndex = pilot.campaignPosition;
    if (!ContinueCampaign(s)) {
        s.campaign.reset();
        PostMainWindowLayout(s);
    }
}

// Called by MissionOver, which posts the layout afterwards, so none is posted here. If the
// campaign has ended, or there was none, that layout leads back to the menu.
void CampaignFilmOver(GameSession& s) {
    if (s.campaign && !ContinueCampaign(s)) s.campaign.reset();
}

}  // namespace frontend
