// The game's start-up, main window, screens and image buttons on the headless backend, with
// the game's own data copied into a temporary main folder (the roster is written there).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/images.h"
#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "frontend/database_screen.h"
#include "frontend/image_button.h"
#include "frontend/main_window.h"
#include "frontend/object_views.h"
#include "frontend/screens.h"
#include "hud/panel.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/frontend/play_support.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "tests/ui/ui_support.h"
#include "ui/controls.h"

namespace {

namespace fs = std::filesystem;
using frontend::GameSession;
using platform::WindowHandle;

// Gives each test a temporary main folder with copies of the game data, a settings store of its
// own and a cleared headless backend. Play() runs a complete game from start-up to shutdown on top
// of that, so a test reads windows and session state inside the body, and files or the exit code
// after it.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        folder_ = platform::CreateTemporaryFolder("orvex-frontend-test");
        ASSERT_FALSE(folder_.empty());
        fs::copy_file(fs::path(ORVEX_GAME_DIR) / "orvex.sto", fs::path(folder_) / "orvex.sto");
        fs::copy(fs::path(ORVEX_GAME_DIR) / "fonts", fs::path(folder_) / "fonts");
        for (const char* help : {"help.fli", "help.txt"})
            fs::copy_file(fs::path(ORVEX_GAME_DIR) / help, fs::path(folder_) / help);
        fs::create_directory(fs::path(folder_) / "flis");
        fs::copy_file(fs::path(ORVEX_GAME_DIR) / "flis" / "fleet.fli", fs::path(folder_) / "flis" / "fleet.fli");
        // Set before WriteSetting, so that MAIN-PATH lands in this test's own store and not in the
        // one used before.
        platform::SetConfigFolder(folder_ + "/config");
        // The value carries a trailing '/', because file names are appended to the main folder as
        // they stand, and it is stored in Windows-1252.
        ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(folder_ + "/")));
        foundation::ResetDataFiles();
    }
    void TearDown() override {
        assets::ReleaseImageTable();
        foundation::ResetDataFiles();
        platform::headless::Reset();
        // Settings are pointed at a path that does not exist before the folder goes, so later code
        // no longer uses this test's store. The error_code overload keeps a failed removal from
        // throwing.
        platform::SetConfigFolder(folder_ + "/gone");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs the whole game with `body` as the message loop's work; the program then quits.
    // The player's files go to user() unless `folders` says otherwise.
    int Play(const frontend_test::PlayBody& body, bool scripted = false, std::vector<std::string>* trace = nullptr,
             const foundation::FolderChoice* folders = nullptr) {
        // A null `folders` sends the player's files to user(). A choice passed in is used as it
        // is, even with its userFolder left unset, which leaves the decision to the program; the
        // scripted flag then affects where the roster goes.
        foundation::FolderChoice chosen;
        if (folders) chosen = *folders;
        else chosen.userFolder = user();
        return frontend_test::PlayGame(body, scripted, trace, chosen);
    }
    static void Tap(int x, int y) { frontend_test::TapScreen(x, y); }
    // Picks out the children that carry image-button state. The tests take ten of them as the sign
    // of the main menu.
    static std::vector<WindowHandle> Buttons(WindowHandle screen) {
        std::vector<WindowHandle> out;
        for (WindowHandle w : ui::ChildControls(screen))
            if (frontend::ImageButtonOf(w)) out.push_back(w);
        return out;
    }
    static std::string LastBox() {
        const auto& boxes = platform::headless::MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    std::string user() const { return folder_ + "/user/"; }

    std::string folder_;
};

// The body copies what it needs into locals, since the windows are gone once Play returns; the
// exit code, the trace and the files are checked afterwards.
TEST_F(GameTest, StartsInOrderShowsTheMenuAndSavesTheRosterAtTheEnd) {
    std::vector<std::string> trace;
    int buttons = 0, draws = 0;
    const std::string roster = user() + "pilots.spt";
    const std::string gameRoster = std::string(ORVEX_GAME_DIR) + "/pilots.spt";
    std::vector<uint8_t> gameBefore, gameAfter;
    // The real game folder may or may not hold a roster. Both the result of the read and the bytes
    // are kept, so the later comparison works in either case and also notices a file that newly
    // appeared.
    const bool gameHad = platform::ReadWholeFile(gameRoster, &gameBefore);
    ASSERT_FALSE(fs::exists(roster));
    int code = Play(
        [&](WindowHandle main, GameSession& s) {
            EXPECT_EQ(s.mainWindow, main);
            EXPECT_EQ(s.pilotIndex, -1);
            EXPECT_EQ(platform::WindowRect(main).width, platform::kScreenWidth);
            EXPECT_EQ(platform::WindowRect(main).height, platform::kScreenHeight);
            ASSERT_TRUE(platform::IsWindow(s.currentScreen));
            EXPECT_EQ(platform::WindowClass(s.currentScreen), "DWND");
            buttons = static_cast<int>(Buttons(s.currentScreen).size());
            const frontend::ScreenInfo* info = frontend::ScreenInfoOf(s.currentScreen);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->backdrop, &frontend::BackdropOf(frontend::Backdrop::Main));
            EXPECT_EQ(info->objectsDrawn, 8) << "an object of the backdrop is missing from the game's data";
            // Another layout of the same size leaves the backdrop as drawn.
            platform::SendMessage(main, platform::kMsgSize, 0, platform::PackPoint(240, 320));
            // The size message above repeats the size the screen already has, so the count must
            // still be 1 from the first drawing.
            draws = info->backdropDraws;
            EXPECT_TRUE(fs::exists(roster) == false) << "the roster is written before the end";
        },
        false, &trace);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(buttons, 10);
    EXPECT_EQ(draws, 1);
    // The trace is compared whole, so a step that is added, dropped or moved fails here. The
    // roster is saved after shutdown, which is why the body must not find the file yet.
    const std::vector<std::string> order = {"folders",      "store",       "image buttons", "splash",
                                            "math tables",  "language",    "shared data",   "palette",
                                            "splash closed", "main window", "sound",         "roster",
                                            "message loop", "shutdown",    "roster saved"};
    EXPECT_EQ(trace, order);
    EXPECT_TRUE(fs::exists(roster));
    // This read also fills gameAfter, so it has to come before the comparison of the bytes.
    EXPECT_EQ(platform::ReadWholeFile(gameRoster, &gameAfter), gameHad) << "the game folder's roster was touched";
    EXPECT_EQ(gameAfter, gameBefore);
}

// Every object of every backdrop is in the game's data, and each list is drawn once per size.
TEST_F(GameTest, EveryBackdropDrawsAllItsObjects) {
    using frontend::Backdrop;
    Play([&](WindowHandle main, GameSession& s) {
        for (Backdrop b : {Backdrop::Main, Backdrop::Planet, Backdrop::Briefing, Backdrop::Pilots, Backdrop::Missions,
                           Backdrop::Simulator, Backdrop::Options, Backdrop::Database}) {
            SCOPED_TRACE(static_cast<int>(b));
            // ShowScreen takes the backdrop from the session, so it is set before each call. The
            // size message further down repeats the present size and must not cause a second
            // drawing.
            s.backdrop = b;
            // C++ has no empty arrays, so a single blank row stands for a screen without controls.
            const ui::ControlRow none[] = {{}};
            WindowHandle screen = frontend::ShowScreen(s, none, nullptr, 0);
            platform::SendMessage(main, platform::kMsgSize, 0, platform::PackPoint(240, 320));
            const frontend::ScreenInfo* info = frontend::ScreenInfoOf(screen);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->backdrop, &frontend::BackdropOf(b));
            EXPECT_EQ(info->objectsDrawn, static_cast<int>(frontend::BackdropOf(b).entries.size()));
            EXPECT_EQ(info->backdropDraws, 1);
        }
    }, true);
}

// A game folder that holds a roster and is writable is a portable copy: the game keeps its
// roster there, but a scripted run writes its own into the user's data folder instead.
TEST_F(GameTest, AScriptedRunWritesItsRosterToTheUsersDataFolderNeverTheGameFolder) {
    const std::string gameRoster = folder_ + "/pilots.spt";
    const std::vector<uint8_t> empty = {0, 0, 0, 0};
    ASSERT_TRUE(platform::WriteWholeFile(gameRoster, empty.data(), empty.size()));
    // The pointer from getenv may stop being valid once setenv runs, so the text is copied; `old`
    // is afterwards used only to tell a set variable from an unset one.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (folder_ + "/xdg").c_str(), 1);
    const foundation::FolderChoice chosen;  // as the program chooses
    for (bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "played");
        // Deletes the roster that the scripted run left behind, so that its absence after the
        // played run means something. On the first pass there is nothing to delete, which
        // fs::remove accepts.
        fs::remove(folder_ + "/xdg/orvex/pilots.spt");
        // Set an hour back so that a save made right away still changes the time. The stamp is
        // then read back from the file, because the file system may round what it is given.
        fs::last_write_time(gameRoster, fs::file_time_type::clock::now() - std::chrono::hours(1));
        const auto stamp = fs::last_write_time(gameRoster);
        std::string userFolder;
        EXPECT_EQ(Play([&](WindowHandle, GameSession&) { userFolder = foundation::UserFolder(); }, scripted,
                       nullptr, &chosen),
                  0);
        if (scripted) {
            EXPECT_EQ(userFolder, folder_ + "/xdg/orvex/");
            EXPECT_TRUE(fs::exists(folder_ + "/xdg/orvex/pilots.spt"));
            EXPECT_EQ(fs::last_write_time(gameRoster), stamp) << "the game folder's roster was rewritten";
        } else {
            EXPECT_EQ(userFolder, folder_ + "/");
            EXPECT_FALSE(fs::exists(folder_ + "/xdg/orvex/pilots.spt"));
            EXPECT_NE(fs::last_write_time(gameRoster), stamp) << "the portable copy's roster was not saved";
        }
    }
    // Only EXPECT checks stand between the setenv and here: an ASSERT would return early and leave
    // the variable changed for later tests.
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

// Each entry of the menu, tapped on the screen, reaches what it opens.
TEST_F(GameTest, EveryMenuEntryReachesItsScreenOrSaysNotYet) {
    enum class Then { Box, Screen, FilmDialog, HelpFilm, Ends };
    using frontend::Backdrop;
    struct Case {
        int row;  // of the menu, from Champain
        Then then;
        const char* box = "";
        Backdrop backdrop = Backdrop::Main;
        int backX = 0, backY = 0;  // the button that goes back to the menu
    };
    const Case cases[] = {
        {0, Then::Screen, "", Backdrop::Pilots, 185, 55},
        {1, Then::Screen, "", Backdrop::Simulator, 60, 270},
        {2, Then::Screen, "", Backdrop::Options, 120, 272},
        {3, Then::Screen, "", Backdrop::Missions, 185, 210},
        {4, Then::Screen, "", Backdrop::Database, 170, 270},
        {5, Then::FilmDialog},
        {6, Then::HelpFilm},
        {7, Then::Screen, "", Backdrop::Planet, 120, 270},
        {8, Then::Ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each row starts a new game, so the windows, message boxes and posted quit of the row
        // before must be cleared first.
        platform::headless::Reset();
        foundation::ResetDataFiles();
        Play([&](WindowHandle main, GameSession& s) {
            WindowHandle menu = s.currentScreen;
            // The film dialog, in its own loop, is given the name of a film.
            ui_test::Script script;
            bool dialogShown = false;
            // The dialog's own loop keeps control until it closes, so the keys have to be
            // scheduled before the tap. What the step sees is only noted here and checked after
            // the dialog has gone.
            script.At(20, [&] {
                dialogShown = ui::ActiveDialog() != platform::kNoWindow;
                ui_test::Type("fleet.fli");
                ui_test::Press(ui::VK_RETURN);
            });
            if (c.then == Then::FilmDialog) script.Start();
            // Entries are 20 pixels apart from y 90, so row 4, the database, is tapped at y 170.
            Tap(120, 90 + 20 * c.row);
            platform::DeliverMessages();
            switch (c.then) {
                case Then::Box:
                    EXPECT_NE(platform::Utf8ToCp1252(LastBox()).find(c.box), std::string::npos) << LastBox();
                    EXPECT_EQ(s.currentScreen, menu) << "the menu stays";
                    break;
                case Then::Screen: {
                    ASSERT_NE(s.currentScreen, menu);
                    const frontend::ScreenInfo* info = frontend::ScreenInfoOf(s.currentScreen);
                    ASSERT_NE(info, nullptr);
                    EXPECT_EQ(info->backdrop, &frontend::BackdropOf(c.backdrop));
                    // The pilot screen leaves its backdrop selected.
                    if (c.backdrop != Backdrop::Pilots) {
                        EXPECT_EQ(s.backdrop, Backdrop::Main) << "the next screen draws the main list again";
                    }
                    EXPECT_TRUE(platform::headless::MessageBoxes().empty()) << LastBox();
                    if (c.backdrop == Backdrop::Planet) {
                        const frontend::ObjectView* ship = nullptr;
                        for (WindowHandle w : ui::ChildControls(s.currentScreen))
                            if (frontend::ObjectViewOf(w)) ship = frontend::ObjectViewOf(w);
                        ASSERT_NE(ship, nullptr);
                        EXPECT_EQ(ship->row, 10) << "the about screen shows NAV1.SPO";
                        EXPECT_NE(ship->object.model, nullptr);
                        EXPECT_GT(ship->redraws, 0);
                    }
                    if (c.backdrop == Backdrop::Database) {
                        EXPECT_NE(frontend::DatabaseViewOf(s.currentScreen), nullptr);
                    }
                    Tap(c.backX, c.backY);
                    platform::DeliverMessages();
                    ASSERT_TRUE(platform::IsWindow(s.currentScreen));
                    EXPECT_EQ(Buttons(s.currentScreen).size(), 10u) << "it goes back to the menu";
                    break;
                }
                case Then::FilmDialog: {
                    EXPECT_TRUE(dialogShown);
                    EXPECT_FALSE(script.Overran());
                    const sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
                    ASSERT_NE(sw, nullptr) << "the chosen film plays";
                    EXPECT_EQ(sw->isMission, 0);
                    EXPECT_EQ(s.currentScreen, s.simWindow);
                    EXPECT_FALSE(platform::IsWindow(menu));
                    // Leaves 5 s of margin past the film's end; messages are then delivered so
                    // that the window can close and the menu open.
                    platform::headless::AdvanceTime(45000);  // the film's 40 s
                    platform::DeliverMessages();
                    EXPECT_EQ(s.simWindow, platform::kNoWindow) << "the film has ended";
                    ASSERT_TRUE(platform::IsWindow(s.currentScreen));
                    EXPECT_EQ(Buttons(s.currentScreen).size(), 10u) << "the menu comes back";
                    break;
                }
                case Then::HelpFilm: {
                    const sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
                    ASSERT_NE(sw, nullptr);
                    EXPECT_EQ(sw->isMission, 0);
                    EXPECT_EQ(s.currentScreen, s.simWindow);
                    const hud::Panel* panel = hud::PanelOf(sw->panelWindow);
                    ASSERT_NE(panel, nullptr);
                    EXPECT_EQ(panel->helpMode, 1);
                    EXPECT_FALSE(panel->captions.entries.empty()) << "help.txt beside help.fli";
                    platform::SendMessage(s.simWindow, sim::kMsgAbandon);
                    platform::DeliverMessages();
                    EXPECT_EQ(s.simWindow, platform::kNoWindow);
                    ASSERT_TRUE(platform::IsWindow(s.currentScreen));
                    EXPECT_EQ(Buttons(s.currentScreen).size(), 10u) << "the menu comes back";
                    break;
                }
                case Then::Ends:
                    // The body is still running inside the message loop here: the quit has been
                    // posted and the main window is already destroyed, but Play returns only after
                    // the body does.
                    EXPECT_TRUE(platform::QuitPosted());
                    EXPECT_FALSE(platform::IsWindow(main));
                    break;
            }
        }, true);
    }
}

// The database: the tabs choose the category, the arrows step through it, the command
// leaves it as it is, and ZOOM opens the zoom screen over it; closing that brings the
// database back as it was.
TEST_F(GameTest, TheDatabaseBrowsesByCategoryAndZoomsOverItself) {
    Play([&](WindowHandle main, GameSession& s) {
        Tap(120, 170);  // Database
        // The handle, and the view taken from it, stay in use almost to the end of the test,
        // because neither zooming nor the repeated command may replace the database screen.
        const WindowHandle db = s.currentScreen;
        const frontend::DatabaseView* view = frontend::DatabaseViewOf(db);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->row, 0);
        EXPECT_EQ(view->category, sim::kClassFighter);
        auto name = [&] { return ui::GetDialogItemText(db, frontend::kDatabaseName); };
        auto text = [&] { return ui::GetDialogItemText(db, frontend::kDatabaseText); };
        EXPECT_EQ(name(), sim::LoadedObjectType(0)->displayName);
        EXPECT_FALSE(text().empty());

        struct Step {
            const char* what;
            int x, y;        // a tap, or x -1: the next tab by its key
            int32_t row, category;
        };
        // The steps build on each other: each starts from the row the one before left. In the last
        // category the rows run from 37 to 42, so 37 goes to 38, back to 37, and one further back
        // wraps to 42.
        const Step steps[] = {
            {"cruisers", -1, 0, 15, sim::kClassCapital},   {"planets", -1, 0, 31, sim::kClassPlanet},
            {"missiles", -1, 0, 75, sim::kClassMissile},   {"special objects", -1, 0, 37, sim::kClassOther},
            {"next", 110, 270, 38, sim::kClassOther},      {"previous", 50, 270, 37, sim::kClassOther},
            {"previous, wrapping", 50, 270, 42, sim::kClassOther},
        };
        const WindowHandle tabs = ui::DialogItem(db, frontend::kDatabaseTabs);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // The displayed name has to change as well, which a step that only moved the row would
            // fail.
            const std::string before = name();
            if (step.x < 0)
                platform::SendMessage(tabs, platform::kMsgKeyDown, ui::VK_RIGHT);
            else
                Tap(step.x, step.y);
            EXPECT_EQ(view->row, step.row);
            EXPECT_EQ(view->category, step.category);
            EXPECT_NE(name(), before);
        }
        // A rebuilt screen would start again at row 0 instead of staying on 42, the row that the
        // zoom checks below expect.
        platform::PostMessage(main, ui::WM_COMMAND, ui::MakeCommand(frontend::kCmdDatabase, 0));
        platform::DeliverMessages();
        EXPECT_EQ(s.currentScreen, db) << "the database shown already stays";

        const std::string shownName = name(), shownText = text();
        Tap(30, 150);  // ZOOM
        const frontend::ObjectBrowser* browser = frontend::ObjectBrowserOf(ui::DialogItem(db, frontend::kDatabaseBrowser));
        ASSERT_NE(browser, nullptr);
        const WindowHandle zoom = browser->zoomScreen;
        ASSERT_TRUE(platform::IsWindow(zoom));
        EXPECT_EQ(s.currentScreen, db) << "the database stays the current screen";
        EXPECT_FALSE(platform::IsWindowVisible(db));
        const frontend::ObjectView* big = frontend::ObjectViewOf(ui::DialogItem(zoom, frontend::kZoomView));
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->row, 42);
        EXPECT_TRUE(big->turning);
        // Closing destroys the zoom screen and shows the hidden database again; its row, category
        // and texts are the same because its window lived on underneath.
        Tap(50, 240);  // OK of the zoom screen
        EXPECT_FALSE(platform::IsWindow(zoom));
        EXPECT_EQ(s.currentScreen, db);
        EXPECT_TRUE(platform::IsWindowVisible(db));
        EXPECT_EQ(view->row, 42);
        EXPECT_EQ(view->category, sim::kClassOther);
        EXPECT_EQ(name(), shownName);
        EXPECT_EQ(text(), shownText);

        // Rows asked for directly, the end of the table and outside it included; a row
        // without a file of its own has its texts and the model of the row it stands for.
        struct Shown {
            intptr_t asked;
            int32_t row;
            const char* name;  // "" any
        };
        // The table has rows 0 to 75. One below the start wraps to 75, while a row past the end
        // goes to 0: 500 gives 0, not its remainder 44. Row 10 comes last to show that an ordinary
        // row still works afterwards.
        const Shown shown[] = {{72, 72, "Hawk"}, {46, 46, "Jupiter II"}, {-1, 75, ""}, {76, 0, ""}, {500, 0, ""}, {10, 10, ""}};
        for (const Shown& c : shown) {
            SCOPED_TRACE(c.asked);
            platform::SendMessage(db, frontend::kMsgDatabaseShowRow, c.asked);
            EXPECT_EQ(view->row, c.row);
            if (*c.name) {
                EXPECT_EQ(name(), c.name);
            }
            EXPECT_FALSE(name().empty());
            EXPECT_FALSE(text().empty());
            EXPECT_NE(frontend::ObjectViewOf(browser->views[0])->object.model, nullptr);
        }

        Tap(30, 150);  // ZOOM again, and the database closed under it by the menu
        const WindowHandle again = browser->zoomScreen;
        ASSERT_TRUE(platform::IsWindow(again));
        // This closes the database screen, so `view` and `browser` must not be used after it.
        platform::SendMessage(main, frontend::kMsgShowMenu);
        EXPECT_FALSE(platform::IsWindow(again)) << "no zoom screen outlives its database";
        EXPECT_EQ(Buttons(s.currentScreen).size(), 10u);
    }, true);
}

// A screen that counts the D key going down.
struct Seen {
    static intptr_t Proc(GameSession&, WindowHandle, uint32_t message, intptr_t wParam, intptr_t) {
        if (message == platform::kMsgKeyDown && wParam == 'D') ++count;
        return 0;
    }
    static inline int count = 0;
};

// A screen that, once armed, answers its size message with a size message to the main window.
struct Nested {
    static intptr_t Proc(GameSession& session, WindowHandle, uint32_t message, intptr_t, intptr_t) {
        if (message != platform::kMsgSize || !armed) return 0;
        ++sizes;
        // Cleared before the message is sent: if it did come back in, the procedure would return
        // at the check above and not send again without end.
        armed = false;
        // Without its guard the main window would lay the screen out again here.
        platform::SendMessage(session.mainWindow, platform::kMsgSize, 0, platform::PackPoint(240, 320));
        return 0;
    }
    static inline bool armed = false;
    static inline int sizes = 0;
};

// An accelerator both runs its command and lets the key through as it came.
TEST_F(GameTest, AcceleratorsRunTheirCommandAndDeliverTheKey) {
    // A key table as the keyboard would fill it: one byte per key code, 0x80 while the key is
    // down. Code 17 is Ctrl, 18 Alt and 13 Enter.
    uint8_t keys[256] = {};
    keys[17] = 0x80;
    EXPECT_EQ(frontend::AcceleratorCommand('C', keys), frontend::kCmdCampaign);
    EXPECT_EQ(frontend::AcceleratorCommand('D', keys), frontend::kCmdDatabase);
    EXPECT_EQ(frontend::AcceleratorCommand('S', keys), frontend::kCmdSimulator);
    EXPECT_EQ(frontend::AcceleratorCommand('V', keys), frontend::kCmdNoAction);
    EXPECT_EQ(frontend::AcceleratorCommand(13, keys), 0) << "Enter wants Alt";
    keys[17] = 0;
    EXPECT_EQ(frontend::AcceleratorCommand('D', keys), 0);
    keys[18] = 0x80;
    EXPECT_EQ(frontend::AcceleratorCommand(13, keys), frontend::kCmdToggleBlitMode);

    Play([&](WindowHandle, GameSession& s) {
        // The key's own message reaches the screen that has the focus.
        const ui::ControlRow none[] = {{}};
        // Ctrl+D replaces this screen with the database, so the count is kept in a static, outside
        // the screen, and shows afterwards that the key arrived here as well.
        frontend::ShowScreen(s, none, Seen::Proc, 0);
        platform::headless::PressKey(17);
        platform::headless::PressKey('D');
        platform::DeliverMessages();
        EXPECT_EQ(Seen::count, 1);
        EXPECT_NE(frontend::DatabaseViewOf(s.currentScreen), nullptr) << "Ctrl+D opens the database";
        EXPECT_EQ(platform::KeyStates()['D'], 0x80);
        // Both keys come up before the next combination, or Ctrl would still be held during
        // Alt+Enter.
        platform::headless::ReleaseKey('D');
        platform::headless::ReleaseKey(17);
        // Alt+Enter writes the other frame transfer mode.
        platform::headless::PressKey(18);
        platform::headless::PressKey(13);
        platform::DeliverMessages();
        EXPECT_EQ(foundation::ReadSetting("QUALITY", "MODEBLT", "", 8), "1");
    }, true);
}

// The six application buttons are hot keys of the main window, which routes each into the
// key table the simulation reads; the table forgets it when the key comes up (or the
// simulation clears the buttons after a tick).
TEST_F(GameTest, ApplicationButtonsReachTheKeyTableThroughTheMainWindow) {
    Play([&](WindowHandle, GameSession&) {
        for (int k = 193; k <= 198; ++k) {
            // Pressing only queues a hot key for the main window, so the table shows nothing until
            // the messages are delivered.
            platform::headless::PressKey(k);
            EXPECT_EQ(platform::KeyStates()[k], 0) << k << ": not before the main window has it";
            platform::DeliverMessages();
            EXPECT_EQ(platform::KeyStates()[k], 0x80) << k;
            // The release clears the entry at once, with no delivery in between, unlike the press.
            platform::headless::ReleaseKey(k);
            EXPECT_EQ(platform::KeyStates()[k], 0) << k;
        }
    }, true);
}

TEST_F(GameTest, ASizeMessageInsideASizeMessageDoesNothing) {
    Play([&](WindowHandle main, GameSession& s) {
        const ui::ControlRow none[] = {{}};
        WindowHandle screen = frontend::ShowScreen(s, none, Nested::Proc, 0);
        // Armed only after the screen is up, so that the message sent next is the one answered
        // with a nested one.
        Nested::armed = true;
        platform::SendMessage(main, platform::kMsgSize, 0, platform::PackPoint(240, 320));
        EXPECT_EQ(Nested::sizes, 1);
        EXPECT_EQ(s.currentScreen, screen);
        // Afterwards a size message is handled again.
        s.currentScreen = platform::kNoWindow;
        // With no current screen the main window answers by bringing up the menu. Its ten buttons
        // show that the guard was released after the first message.
        platform::SendMessage(main, platform::kMsgSize, 0, platform::PackPoint(240, 320));
        EXPECT_EQ(Buttons(s.currentScreen).size(), 10u);
    }, true);
}

// --- Image buttons ------------------------------------------------------------------------

TEST(ButtonText, SplitsImageAndCaption) {
    struct Case {
        const char* text;
        const char* image;
        const char* caption;
    };
    // The first ',' or ';' ends the image name, and a further ',' ends the caption. Two limits
    // apply: at most 31 characters of the text are read, and a caption keeps 20. The alphabet is
    // cut to 25 letters by the first and to 20 by the second; after the 12 characters of
    // generic.iab and its comma, 19 digits remain, so only the first limit shows.
    const Case cases[] = {
        {"Generic.iab,Exit", "Generic.iab", "Exit"},
        {"GENERIC.IAB;Add", "GENERIC.IAB", "Add"},
        {"OK.IAB", "OK.IAB", ""},
        {"a.iab,one,two", "a.iab", "one"},
        {"a.iab,abcdefghijklmnopqrstuvwxyz", "a.iab", "abcdefghijklmnopqrst"},
        {"generic.iab,0123456789012345678901234567", "generic.iab", "0123456789012345678"},  // 31 read
        {"", "", ""},
        {",Only", "", "Only"},
    };
    for (const Case& c : cases) {
        frontend::ButtonText t = frontend::SplitButtonText(c.text);
        EXPECT_EQ(t.image, c.image) << c.text;
        EXPECT_EQ(t.caption, c.caption) << c.text;
    }
}

// Tests the buttons without running a game: SetUp does by hand the parts of start-up they need,
// and a plain parent window records the commands they send.
class ImageButtonTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // MainFolder() is asked for only after InitFolders, the images come from the opened store,
        // and the class must exist before a control of it is created, hence this order.
        foundation::InitFolders();
        ASSERT_EQ(foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto"), 1);
        frontend::RegisterImageButtonClass();
        // The parent starts at the screen's origin, so a button's position in it is also its
        // position on the screen, where the pointer events land.
        parent_ = platform::CreateWindow("TESTPARENT", platform::kNoWindow, {0, 0, 240, 320}, Parent, nullptr);
        platform::ShowWindow(parent_, true);
        commands.clear();
    }
    void TearDown() override {
        // Done before the base class releases the image table, because the buttons point at images
        // in it.
        platform::DestroyWindow(parent_);  // and its buttons with it
        GameTest::TearDown();
    }
    static intptr_t Parent(WindowHandle, uint32_t message, intptr_t wParam, intptr_t lParam) {
        if (message == ui::WM_COMMAND) commands.push_back({ui::CommandId(wParam), ui::CommandCode(wParam), lParam});
        return 0;
    }
    struct Command {
        int id, code;
        intptr_t control;
    };
    // Static because the window procedure is a plain function without access to the fixture
    // object; SetUp therefore has to empty it for each test.
    static inline std::vector<Command> commands;
    WindowHandle parent_ = platform::kNoWindow;
};

TEST_F(ImageButtonTest, ReleasedInsideSendsItsCommandAndOutsideNothing) {
    struct Case {
        const char* text;
        int upX, upY;  // screen point of the release; the press is at (70, 60)
        bool sends;
    };
    // The button covers x 60 to 179 and y 50 to 69, its right and bottom edges being exclusive: 60
    // + 120 = 180. So (179, 69) is the last point inside and (180, 69) is outside. A button whose
    // image is not found still sends its command.
    const Case cases[] = {
        {"Generic.iab,Exit", 100, 65, true},  {"Generic.iab,Exit", 200, 65, false},
        {"Generic.iab,Exit", 70, 40, false},  {"NOSUCH.IAB,Gone", 70, 60, true},
        {"OK.IAB", 179, 69, true},            {"OK.IAB", 180, 69, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " up at " + std::to_string(c.upX) + "," + std::to_string(c.upY));
        commands.clear();
        WindowHandle b = ui::CreateControl("IABBUTTON", c.text, ui::WS_VISIBLE | ui::WS_CHILD, 0,
                                           {60, 50, 120, 20}, parent_, 4321);
        ASSERT_NE(frontend::ImageButtonOf(b), nullptr);
        platform::DeliverMessages();
        platform::headless::Pointer(platform::PointerEvent::Down, 70, 60);
        platform::DeliverMessages();
        EXPECT_EQ(frontend::ImageButtonOf(b)->pressed, 1);
        // The capture is what brings a release outside the button, such as at (200, 65), back to
        // it, so that it can clear its pressed state.
        EXPECT_EQ(platform::Capture(), b);
        platform::headless::Pointer(platform::PointerEvent::Up, c.upX, c.upY);
        platform::DeliverMessages();
        EXPECT_EQ(frontend::ImageButtonOf(b)->pressed, 0);
        EXPECT_NE(platform::Capture(), b);
        ASSERT_EQ(commands.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(commands[0].id, 4321);
            EXPECT_EQ(commands[0].code, ui::BN_CLICKED);
            EXPECT_EQ(commands[0].control, static_cast<intptr_t>(b));
        }
        // The next case puts its button in the same place, so this one has to be gone to keep it
        // from taking the pointer.
        platform::DestroyWindow(b);
    }
}

TEST_F(ImageButtonTest, KeepsItsImageAndCaption) {
    WindowHandle exit = ui::CreateControl("IABBUTTON", "Generic.iab,Exit", ui::WS_VISIBLE, 0, {0, 0, 120, 20}, parent_, 1);
    WindowHandle ok = ui::CreateControl("IABBUTTON", "OK.IAB", ui::WS_VISIBLE, 0, {0, 30, 120, 20}, parent_, 2);
    WindowHandle none = ui::CreateControl("IABBUTTON", "NOSUCH.IAB,X", ui::WS_VISIBLE, 0, {0, 60, 120, 20}, parent_, 3);
    ASSERT_NE(frontend::ImageButtonOf(exit)->image, nullptr);
    // The same pointer, not just equal pixels: the button shares the table's image, found although
    // the letter case differs from the button's text.
    EXPECT_EQ(frontend::ImageButtonOf(exit)->image, assets::findImage("generic.iab"));
    EXPECT_EQ(frontend::ImageButtonOf(exit)->caption, "Exit");
    EXPECT_NE(frontend::ImageButtonOf(ok)->image, nullptr);
    EXPECT_EQ(frontend::ImageButtonOf(ok)->caption, "");
    // An unknown name still gives a button with its caption, but its image stays null, so code
    // that uses the image must allow for that.
    EXPECT_EQ(frontend::ImageButtonOf(none)->image, nullptr);
    platform::DeliverMessages();  // paints; the one without an image draws nothing
}

}  // namespace
