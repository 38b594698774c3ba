// The pilot screen and the options screen inside the running game on the headless backend,
// over a copy of the game's data in a temporary main folder that holds a roster of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "assets/images.h"
#include "assets/roster.h"
#include "foundation/data_files.h"
#include "foundation/options.h"
#include "foundation/settings.h"
#include "frontend/main_window.h"
#include "frontend/options_screen.h"
#include "frontend/pilot_screen.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/frontend/play_support.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "ui/controls.h"

namespace {

namespace fs = std::filesystem;
using frontend::GameSession;
using platform::WindowHandle;

// Each test plays the real game over a folder of its own. SetUp copies the data there, points the
// settings at it and writes a two-pilot roster. The test then hands Play a body that runs in place
// of the message loop. Tap and Command deliver their messages before returning, so the next line
// of a body can check the session, the dialog's controls or the roster file at once. TearDown
// drops the global state before it deletes the folder.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        folder_ = platform::CreateTemporaryFolder("orvex-pilots-test");
        // With an empty name the paths below would start at the root, such as "/config", so the
        // set-up stops here.
        ASSERT_FALSE(folder_.empty());
        for (const char* part : {"orvex.sto", "fonts", "missions"})
            fs::copy(fs::path(ORVEX_GAME_DIR) / part, fs::path(folder_) / part, fs::copy_options::recursive);
        platform::SetConfigFolder(folder_ + "/config");
        // The config folder has to be set before this, or the setting would be written somewhere
        // else. The path ends in a slash and is stored in code page 1252.
        ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(folder_ + "/")));
        foundation::ResetDataFiles();
        // Zed (roster index 0) lists after Amy (index 1).
        assets::Roster roster;
        roster.pilotCount = 2;
        // The two orders cross on purpose: list row 0 is roster index 1 and row 1 is index 0, so
        // code that takes a row for an index fails. Points and victories differ as well, so the
        // labels show whose they are.
        const struct {
            const char* name;
            int points, victories;
        } pilots[] = {{"Zed", 1337, 7}, {"Amy", 5, 1}};
        for (int i = 0; i < 2; ++i) {
            std::strcpy(roster.pilots[i].name, pilots[i].name);
            roster.pilots[i].points = pilots[i].points;
            roster.pilots[i].victories = pilots[i].victories;
            std::strcpy(roster.pilots[i].campaignFile, "MISSIONS.BST");
        }
        std::vector<uint8_t> bytes = assets::RosterBytes(roster);
        ASSERT_TRUE(platform::WriteWholeFile(folder_ + "/pilots.spt", bytes.data(), bytes.size()));
    }
    void TearDown() override {
        assets::ReleaseImageTable();
        foundation::ResetDataFiles();
        platform::headless::Reset();
        // The settings now point inside the folder about to be deleted, so a later reader does not
        // find this test's values.
        platform::SetConfigFolder(folder_ + "/gone");
        fs::remove_all(platform::Cp1252ToUtf8(folder_));
    }

    // The game run as a scripted run, the player's files beside the test's data.
    void Play(const frontend_test::PlayBody& body) {
        // The player's folder is the one SetUp wrote pilots.spt into. PlayGame returns after the
        // body has run and the program has quit, so checks placed after Play see what the run left
        // behind. A failed ASSERT in a body leaves only the body; the lines after Play still run.
        foundation::FolderChoice folders;
        folders.userFolder = folder_ + "/";
        frontend_test::PlayGame(body, true, nullptr, folders);
    }
    static void Tap(int x, int y) { frontend_test::TapScreen(x, y); }
    static void Command(WindowHandle main, int command) {
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(command, 0), 0);
        platform::DeliverMessages();
    }
    // Both lists belong to the same screen and are swapped by visibility, so a test for mere
    // existence would not tell them apart.
    static bool Shown(WindowHandle screen, int id) { return platform::IsWindowVisible(ui::DialogItem(screen, id)); }
    static std::string Text(WindowHandle screen, int id) { return ui::GetDialogItemText(screen, id); }

    std::string folder_;
};

// These are y coordinates 13 pixels apart, tapped at x = 60. The pilot list and the campaign list
// share them.
constexpr int kRow0 = 32, kRow1 = 45;  // list rows on the screen

// The list sorts by name and keeps each pilot's roster index; the score labels follow the
// highlighted pilot; Champain needs one; OK keeps the pilot for the pending campaign command,
// Cancel keeps none.
TEST_F(ScreensTest, ThePilotScreenKeepsTheHighlightedPilot) {
    // An index of -1 means no pilot. Tapping kRow1 highlights Zed, so OK gives index 0, while
    // Cancel gives -1 even with Zed highlighted.
    struct Case {
        const char* name;
        int row;            // tapped before leaving, or -1
        int leave;          // IDOK or IDCANCEL
        int pilotIndex;     // afterwards
        bool campaignCommand;  // the pending command ran with a pilot: the campaign's briefing
    } cases[] = {
        {"OK on Zed", kRow1, ui::IDOK, 0, true},
        {"OK on Amy", kRow0, ui::IDOK, 1, true},
        {"OK with none", -1, ui::IDOK, -1, false},
        {"Cancel on Zed", kRow1, ui::IDCANCEL, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a whole run of the game in the same process, so what the last run left in
        // the platform and the data files is cleared first.
        platform::headless::Reset();
        foundation::ResetDataFiles();
        Play([&](WindowHandle main, GameSession& s) {
            Command(main, frontend::kCmdCampaign);
            // The handle is copied because s.currentScreen changes when the screen closes; the
            // checks below need the old window gone and a new one in its place.
            WindowHandle screen = s.currentScreen;
            ASSERT_TRUE(platform::IsWindow(screen));
            EXPECT_EQ(s.pendingCommand, frontend::kCmdContinueCampaign);
            EXPECT_EQ(Text(screen, frontend::kPilotPoints), "0");
            EXPECT_EQ(ui::SendDialogItemMessage(screen, frontend::kPilotList, ui::LB_GETITEMDATA, 0), 1);
            EXPECT_EQ(ui::SendDialogItemMessage(screen, frontend::kPilotList, ui::LB_GETITEMDATA, 1), 0);
            Tap(185, 115);  // Champain with no pilot: nothing
            EXPECT_TRUE(Shown(screen, frontend::kPilotList));
            EXPECT_FALSE(Shown(screen, frontend::kCampaignList));
            if (c.row >= 0) {
                Tap(60, c.row);
                // This turns the row back into a roster index: kRow1 gives 0, so the labels must
                // read 1337 and 7.
                const assets::Pilot& p = assets::GetRoster().pilots[c.row == kRow1 ? 0 : 1];
                EXPECT_EQ(Text(screen, frontend::kPilotPoints), std::to_string(p.points));
                EXPECT_EQ(Text(screen, frontend::kPilotVictories), std::to_string(p.victories));
            }
            Tap(185, c.leave == ui::IDOK ? 35 : 55);
            platform::DeliverMessages();
            EXPECT_FALSE(platform::IsWindow(screen));
            ASSERT_TRUE(platform::IsWindow(s.currentScreen)) << "the menu or the briefing follows";
            EXPECT_EQ(s.pilotIndex, c.pilotIndex);
            EXPECT_EQ(s.pendingCommand, 0);
            const frontend::ScreenInfo* info = frontend::ScreenInfoOf(s.currentScreen);
            ASSERT_NE(info, nullptr);
            // The backdrop is compared by address, so it must be the briefing's own entry and not
            // one with equal contents.
            EXPECT_EQ(info->backdrop == &frontend::BackdropOf(frontend::Backdrop::Briefing), c.campaignCommand);
            EXPECT_EQ(s.campaign != nullptr, c.campaignCommand);
        });
    }
}

// Champain swaps the lists while a pilot is highlighted; a campaign chosen is the pilot's
// from its first entry; Delete with nothing highlighted does nothing.
TEST_F(ScreensTest, APilotTakesACampaignAndIsDeleted) {
    Play([&](WindowHandle main, GameSession& s) {
        // Zed gets a position and a reached entry of 3 before the screen opens, so that choosing a
        // campaign later has a position to reset and a reached value to keep.
        assets::Pilot zed = assets::GetRoster().pilots[0];
        zed.campaignPosition = 3;
        zed.campaignReached = 3;
        ASSERT_TRUE(assets::StorePilot(0, zed));
        Command(main, frontend::kCmdCampaign);
        WindowHandle screen = s.currentScreen;
        Tap(185, 95);  // Delete, none highlighted
        EXPECT_EQ(assets::GetRoster().pilotCount, 2);
        Tap(60, kRow1);
        Tap(185, 115);
        EXPECT_FALSE(Shown(screen, frontend::kPilotList));
        EXPECT_TRUE(Shown(screen, frontend::kCampaignList));
        EXPECT_EQ(ui::SendDialogItemMessage(screen, frontend::kCampaignList, ui::LB_GETCURSEL), 0)
            << "the list opens on the pilot's own campaign";
        // This picks the campaign Zed already has, and his position still goes back from 3 to 0.
        // The file is read while the screen is open, which shows that the choice is saved without
        // OK.
        Tap(60, kRow0);
        assets::Roster onDisk;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(folder_ + "/pilots.spt", &bytes));
        ASSERT_TRUE(assets::ParseRoster(bytes.data(), bytes.size(), &onDisk));
        EXPECT_STREQ(onDisk.pilots[0].campaignFile, "MISSIONS.BST");
        EXPECT_EQ(onDisk.pilots[0].campaignPosition, 0) << "a campaign chosen starts at its first entry";
        EXPECT_EQ(onDisk.pilots[0].campaignReached, 3);
        Tap(185, 115);
        EXPECT_TRUE(Shown(screen, frontend::kPilotList));
        // Zed was highlighted before the lists were swapped, and he must still be so after the
        // swap back for Delete to take him.
        Tap(185, 95);  // Delete Zed
        ASSERT_TRUE(platform::ReadWholeFile(folder_ + "/pilots.spt", &bytes));
        ASSERT_TRUE(assets::ParseRoster(bytes.data(), bytes.size(), &onDisk));
        ASSERT_EQ(onDisk.pilotCount, 1);
        EXPECT_STREQ(onDisk.pilots[0].name, "Amy");
        EXPECT_EQ(ui::SendDialogItemMessage(screen, frontend::kPilotList, ui::LB_GETCOUNT), 1);
        // Amy's item data was 1 before; with Zed gone she moves to roster index 0 and her row has
        // to follow.
        EXPECT_EQ(ui::SendDialogItemMessage(screen, frontend::kPilotList, ui::LB_GETITEMDATA, 0), 0);
        EXPECT_EQ(s.pilotIndex, -1);
    });
}

// What each row shows for stored values at the edges of its rule.
TEST(OptionRows, ShowTheirStoredValues) {
    // The state is a check state except for the internal view, where it is a number held to 0
    // through 2: a stored 9 shows as 2 and -1 as 0. The setters capture nothing, so they convert
    // to plain function pointers.
    struct Case {
        const char* what;
        void (*set)(foundation::Options&);
        int id;
        int state;
    } cases[] = {
        {"render mode 1", [](foundation::Options& o) { o.renderMode = 1; o.textureQuality = 0; }, frontend::kOptCalibrate, ui::BST_UNCHECKED},
        {"mode 2, textures 1", [](foundation::Options& o) { o.renderMode = 2; o.textureQuality = 1; }, frontend::kOptCalibrate, ui::BST_CHECKED},
        {"mode 2, textures 0", [](foundation::Options& o) { o.renderMode = 2; o.textureQuality = 0; }, frontend::kOptCalibrate, ui::BST_INDETERMINATE},
        {"view 2", [](foundation::Options& o) { o.internalView = 2; }, frontend::kOptInternalView, 2},
        {"view 9", [](foundation::Options& o) { o.internalView = 9; }, frontend::kOptInternalView, 2},
        {"view -1", [](foundation::Options& o) { o.internalView = -1; }, frontend::kOptInternalView, 0},
        {"engine 3", [](foundation::Options& o) { o.engineNoise = 3; }, frontend::kOptEngineSound, ui::BST_CHECKED},
        {"engine 4", [](foundation::Options& o) { o.engineNoise = 4; }, frontend::kOptEngineSound, ui::BST_UNCHECKED},
        {"collisions 0", [](foundation::Options& o) { o.collisions = 0; }, frontend::kOptNoCollisions, ui::BST_CHECKED},
        {"collisions 1", [](foundation::Options& o) { o.collisions = 1; }, frontend::kOptNoCollisions, ui::BST_UNCHECKED},
        {"difficulty -2", [](foundation::Options& o) { o.difficulty = -2; }, frontend::kOptDifficultyNormal, ui::BST_CHECKED},
        {"difficulty 1", [](foundation::Options& o) { o.difficulty = 1; }, frontend::kOptDifficultyMedium, ui::BST_CHECKED},
        {"difficulty 3", [](foundation::Options& o) { o.difficulty = 3; }, frontend::kOptDifficultyEasy, ui::BST_CHECKED},
        {"difficulty 3, medium", [](foundation::Options& o) { o.difficulty = 3; }, frontend::kOptDifficultyMedium, ui::BST_UNCHECKED},
        {"difficulty 40", [](foundation::Options& o) { o.difficulty = 40; }, frontend::kOptDifficultyEasy, ui::BST_CHECKED},
    };
    for (const Case& c : cases) {
        foundation::Options o;
        c.set(o);
        EXPECT_EQ(frontend::OptionControlState(o, c.id), c.state) << c.what;
    }
}

// OK on the options screen writes what the rows show and leaves the rest as stored; the
// screen opens on the stored training settings.
TEST_F(ScreensTest, TheOptionsScreenSavesWhatItShows) {
    ASSERT_TRUE(foundation::WriteSetting("TRAIN", "DIF", "3"));
    ASSERT_TRUE(foundation::WriteSetting("TRAIN", "INV", "1"));
    ASSERT_TRUE(foundation::WriteSetting("QUALITY", "SUNBLIND", "0"));
    Play([&](WindowHandle main, GameSession& s) {
        // This is stored after the game has started, so OK must not put back a value read earlier.
        ASSERT_TRUE(foundation::WriteSetting("QUALITY", "LIGHT", "64"));
        Command(main, frontend::kCmdOptions);
        WindowHandle screen = s.currentScreen;
        ASSERT_TRUE(platform::IsWindow(screen));
        EXPECT_EQ(s.backdrop, frontend::Backdrop::Main);
        EXPECT_EQ(ui::IsDialogButtonChecked(screen, frontend::kOptDifficultyEasy), ui::BST_CHECKED);
        EXPECT_EQ(ui::IsDialogButtonChecked(screen, frontend::kOptInvulnerable), ui::BST_CHECKED);
        Tap(20, 142);  // Invulnerability off
        Tap(120, 272);  // OK
        EXPECT_FALSE(platform::IsWindow(screen));
        EXPECT_TRUE(platform::IsWindow(s.currentScreen)) << "the menu follows";
    });
    // The Easy row shows for a stored 3, but saving writes the row's own value, 4, though nobody
    // touched it.
    EXPECT_EQ(foundation::ReadSettingInt("TRAIN", "DIF", -1), 4);
    EXPECT_EQ(foundation::ReadSettingInt("TRAIN", "INV", -1), 0);
    EXPECT_EQ(foundation::ReadSettingInt("QUALITY", "LIGHT", -1), 64);
    EXPECT_EQ(foundation::ReadSettingInt("QUALITY", "SUNBLIND", -1), 0);
    // The setting was never stored, so getting the fallback back shows that OK added no entry for
    // it.
    EXPECT_EQ(foundation::ReadSetting("QUALITY", "FILLSOLID", "none", 20), "none");
}

}  // namespace
