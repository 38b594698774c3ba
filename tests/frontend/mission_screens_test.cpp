// The way into a mission and back: the quick mission's battle, the debriefing's score, the
// briefing map's pictures, and the campaign flown from its first briefing to the roster on
// disk, on the headless backend with the game's data copied into a temporary main folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assets/campaign.h"
#include "assets/images.h"
#include "assets/roster.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "foundation/settings.h"
#include "frontend/brief_view.h"
#include "frontend/main_window.h"
#include "frontend/mission_screens.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/frontend/play_support.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "render/palette.h"
#include "sim/master.h"
#include "sim/universe.h"
#include "tests/support/hash.h"
#include "tests/ui/ui_support.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/font.h"

namespace {

namespace fs = std::filesystem;
using frontend::GameSession;
using platform::WindowHandle;

// ---- Without windows ---------------------------------------------------------------------

TEST(QuickMission, EnemiesOfAWaveFillGroupsOneToThreeSixAtMost) {
    // Each wave brings two enemies per wave number, with the number held between 1 and 9. They
    // fill group 1 to six ships before group 2 gets any, then group 3. Wave 5 is 10 ships, so 6 +
    // 4; wave 8 is 16, so 6 + 6 + 4; wave 20 stops at the 18 three full groups hold.
    struct Case {
        int wave;
        std::array<int, 3> ships;
    };
    const Case cases[] = {
        {-4, {2, 0, 0}}, {0, {2, 0, 0}}, {1, {2, 0, 0}},  {3, {6, 0, 0}},
        {5, {6, 4, 0}},  {8, {6, 6, 4}}, {9, {6, 6, 6}},  {20, {6, 6, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(frontend::QuickMissionEnemies(c.wave), c.ships) << "wave " << c.wave;
}

TEST(QuickMission, ArrangesThePlayersGroupAndTheEnemiesOnly) {
    struct Case {
        int groupCount, wingmen, wave;
        int playerShips;
        std::array<int, 4> enemies;  // groups 1 ... 4 afterwards (group 4 is never touched)
    };
    // The player counts as one ship of his own group, so 3 wingmen give 4 ships, and 99 are cut to
    // the group's limit of 10.
    const Case cases[] = {
        {5, 0, 1, 1, {2, 0, 0, 7}},
        {5, 3, 5, 4, {6, 4, 0, 7}},
        {5, 99, 20, 10, {6, 6, 6, 7}},  // more wingmen than a group holds
        {2, 2, 20, 3, {6, 7, 7, 7}},    // a scenery with one enemy group keeps the others as they were
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        assets::Scenery sc;
        sc.groupCount = c.groupCount;
        // Seven marks a group as untouched: the enemy counts are even and at most 6, so a 7 found
        // afterwards can only be the one put here.
        for (assets::Group& g : sc.groups) g.shipCount = 7;
        int32_t params[assets::kGroupParameters];
        // A different value in each place, so that a shifted or partial copy shows: place 0 must
        // arrive as 100 and place 49 as 149.
        for (int i = 0; i < assets::kGroupParameters; ++i) params[i] = 100 + i;
        frontend::ArrangeQuickMission(sc, c.wingmen, 33, c.wave, params);
        EXPECT_EQ(sc.gameMode, 1);
        EXPECT_EQ(sc.groups[0].objectType, 33);
        EXPECT_EQ(sc.groups[0].parameters[0], 100);
        EXPECT_EQ(sc.groups[0].parameters[49], 149);
        EXPECT_EQ(sc.groups[0].shipCount, c.playerShips);
        for (int g = 1; g <= 4; ++g) EXPECT_EQ(sc.groups[g].shipCount, c.enemies[static_cast<size_t>(g - 1)]) << g;
    }
}

// The language is process-wide state and the expected texts are English, so it is set before the
// test and set again afterwards for whatever test runs next.
class English : public ::testing::Test {
protected:
    void SetUp() override { foundation::SetLanguageIndex(foundation::kEnglish); }
    void TearDown() override { foundation::SetLanguageIndex(foundation::kEnglish); }
};

using Debriefing = English;

// A win adds 500 points, each own kill 50, each kill of the group 10, and an ejection takes 100.
// Only the own kills count as victories. Destroyed friends lower the score and also replace the
// result sentence, even when the mission itself was won.
TEST_F(Debriefing, ScoresTheFlightIntoThePilotsRecordNeverBelowZero) {
    struct Case {
        const char* what;
        // Filled by position: the mission's result (1 won, 0 lost, 2 undecided), the player's
        // side, how the flight ended (1 back at base, 2 ejected), friends destroyed, own kills,
        // then the group's kills. The last two numbers only feed the debriefing's counters. Side 1
        // swaps won and lost but leaves undecided alone.
        frontend::MissionOutcome outcome;
        int pointsBefore;
        int points, victories, shotDown, result01;
        const char* result;
        const char* ship;
    };
    const char* kWon = "YOU FINISHED YOUR MISSION SUCCESSFULLY";
    const char* kLost = "YOU DON'T ACHIEVAL YOUR PRIMARY TARGETS";
    const char* kBack = "You returned to base safely";
    const char* kEjected = "You are been destroyed. You have eyected safely.";
    // "Won with kills" starts at 10 and gets 500 for the win, 3 * 50 for own kills and 2 * 10 for
    // the group's, which makes 680. The last case starts at the largest 32-bit value, so the
    // addition has to stop there instead of overflowing.
    const Case cases[] = {
        {"won", {1, 0, 1, 0, 0, 0, 0, 0}, 0, 500, 0, 0, 1, kWon, kBack},
        {"won with kills", {1, 0, 1, 0, 3, 2, 4, 1}, 10, 10 + 500 + 150 + 20, 3, 0, 1, kWon, kBack},
        {"undecided", {2, 0, 1, 0, 0, 0, 0, 0}, 40, 40, 0, 0, 2, kLost, kBack},
        {"lost by the other side is won", {0, 1, 1, 0, 0, 0, 0, 0}, 0, 500, 0, 0, 1, kWon, kBack},
        {"won by the other side is lost", {1, 1, 1, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, kLost, kBack},
        {"undecided stays so on the other side", {2, 1, 1, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 2, kLost, kBack},
        {"ejected", {0, 0, 2, 0, 0, 0, 0, 0}, 250, 150, 0, 1, 0, kLost, kEjected},
        {"ejected after one friend", {1, 0, 2, 1, 1, 0, 0, 0}, 300, 0, 1, 1, 1, "YOU HAD DESTROYED ONE FRIEND!!!", kEjected},
        {"two friends outweigh a win", {1, 0, 1, 2, 0, 0, 0, 0}, 2000, 1000, 0, 0, 1, "YOU HAD DESTROYED 2 FRIENDS!!!", kBack},
        {"points never go below zero", {0, 0, 2, 3, 2, 5, 0, 0}, 100, 0, 2, 1, 0, "YOU HAD DESTROYED 3 FRIENDS!!!", kEjected},
        {"a full record stays full", {1, 0, 1, 0, 0, 0, 0, 0}, INT32_MAX, INT32_MAX, 0, 0, 1, kWon, kBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assets::Pilot before = assets::NewPilot("Ace");
        before.points = c.pointsBefore;
        // Starting from zero makes the victories afterwards equal to the kills of this one flight.
        before.victories = 0;
        frontend::Debriefing d = frontend::ScoreMission(c.outcome, before);
        EXPECT_EQ(d.pilot.points, c.points);
        EXPECT_EQ(d.pilot.victories, c.victories);
        EXPECT_EQ(d.pilot.timesShotDown, c.shotDown);
        EXPECT_EQ(d.result01, c.result01);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.ship, c.ship);
        // The debriefing returns a whole pilot record that is stored later, so the fields that do
        // not take part in the scoring have to come through unchanged.
        EXPECT_STREQ(d.pilot.name, "Ace");
    }
}

// The last four numbers of the outcome feed the four counters in order. Ones must give the
// singular wording, larger numbers a text that contains the number.
TEST_F(Debriefing, CountersSayOneOrHowMany) {
    frontend::MissionOutcome one{1, 0, 1, 0, 1, 1, 1, 1};
    frontend::MissionOutcome many{1, 0, 1, 0, 2, 3, 4, 5};
    frontend::Debriefing a = frontend::ScoreMission(one, {});
    frontend::Debriefing b = frontend::ScoreMission(many, {});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(a.counters[i], b.counters[i]) << i;
        // A percent sign left in the text would mean that a number's placeholder was shown instead
        // of being filled in.
        EXPECT_EQ(a.counters[i].find('%'), std::string::npos) << a.counters[i];
        // The outcome holds 2, 3, 4, 5 in counter order, so counter i must mention 2 + i; two
        // counters exchanged would fail here.
        EXPECT_NE(b.counters[i].find(std::to_string(2 + i)), std::string::npos) << b.counters[i];
    }
}

// The squares shrink by 6 from a half size of 42 down to 18. Steps 1 to 3 add one square each and
// step 4 adds the last two, so all five show at once. From step 5 the outermost goes first, until
// step 8 has none left.
TEST(BriefingMap, BracketsCloseInOverSevenSteps) {
    struct Case {
        int step;
        std::vector<int> halves;
    };
    const Case cases[] = {
        {0, {}},           {1, {42}},     {2, {42, 36}},     {3, {42, 36, 30}}, {4, {42, 36, 30, 24, 18}},
        {5, {36, 30, 24, 18}}, {6, {30, 24, 18}}, {7, {24, 18}}, {8, {}},  {9, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(frontend::HighlightHalfSizes(c.step), c.halves) << "step " << c.step;
}

// ---- On the headless backend, with the game's data -----------------------------------------

class GameData : public ::testing::Test {
protected:
    // The order matters: the config folder has to be the test's own before the main path is
    // written, or the setting would land in another store, and the folders are set up only once
    // that path is in place. A failed ASSERT here ends the setup, and GoogleTest then skips the
    // test's body.
    void SetUp() override {
        platform::headless::Reset();
        folder_ = platform::CreateTemporaryFolder("orvex-missions-test");
        ASSERT_FALSE(folder_.empty());
        fs::copy_file(fs::path(ORVEX_GAME_DIR) / "orvex.sto", fs::path(folder_) / "orvex.sto");
        // Copying without options takes the files directly inside each folder but does not descend
        // into nested ones. The tests write into these copies, so the game's own data stays as it
        // is.
        for (const char* sub : {"fonts", "missions", "flis"}) fs::copy(fs::path(ORVEX_GAME_DIR) / sub, fs::path(folder_) / sub);
        platform::SetConfigFolder(folder_ + "/config");
        // The path ends in a slash because file names are appended to the main folder without a
        // separator, as in MakeMap. It is converted since the folder's name is UTF-8 here and the
        // setting is kept in code page 1252.
        ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(folder_ + "/")));
        foundation::ResetDataFiles();
        // The roster and the mission files before the game starts, the player's files beside the data.
        foundation::FolderChoice folders;
        folders.userFolder = folder_ + "/";
        foundation::InitFolders(folders);
        // The roster in memory is shared by the whole process; emptied here, the first pilot a
        // test adds gets index 0, which the tests rely on.
        assets::GetRoster() = {};
    }
    // The folder is deleted last, after the roster, the images and the data files have been let
    // go. The config path is first pointed at a name that does not exist, so no later code finds
    // this test's settings.
    void TearDown() override {
        assets::GetRoster() = {};
        assets::ReleaseImageTable();
        foundation::ResetDataFiles();
        platform::headless::Reset();
        platform::SetConfigFolder(folder_ + "/gone");
        platform::DeleteFolder(folder_);
    }

    // Runs the whole game with `body` as the message loop's work; the program then quits.
    int Play(const frontend_test::PlayBody& body, bool scripted = false) {
        // The run sets up its folders again, so the choice made in SetUp has to be repeated here;
        // without it the roster would not be looked for beside the test's data.
        foundation::FolderChoice folders;
        folders.userFolder = folder_ + "/";  // the player's files beside the test's data
        return frontend_test::PlayGame(body, scripted, nullptr, folders);
    }
    // Coordinates are screen pixels, and the tests hit buttons by place and not by identifier.
    // Moving a button in a screen's layout therefore means changing the taps that aim at it.
    static void Tap(int x, int y) { frontend_test::TapScreen(x, y); }
    // Time is the headless backend's clock, so nothing really sleeps. Moving the clock is not
    // enough by itself: the timers' work is done when the messages are delivered.
    static void Wait(uint32_t ms) {
        platform::headless::AdvanceTime(ms);
        platform::DeliverMessages();
    }
    // The quick mission started with its OK, flown a second and over: the debriefing shows.
    static void FlyQuickMissionToItsEnd(WindowHandle main, GameSession& s) {
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(1187, 0), 0);
        platform::DeliverMessages();
        Tap(170, 270);  // the quick mission's OK
        // A failed ASSERT only leaves this helper, not the test that called it. Callers that need
        // the debriefing wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(sim::SimWindowOf(s.simWindow), nullptr);
        Wait(1400);
        // The end is announced by hand, so the test does not depend on how the battle would have
        // gone. The message goes to the simulation's window, which must still exist at this point.
        platform::SendMessage(s.simWindow, sim::kMsgMissionOver);
        platform::DeliverMessages();
    }
    // The button opens a file dialog while the messages are being delivered, so whatever is to
    // type into that dialog must have been started before this call.
    static void PressRecordVideo(GameSession& s) {
        platform::PostMessage(s.currentScreen, ui::WM_COMMAND, ui::MakeCommand(96, ui::BN_CLICKED), 0);
        platform::DeliverMessages();
    }
    // Screens are told apart by the address of their backdrop, not by a name. The result is null
    // when the current window has no screen information, which then matches none of the backdrops
    // compared with it.
    static const frontend::BackdropList* BackdropShown(const GameSession& s) {
        const frontend::ScreenInfo* info = frontend::ScreenInfoOf(s.currentScreen);
        return info ? info->backdrop : nullptr;
    }
    static bool IsMenu(const GameSession& s) { return BackdropShown(s) == &frontend::BackdropOf(frontend::Backdrop::Main); }
    static bool IsBriefing(const GameSession& s) {
        return BackdropShown(s) == &frontend::BackdropOf(frontend::Backdrop::Briefing);
    }

    // Reads the file itself and not the roster in memory, which proves that the game saved the
    // pilot. An index past the last pilot gives a blank record, so the caller's comparison of the
    // name or the position fails instead of reading outside the list.
    assets::Pilot RosterOnDisk(int index) {
        std::vector<uint8_t> bytes;
        assets::Roster roster;
        EXPECT_TRUE(platform::ReadWholeFile(folder_ + "/pilots.spt", &bytes));
        EXPECT_TRUE(assets::ParseRoster(bytes.data(), bytes.size(), &roster));
        return index < roster.pilotCount ? roster.pilots[index] : assets::Pilot{};
    }

    std::string folder_;
};

// Sent to the main window, it opens the campaign of the pilot chosen in the session, so the tests
// set pilotIndex before they post it.
constexpr int kCampaignCommand = 40096;

// Each case is a complete run: a new pilot, the first briefing, a short flight with its outcome
// put in by hand, the debriefing, and what follows it. Only a won mission moves the campaign on;
// kills are scored whatever the outcome.
TEST_F(GameData, ANewPilotFliesTheCampaignsFirstMissionFromBriefingToTheRoster) {
    struct Case {
        const char* what;
        int result;  // the mission's, as the simulation left it
        uint32_t end;  // how it ended
        const char* said;
        int index, points, position;
        const char* next;  // the title briefed afterwards
        bool scripted = false;  // a scripted run is the game: the same roster on disk
    };
    // Won gives 500 + 2 * 50 + 10 = 610 points and place 1; failed and abandoned keep only the 110
    // for the kills and brief the first mission again. The abandoned case also ends with a
    // different message, so both ways out of the simulation are covered.
    const Case cases[] = {
        {"won", 1, sim::kMsgMissionOver, "YOU FINISHED YOUR MISSION SUCCESSFULLY", 1, 500 + 2 * 50 + 10, 1,
         "2. Escolta del convoy|2. Convoy escort"},
        {"won in a scripted run", 1, sim::kMsgMissionOver, "YOU FINISHED YOUR MISSION SUCCESSFULLY", 1,
         500 + 2 * 50 + 10, 1, "2. Escolta del convoy|2. Convoy escort", true},
        {"failed", 0, sim::kMsgMissionOver, "YOU DON'T ACHIEVAL YOUR PRIMARY TARGETS", 0, 2 * 50 + 10, 0,
         "1. Patrulla de rutina|1. Routine patrol"},
        {"abandoned", 2, sim::kMsgAbandon, "YOU DON'T ACHIEVAL YOUR PRIMARY TARGETS", 0, 2 * 50 + 10, 0,
         "1. Patrulla de rutina|1. Routine patrol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the file and the copy in memory are cleared, because a run reads the roster from
        // disk again and would otherwise find the previous case's pilot with his points.
        fs::remove(folder_ + "/pilots.spt");
        assets::GetRoster() = {};
        ASSERT_TRUE(assets::AddPilot("Rookie"));
        // The game's windows are gone once Play returns, so the texts are copied out during the
        // run. If an ASSERT leaves the body early, they stay empty and the comparisons below fail
        // as well.
        std::string title, result, next;
        int indexAfter = -1;
        Play([&](WindowHandle main, GameSession& s) {
            s.pilotIndex = 0;
            platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(kCampaignCommand, 0), 0);
            platform::DeliverMessages();
            ASSERT_TRUE(s.campaign);
            ASSERT_TRUE(IsBriefing(s));
            EXPECT_EQ(s.scenery->playerSlotCount, 1);
            Tap(200, 75);  // OK: fly it
            sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
            ASSERT_NE(sw, nullptr);
            ASSERT_TRUE(sw->universe);
            Wait(700);
            // The outcome is written after the flight's last wait and directly before the end
            // message, so the simulated battle gets no time to change it.
            sw->universe->mission.missionResult = c.result;
            sw->universe->mission.playerKills = 2;
            sw->universe->mission.groupKills = 1;
            platform::SendMessage(s.simWindow, c.end);
            platform::DeliverMessages();
            ASSERT_EQ(BackdropShown(s), &frontend::BackdropOf(frontend::Backdrop::Planet)) << "the debriefing";
            title = ui::GetDialogItemText(s.currentScreen, 1170);
            result = ui::GetDialogItemText(s.currentScreen, 1171);
            Tap(40, 270);  // its OK
            indexAfter = s.campaignIndex;
            // Left empty unless a briefing is on screen, so ending up in the menu would fail the
            // comparison. The scenery's title holds both languages joined by a bar, while the
            // debriefing's label shows only the chosen one.
            if (IsBriefing(s)) next = s.scenery->title;
        }, c.scripted);
        EXPECT_EQ(title, "1. Routine patrol");
        EXPECT_EQ(result, c.said);
        EXPECT_EQ(indexAfter, c.index);
        EXPECT_EQ(next, c.next);
        assets::Pilot p = RosterOnDisk(0);
        EXPECT_STREQ(p.name, "Rookie");
        EXPECT_EQ(p.points, c.points);
        EXPECT_EQ(p.victories, 2);
        EXPECT_EQ(p.campaignPosition, c.position);
        // The furthest place reached moves together with the current one here, since the pilot has
        // not stepped back in the campaign.
        EXPECT_EQ(p.campaignReached, c.position);
    }
}

TEST_F(GameData, EveryMissionOfTheCampaignIsReachedWithItsFilmAndThePlaceIsKeptAcrossRuns) {
    ASSERT_TRUE(assets::AddPilot("Veteran"));
    // One run of the game: the pilot's campaign from where he is, `wins` missions won; the
    // titles briefed and the films played, in turn.
    auto fly = [&](int wins, std::vector<std::string>* seen) {
        Play([&](WindowHandle main, GameSession& s) {
            s.pilotIndex = 0;
            platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(kCampaignCommand, 0), 0);
            platform::DeliverMessages();
            // Films and missions both use up a round, hence the spare 4. The body also lowers
            // wins, and with it the limit: with 3 wins the rounds are mission, mission, film,
            // mission, and at k = 4 the limit is down to 4. The loop also ends when the campaign
            // is over and the session has let go of it.
            for (int k = 0; k < wins + 4 && s.campaign; ++k) {
                // A campaign film runs in the same kind of window as a mission, and isMission
                // tells them apart. A film has no debriefing, so its end message is all it needs.
                if (sim::SimWindow* film = sim::SimWindowOf(s.simWindow); film && film->isMission == 0) {
                    seen->push_back("film");
                    platform::SendMessage(s.simWindow, sim::kMsgMissionOver);
                    platform::DeliverMessages();
                    continue;
                }
                // The order of the two tests matters: wins is only counted down when a briefing is
                // really on screen.
                if (!IsBriefing(s) || wins-- == 0) break;
                seen->push_back(s.scenery->title);
                Tap(200, 75);  // OK
                sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
                ASSERT_NE(sw, nullptr);
                sw->universe->mission.missionResult = 1;
                platform::SendMessage(s.simWindow, sim::kMsgMissionOver);
                platform::DeliverMessages();
                Tap(40, 270);  // the debriefing's OK
            }
        });
    };
    std::vector<std::string> first, second;
    fly(3, &first);
    EXPECT_EQ(first, (std::vector<std::string>{"1. Patrulla de rutina|1. Routine patrol",
                                               "2. Escolta del convoy|2. Convoy escort", "film",
                                               "3. Ataque a la plataforma|3. Strike on the platform"}));
    assets::Pilot p = RosterOnDisk(0);
    // Places count films too. Missions 1 and 2 are entries 0 and 1, the film is entry 2 and
    // mission 3 is entry 3, so the next place is 4 after only three wins.
    EXPECT_EQ(p.campaignPosition, 4);
    EXPECT_EQ(p.points, 3 * 500);
    fly(99, &second);  // a new run: the game reads the roster again
    // Eight missions less the three already won leaves five, and no film among them. The 99 wins
    // asked for are more than enough, so the campaign's own end stops the loop.
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second.front().substr(0, 2), "4.");
    EXPECT_EQ(second.back().substr(0, 2), "8.");
    p = RosterOnDisk(0);
    // Eight missions and one film fill entries 0 to 8, so 9 is the place just past the last entry.
    EXPECT_EQ(p.campaignPosition, 9) << "the campaign is over";
    EXPECT_EQ(p.campaignReached, 9);
    EXPECT_EQ(p.points, 8 * 500);
}

// The arrows go round the groups in a circle and pass over the ones that are not fighters. They
// change the group of the player's slot and leave his ship number alone.
TEST_F(GameData, TheShipArrowsChooseAmongTheFighterGroupsOnly) {
    // The rows are looked up by class, so the test does not depend on where fighters and capital
    // ships stand in the table. The -1 stays if a class is missing and stops the test just below.
    int fighter = -1, capital = -1;
    for (int row = 0; row < sim::kObjectTypeCount; ++row) {
        if (fighter < 0 && sim::ObjectTypeTable[row].objectClass == sim::kClassFighter) fighter = row;
        if (capital < 0 && sim::ObjectTypeTable[row].objectClass == sim::kClassCapital) capital = row;
    }
    ASSERT_GE(fighter, 0);
    ASSERT_GE(capital, 0);
    struct Case {
        std::vector<int> types;  // of the groups; the player starts in group 2
        int button;              // 1177 previous, 1178 next
        std::vector<int> groups;  // the player's group after each tap
    };
    const int F = fighter, C = capital;
    // In the first case the player leaves group 2 for 3, wraps to 0, skips the capital ship in 1
    // to come back to 2, and goes on to 3. The second case walks the same circle the other way: 0,
    // 3, 2, 0.
    const Case cases[] = {
        {{F, C, F, F}, 1178, {3, 0, 2, 3}},
        {{F, C, F, F}, 1177, {0, 3, 2, 0}},
        {{C, C, F, C}, 1178, {2, 2}},  // no other fighter: it stays
        {{C, -1, F, 999}, 1177, {2}},  // no object and a row past the table are not fighters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<int> seen;
        Play([&](WindowHandle, GameSession& s) {
            ASSERT_TRUE(frontend::BriefScenery(s, folder_ + "/missions/m01_patrol.scn"));
            platform::DeliverMessages();
            // A real mission is opened so that the briefing screen exists, then its groups are
            // replaced in memory. The file is not touched, so each case starts from the same
            // scenery.
            s.scenery->groupCount = static_cast<int>(c.types.size());
            for (size_t g = 0; g < c.types.size(); ++g) s.scenery->groups[g].objectType = c.types[g];
            s.scenery->playerSlot = 0;
            s.scenery->playerSlotGroup[0] = 2;
            s.scenery->playerSlotShip[0] = 1;
            for (size_t k = 0; k < c.groups.size(); ++k) {
                // The two arrows stand one above the other: previous at height 200, next at 220.
                // The button number in the table only selects which of them is tapped.
                Tap(220, c.button == 1178 ? 220 : 200);
                seen.push_back(s.scenery->playerSlotGroup[0]);
            }
            EXPECT_EQ(s.scenery->playerSlotShip[0], 1) << "the ship of the slot stays";
        });
        EXPECT_EQ(seen, c.groups);
    }
}

// A new pilot has reached only entry 0, so with STEP at 0 no arrow moves him. STEP at 1 lifts that
// limit.
TEST_F(GameData, TheBriefingsArrowsMoveThroughTheCampaignUpToThePilotsReach) {
    ASSERT_TRUE(assets::AddPilot("Rookie"));
    struct Case {
        const char* step;  // MISC STEP
        std::vector<int> indices;  // after each of: next, next, next, previous, previous
    };
    // Entry 2 is a film: moving onto it plays it and goes on to entry 3.
    const Case cases[] = {
        {"0", {0, 0, 0, 0, 0}},
        {"1", {1, 3, 4, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(foundation::WriteSetting("MISC", "STEP", c.step));
        std::vector<int> seen;
        Play([&](WindowHandle main, GameSession& s) {
            s.pilotIndex = 0;
            platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(kCampaignCommand, 0), 0);
            platform::DeliverMessages();
            ASSERT_TRUE(IsBriefing(s));
            for (int k = 0; k < 5; ++k) {
                // The first three taps hit the next arrow at height 35, the last two the previous
                // arrow at 15.
                Tap(200, k < 3 ? 35 : 15);
                if (sim::SimWindowOf(s.simWindow)) {  // the film: let it end
                    platform::SendMessage(s.simWindow, sim::kMsgMissionOver);
                    platform::DeliverMessages();
                }
                EXPECT_TRUE(IsBriefing(s)) << k;
                seen.push_back(s.campaignIndex);
            }
        });
        EXPECT_EQ(seen, c.indices);
    }
}

TEST_F(GameData, ACampaignOfFilmsPlaysThemInTurnAndReturnsToTheMenu) {
    assets::Campaign films;
    films.title = "Films";
    films.folder = "flis";
    // The text file in the middle is not a film and has to be passed over, while the upper-case
    // name has to count as one. Three entries therefore give two films.
    films.entries = {"fleet.fli", "notes.txt", "FLEET.FLI"};
    films.entryCount = 3;
    const std::vector<uint8_t> bytes = assets::CampaignBytes(films);
    ASSERT_TRUE(platform::WriteWholeFile(folder_ + "/missions/FILMS.BST", bytes.data(), bytes.size()));
    ASSERT_TRUE(assets::AddPilot("Viewer"));
    // This is a copy, so choosing the campaign changes nothing in the roster until StorePilot puts
    // the record back.
    assets::Pilot viewer = assets::GetRoster().pilots[0];
    assets::ChooseCampaign(viewer, "FILMS.BST");
    ASSERT_TRUE(assets::StorePilot(0, viewer));
    std::vector<int> indices;
    int filmsPlayed = 0;
    bool menu = false, campaignLeft = false;
    Play([&](WindowHandle main, GameSession& s) {
        s.pilotIndex = 0;
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(kCampaignCommand, 0), 0);
        platform::DeliverMessages();
        WindowHandle last = platform::kNoWindow;
        // At most 120 simulated seconds, so a film that does not end makes the test fail instead
        // of running on for ever. The loop normally stops when no simulation window is left.
        for (int k = 0; k < 120 && sim::SimWindowOf(s.simWindow); ++k) {
            // The same window is seen again on every round while its film plays; only a new handle
            // is a new film.
            if (s.simWindow != last) {
                ++filmsPlayed;
                last = s.simWindow;
                EXPECT_EQ(sim::SimWindowOf(s.simWindow)->isMission, 0);
                indices.push_back(s.campaignIndex);
            }
            Wait(1000);  // each film ends by itself
        }
        menu = IsMenu(s);
        campaignLeft = !s.campaign;
    });
    EXPECT_EQ(filmsPlayed, 2);
    // The place is already moved past a film while it plays: film 0 shows 1, and film 2 shows 3
    // after the text file at entry 1 was passed over.
    EXPECT_EQ(indices, (std::vector<int>{1, 3}));
    EXPECT_TRUE(menu);
    EXPECT_TRUE(campaignLeft);
}

TEST_F(GameData, TheMissionListShowsEachMissionsDescription) {
    foundation::SetLanguageIndex(foundation::kEnglish);
    // The list is read directly before the run and serves as the expected content and order of the
    // screen's list box.
    const std::vector<assets::MissionListItem> missions = assets::listMissions();
    ASSERT_EQ(missions.size(), 8u);
    std::vector<std::string> titles, texts;
    bool briefed = false;
    Play([&](WindowHandle main, GameSession& s) {
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(1189, 0), 0);
        platform::DeliverMessages();
        ASSERT_EQ(BackdropShown(s), &frontend::BackdropOf(frontend::Backdrop::Missions));
        const WindowHandle screen = s.currentScreen;
        for (int i = 0; i < static_cast<int>(missions.size()); ++i) {
            ui::SendDialogItemMessage(screen, 1322, ui::LB_SETCURSEL, i);
            // Setting the selection from code does not notify the parent, as with the Windows list
            // box, so the notification a user's click would cause is sent by hand. Without it the
            // description would not follow the selection.
            platform::SendMessage(screen, ui::WM_COMMAND, ui::MakeCommand(1322, ui::LBN_SELCHANGE),
                                  static_cast<intptr_t>(ui::DialogItem(screen, 1322)));
            // LB_GETTEXT is given no length, so the buffer has to be larger than the longest
            // title.
            char line[256] = {};
            ui::SendDialogItemMessage(screen, 1322, ui::LB_GETTEXT, i, reinterpret_cast<intptr_t>(line));
            titles.push_back(line);
            texts.push_back(ui::GetDialogItemText(screen, 1167));
        }
        ui::SendDialogItemMessage(screen, 1322, ui::LB_SETCURSEL, 3);
        Tap(35, 210);  // OK
        briefed = IsBriefing(s);
    });
    // Stops here if the run ended early, because the loop below indexes both lists by the number
    // of missions.
    ASSERT_EQ(texts.size(), missions.size());
    for (size_t i = 0; i < missions.size(); ++i) {
        EXPECT_EQ(titles[i], foundation::PickLanguageText(missions[i].title));
        EXPECT_EQ(texts[i], foundation::PickLanguageText(missions[i].description));
        EXPECT_FALSE(texts[i].empty());
        EXPECT_EQ(texts[i].find('|'), std::string::npos) << "one language only";
    }
    // A set drops duplicates, so equal sizes mean that no two missions show the same description.
    // A label that was not refreshed would repeat the one before it.
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
    EXPECT_EQ(titles[0], "1. Routine patrol");
    EXPECT_TRUE(briefed);
}

TEST_F(GameData, AQuickMissionFliesTheChosenFighterAgainstTheWave) {
    int fighterRow = -1, wave20Ships[3] = {}, players = 0, mode = 0;
    Play([&](WindowHandle main, GameSession& s) {
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(1187, 0), 0);
        platform::DeliverMessages();
        ASSERT_EQ(BackdropShown(s), &frontend::BackdropOf(frontend::Backdrop::Simulator));
        Tap(160, 110);  // the next fighter
        // Control 1073 takes the wave and 1074 the wingmen. Wave 20 must give the full 18 enemies,
        // and 2 wingmen make a group of 3 with the player.
        ui::SetDialogItemText(s.currentScreen, 1073, "20");
        ui::SetDialogItemText(s.currentScreen, 1074, "2");
        Tap(170, 270);  // OK
        ASSERT_NE(sim::SimWindowOf(s.simWindow), nullptr);
        fighterRow = s.scenery->groups[0].objectType;
        players = s.scenery->groups[0].shipCount;
        for (int g = 0; g < 3; ++g) wave20Ships[g] = s.scenery->groups[g + 1].shipCount;
        mode = s.scenery->gameMode;
    });
    ASSERT_GT(fighterRow, 0);
    EXPECT_EQ(sim::ObjectTypeTable[fighterRow].objectClass, sim::kClassFighter);
    // No row between the first and the one flown may be a fighter: one tap has to go to the very
    // next fighter and not further.
    for (int r = 1; r < fighterRow; ++r) EXPECT_NE(sim::ObjectTypeTable[r].objectClass, sim::kClassFighter) << r;
    EXPECT_EQ(players, 3);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(wave20Ships[0] + wave20Ships[1] + wave20Ships[2], 18);
}

TEST_F(GameData, TheQuickMissionArrowsWrapOverTheFighters) {
    // The x positions of the two arrows, used directly as the taps of a case. The last one is only
    // a mark for the end of the table, whose row is not known until the fighters are collected.
    constexpr int kNext = 160, kPrevious = 60, kLastFighter = -1;
    struct Case {
        std::vector<int> taps;  // x of each arrow tapped
        int fighter;            // which fighter of the table, in its order, is flown afterwards
    } cases[] = {
        {{}, 0},  // row 0 shown at first
        {{kNext}, 1},
        {{kPrevious}, kLastFighter},  // from row 0 back round to the end
        {{kPrevious, kNext}, 0},      // from the last fighter on round to the start
        {{kNext, kNext, kPrevious}, 1},
    };
    for (const Case& c : cases) {
        int flown = -1;
        std::vector<int> fighters;
        Play([&](WindowHandle main, GameSession& s) {
            for (int r = 0; r < sim::kObjectTypeCount; ++r)
                if (sim::ObjectTypeTable[r].objectClass == sim::kClassFighter) fighters.push_back(r);
            platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(1187, 0), 0);
            platform::DeliverMessages();
            for (int x : c.taps) Tap(x, 110);
            Tap(170, 270);  // OK
            if (s.scenery) flown = s.scenery->groups[0].objectType;
        });
        // With only two fighters next and previous would lead to the same one, and the test could
        // not tell the directions apart.
        ASSERT_GE(fighters.size(), 3u);
        ASSERT_EQ(fighters[0], 0);
        const int want = c.fighter == kLastFighter ? fighters.back() : fighters[static_cast<size_t>(c.fighter)];
        EXPECT_EQ(flown, want) << c.taps.size() << " arrows tapped";
    }
}

// A quick mission leaves its film as camera.fli, and the button on the debriefing renames it
// through a file dialog. The cases cover a free name, an existing name with both answers, and the
// recording's own name in either case of letters.
TEST_F(GameData, RecordVideoMovesTheMissionsFilmToTheNameChosen) {
    struct Case {
        const char* name;
        bool existed;     // a film of that name was there
        int answer;       // to the overwrite question
        bool moved;
        bool itself = false;  // the name is the recording's own
    };
    const Case cases[] = {
        {"patrol", false, 0, true},
        {"old", true, platform::kAnswerYes, true},
        {"old", true, platform::kAnswerNo, false},  // asked again, then cancelled
        {"camera", true, platform::kAnswerYes, false, true},
        {"CAMERA", true, platform::kAnswerYes, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.moved ? " moved" : " kept"));
        // The cases share one fixture, so the backend with its queued answers and the data files
        // are reset between them as SetUp would do.
        platform::headless::Reset();
        foundation::ResetDataFiles();
        foundation::InitFolders();
        const std::string films = folder_ + "/flis/";
        const std::string chosen = films + c.name + ".fli";
        // The previous case's recording has to go before the old film is written: when the chosen
        // name is camera, both are the same file, and the other order would delete what was just
        // prepared.
        fs::remove(films + "camera.fli");
        if (c.existed) {
            ASSERT_TRUE(platform::WriteWholeFile(chosen, "old", 3));
        }
        std::vector<uint8_t> recorded, saved;
        bool recordedExists = false;
        Play([&](WindowHandle main, GameSession& s) {
            ASSERT_NO_FATAL_FAILURE(FlyQuickMissionToItsEnd(main, s));
            // The bytes are kept before the button is pressed, to compare with the file that ends
            // up under the chosen name.
            recordedExists = platform::ReadWholeFile(films + "camera.fli", &recorded);
            ASSERT_TRUE(recordedExists) << "the mission's film";
            // An answer is queued only when the question will be asked; for a new name there is no
            // box to use it up.
            if (c.existed) platform::headless::QueueBoxAnswer(c.answer);
            // The script has to be running before the button is pressed, because it acts while the
            // dialog is open. After a No the dialog stays, and the later Escape is what closes it
            // and lets the run go on.
            ui_test::Script script;
            script.At(20, [&] { ui_test::Type(c.name); });
            script.At(30, [] { ui_test::Press(ui::VK_RETURN); });
            script.At(60, [] { ui_test::Press(ui::VK_ESCAPE); });  // the dialog, when still open
            script.Start();
            PressRecordVideo(s);
        });
        ASSERT_TRUE(recordedExists);
        // When the name is the recording's own there is nothing to move. The film must still be
        // there with the same bytes, although the overwriting was agreed to.
        if (c.itself) {
            ASSERT_TRUE(platform::ReadWholeFile(films + "camera.fli", &saved)) << "the film is lost";
            EXPECT_EQ(saved, recorded);
            continue;
        }
        EXPECT_EQ(platform::FileExists(films + "camera.fli"), !c.moved);
        // The chosen name exists in both outcomes: it holds the recording after a move, and the
        // three old bytes after a refusal.
        ASSERT_TRUE(platform::ReadWholeFile(chosen, &saved));
        if (c.moved) EXPECT_EQ(saved, recorded);
        else EXPECT_EQ(saved, (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

// A film kept under a name is listed by the Videos command's open dialog, which opens on the
// player's films.
TEST_F(GameData, AKeptFilmIsListedByVideos) {
    const std::string films = folder_ + "/flis/";
    std::vector<std::string> listed;
    Play([&](WindowHandle main, GameSession& s) {
        ASSERT_NO_FATAL_FAILURE(FlyQuickMissionToItsEnd(main, s));
        // Two scripts serve two dialogs, and each is started just before its own is opened: this
        // one names the film in the save dialog, the second reads the list of the open dialog.
        ui_test::Script keep;
        keep.At(20, [] { ui_test::Type("kept"); });
        keep.At(30, [] { ui_test::Press(ui::VK_RETURN); });
        keep.Start();
        PressRecordVideo(s);
        Tap(40, 272);  // the debriefing's OK: the menu
        ui_test::Script look;
        look.At(20, [&] {
            platform::WindowHandle dialog = ui::ActiveDialog();
            const int count = static_cast<int>(ui::SendDialogItemMessage(dialog, ui::kFileList, ui::LB_GETCOUNT));
            for (int i = 0; i < count; ++i) {
                char text[256] = {};
                ui::SendDialogItemMessage(dialog, ui::kFileList, ui::LB_GETTEXT, i, reinterpret_cast<intptr_t>(text));
                listed.push_back(text);
            }
            // The list is read while the dialog is still open. Escape then closes it without
            // choosing a film, so none is played.
            ui_test::Press(ui::VK_ESCAPE);
        });
        look.Start();
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(frontend::kCmdVideos, 0), 0);
        platform::DeliverMessages();
    });
    EXPECT_TRUE(platform::FileExists(films + "kept.fli"));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "kept.fli"), listed.end()) << listed.size() << " listed";
}

// ---- The briefing map alone ----------------------------------------------------------------

class MapTest : public GameData {
protected:
    // Stands in for the briefing screen: it notes the page and stop messages the map sends to its
    // parent, with the page number, and drops all others. The list arrives as the window's data,
    // set when the window is created.
    static intptr_t ParentProc(WindowHandle w, uint32_t message, intptr_t wParam, intptr_t) {
        auto* heard = static_cast<std::vector<std::pair<uint32_t, int>>*>(platform::WindowData(w));
        if (heard && (message == frontend::kMsgBriefPage || message == frontend::kMsgBriefStop))
            heard->push_back({message, static_cast<int>(wParam)});
        return 0;
    }
    // The palette, the packed store and the fonts are prepared first because the map draws its
    // icons and labels from them.
    void MakeMap() {
        frontend::RegisterBriefViewClass();
        render::BuildPalette(1.0, 15);  // the icons' colours
        foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");  // the icons
        ui::LoadStockFonts();                                                 // the labels
        parent_ = platform::CreateWindow("MAPHOST", platform::kNoWindow, {0, 0, 240, 320}, ParentProc, &heard_);
        platform::ShowWindow(parent_, true);
        // A fixed seed, so that anything drawn by chance comes out the same on each run of the
        // test.
        platform::Srand(5);
        // Both the host and the map sit at 0, 0, so a point on the map has the same coordinates on
        // the screen. The pixel checks below rely on that.
        map_ = ui::CreateControl("BRIEFVIEW", "", ui::WS_VISIBLE, 0, {0, 0, frontend::kMapWidth, frontend::kMapHeight},
                                 parent_, 1171);
        ASSERT_TRUE(platform::IsWindow(map_));
    }
    // This replaces the base class's version, so it has to call it; otherwise the temporary folder
    // and the shared state would be left behind.
    void TearDown() override {
        ui::ReleaseStockFonts();
        GameData::TearDown();
    }
    // The map as the screen shows it now.
    uint64_t Picture() {
        // Pending paint messages are handled first, or the hash would cover the picture from
        // before the last change.
        platform::DeliverMessages();
        test_support::Fnv1a f;
        const uint32_t* px = platform::ScreenPixels();
        for (int y = 0; y < frontend::kMapHeight; ++y)
            for (int x = 0; x < frontend::kMapWidth; ++x) f.Word(px[y * platform::kScreenWidth + x]);
        return f.h;
    }
    // The top byte is masked off so that only red, green and blue are compared. Nothing is
    // delivered here, so the screen must have been brought up to date by Wait or Picture.
    static uint32_t At(int x, int y) { return platform::ScreenPixels()[y * platform::kScreenWidth + x] & 0xFFFFFF; }
    // Counts the pure red pixels, the colour of the labels' text, in a rectangle whose right and
    // lower edges are not included.
    int RedIn(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == 0xFF0000;
        return n;
    }

    // Two markers, one shown from page 1; page 0 points at the first, page 1 at the second.
    static assets::Briefing TwoPages() {
        assets::Briefing b;
        assets::BriefingMarker base{14, 70, 50, 0, "Base|Base"};
        assets::BriefingMarker nav{28, 110, 70, 1, "Punto|Point"};
        b.markers = {base, nav};
        assets::BriefingPage first{"Uno|One", 1, {0}};
        assets::BriefingPage second{"Dos|Two", 1, {1}};
        b.pages = {first, second};
        return b;
    }

    std::vector<std::pair<uint32_t, int>> heard_;
    WindowHandle parent_ = platform::kNoWindow, map_ = platform::kNoWindow;
};

// The brackets take one step each 100 ms and a page lasts 5 s, so the waits are chosen to land
// between two changes. The map reports each page as it comes up, the first included, and then the
// stop.
TEST_F(MapTest, PagesShowTheirMarkersAndBracketsAndAdvanceEveryFiveSeconds) {
    foundation::SetLanguageIndex(foundation::kEnglish);
    MakeMap();
    const assets::Briefing b = TwoPages();
    platform::SendMessage(map_, frontend::kMsgBriefSet, 0, reinterpret_cast<intptr_t>(&b));
    platform::SendMessage(map_, frontend::kMsgBriefStart);
    EXPECT_EQ(heard_, (std::vector<std::pair<uint32_t, int>>{{frontend::kMsgBriefPage, 0}}));
    Wait(100);  // step 1: the outer square, half size 42, around marker 0
    ASSERT_EQ(frontend::BriefViewStep(map_), 1);
    const uint64_t step1 = Picture();
    // Marker 0 is at 70, 50, so the outer square's corner is at 28, 8. Its arm covers the first
    // eight pixels and has ended by offset 9: only the corners are drawn, not a closed square.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(70 - 42 + i, 50 - 42), 0xFFFFFFu) << i;
    EXPECT_NE(At(70 - 42 + 9, 50 - 42), 0xFFFFFFu);
    EXPECT_NE(At(70 - 36, 50 - 36), 0xFFFFFFu) << "not yet the second square";
    // 100 + 700 ms is exactly step 8, where no brackets are left. The hash taken now is the still
    // picture of page 0, used again at the end.
    Wait(700);  // step 8: the animation is over
    ASSERT_EQ(frontend::BriefViewStep(map_), 8);
    const uint64_t page0 = Picture();
    EXPECT_NE(At(70 - 42, 50 - 42), 0xFFFFFFu);
    // The label stands to the right of its icon: the area begins 16 pixels right of the marker and
    // 8 above it. The area for the second marker is placed the same way around 110, 70.
    EXPECT_GT(RedIn(86, 42, 130, 56), 10) << "the first marker's label";
    EXPECT_EQ(RedIn(126, 62, 160, 76), 0) << "the second marker waits for page 1";
    EXPECT_NE(At(70, 50), At(71, 71)) << "the first marker's icon";
    Wait(4400);  // 5.2 s on page 0
    EXPECT_EQ(frontend::BriefViewPage(map_), 1);
    // Now 6 s in all, one second into page 1, so its brackets have finished too and the picture is
    // at rest.
    Wait(800);
    const uint64_t page1 = Picture();
    EXPECT_GT(RedIn(126, 62, 160, 76), 10) << "the second marker's label";
    // 11 s in all: the last page's five seconds ended at 10 s, so the stop message has been sent.
    Wait(5000);
    EXPECT_EQ(frontend::BriefViewPage(map_), 1) << "it stays on the last page";
    EXPECT_EQ(frontend::BriefViewStep(map_), 8);
    EXPECT_EQ(heard_, (std::vector<std::pair<uint32_t, int>>{
                          {frontend::kMsgBriefPage, 0}, {frontend::kMsgBriefPage, 1}, {frontend::kMsgBriefStop, 0}}));
    EXPECT_EQ(Picture(), page1) << "nothing moves after the end";
    EXPECT_EQ(std::set<uint64_t>({step1, page0, page1}).size(), 3u);

    // The screen's own steps: back, to the start, and no further than the last page.
    EXPECT_EQ(platform::SendMessage(map_, frontend::kMsgBriefNext), 0);
    platform::SendMessage(map_, frontend::kMsgBriefPrevious);
    // The second step back is one more than there are pages, and the map has to stay on page 0.
    platform::SendMessage(map_, frontend::kMsgBriefPrevious);
    EXPECT_EQ(frontend::BriefViewPage(map_), 0);
    EXPECT_EQ(platform::SendMessage(map_, frontend::kMsgBriefNext), 1);
    platform::SendMessage(map_, frontend::kMsgBriefFirst);
    EXPECT_EQ(frontend::BriefViewPage(map_), 0);
    Wait(800);
    EXPECT_EQ(Picture(), page0) << "the same page draws the same picture";
    platform::DestroyWindow(parent_);
}

// With no page to point at markers there are no brackets, and only markers meant for page 0
// appear. The stop is still reported, so the parent is not left waiting.
TEST_F(MapTest, ABriefingWithoutPagesShowsOnlyTheFirstMarkersWithoutBrackets) {
    foundation::SetLanguageIndex(foundation::kSpanish);
    MakeMap();
    assets::Briefing b = TwoPages();
    b.pages.clear();
    platform::SendMessage(map_, frontend::kMsgBriefSet, 0, reinterpret_cast<intptr_t>(&b));
    platform::SendMessage(map_, frontend::kMsgBriefStart);
    Wait(100);
    EXPECT_NE(At(70 - 42, 50 - 42), 0xFFFFFFu) << "no brackets";
    EXPECT_GT(RedIn(86, 42, 130, 56), 5) << "the first marker's label";
    EXPECT_EQ(RedIn(126, 62, 160, 76), 0);
    Wait(6000);
    EXPECT_EQ(heard_.back(), (std::pair<uint32_t, int>{frontend::kMsgBriefStop, 0}));
    // This fixture does not restore the language, so the test does it itself for the ones that
    // follow.
    foundation::SetLanguageIndex(foundation::kEnglish);
    platform::DestroyWindow(parent_);
}

}  // namespace

namespace {

// The labels of `screen` whose one-line text runs under another visible control.
std::vector<std::string> LabelsUnderControls(WindowHandle screen) {
    std::vector<std::string> covered;
    const std::vector<WindowHandle> children = platform::ChildWindows(screen);
    for (WindowHandle label : children) {
        if (platform::WindowClass(label) != "STATIC" || !platform::IsWindowVisible(label)) continue;
        const std::string text = ui::GetWindowText(label);
        if (text.empty()) continue;
        // A label without a font of its own reports null and is measured with the stock control
        // font.
        const auto* font = reinterpret_cast<const ui::Font*>(platform::SendMessage(label, ui::WM_GETFONT));
        const platform::Rect r = platform::WindowRect(label);
        // Text wider than its label is taken as cut off at the label's edge, so the label's width
        // is the limit.
        const int width = std::min(r.width, ui::TextWidth(font ? *font : ui::StockFont(ui::FontId::Control), text));
        const bool centred = (ui::ControlStyle(label) & 3) == ui::SS_CENTER;
        // A label at x 10, 100 wide, with 60 pixels of centred text covers 30 to 90. Text that is
        // not centred is taken to start at the left edge.
        const int left = r.x + (centred ? (r.width - width) / 2 : 0), right = left + width;
        for (WindowHandle other : children) {
            // Other labels are left out: only controls that are not plain text count as covering.
            if (other == label || !platform::IsWindowVisible(other) || platform::WindowClass(other) == "STATIC")
                continue;
            const platform::Rect o = platform::WindowRect(other);
            // The comparisons are strict, so a control that merely touches the text's edge does
            // not count. Vertically the label's full height is used, not that of the letters.
            if (o.x < right && left < o.x + o.width && o.y < r.y + r.height && r.y < o.y + o.height) {
                covered.push_back(text + " under " + platform::WindowClass(other));
            }
        }
    }
    return covered;
}

}  // namespace

TEST_F(GameData, NoScreensLabelRunsUnderItsButtons) {
    foundation::SetLanguageIndex(foundation::kEnglish);
    // Says how to reach a screen from the menu: the command to post, 0 for none, then whether to
    // press OK on the mission list, or whether to fly a quick mission first.
    const struct {
        const char* screen;
        int command;
        bool thenOk = false;  // the screen's OK opens the one looked at
        bool flown = false;   // the quick mission flown to its end
    } screens[] = {
        {"menu", 0, false},
        {"missions", frontend::kCmdMissions, false},
        {"briefing", frontend::kCmdMissions, true},
        {"quick mission", frontend::kCmdSimulator, false},
        {"options", frontend::kCmdOptions, false},
        {"pilots", frontend::kCmdCampaign, false},
        {"database", frontend::kCmdDatabase, false},
        {"about", frontend::kCmdAbout, false},
        {"debriefing", 0, false, true},
    };
    for (const auto& c : screens) {
        SCOPED_TRACE(c.screen);
        // Starts with an entry that cannot be right, so a run that leaves the body before the
        // labels are looked at fails instead of passing with an empty list.
        std::vector<std::string> covered{"not reached"};
        Play([&](WindowHandle main, GameSession& s) {
            if (c.flown) FlyQuickMissionToItsEnd(main, s);
            if (c.command != 0) {
                platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(c.command, 0), 0);
                platform::DeliverMessages();
            }
            if (c.thenOk) {
                // A mission has to be selected before OK, which then opens its briefing.
                ui::SendDialogItemMessage(s.currentScreen, 1322, ui::LB_SETCURSEL, 0);
                Tap(35, 210);
                ASSERT_TRUE(IsBriefing(s));
            }
            // A screen with no controls would have no covered labels either, so the check makes
            // sure there is something to compare.
            ASSERT_GT(platform::ChildWindows(s.currentScreen).size(), 1u);
            covered = LabelsUnderControls(s.currentScreen);
        });
        EXPECT_EQ(covered, std::vector<std::string>{});
    }
}
