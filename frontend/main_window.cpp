/*
 * Runs the game from start-up to shutdown around one main window, whose procedure turns messages
 * into screens, missions and campaign steps. RunGame prepares the data, creates the window with
 * the GameSession as its data, and hands control to the given message loop. Screens report back
 * with messages, mostly posted, so that a screen is not destroyed while its own button message is
 * still being handled. The session holds the shared state: the current screen, the simulation
 * window, the scenery and the campaign. A layout that finds no current screen brings up the main
 * menu, which is how many paths return to it.
 */
#include "frontend/main_window.h"

#include <filesystem>

#include "assets/roster.h"
#include "assets/scenery.h"
#include "audio/mixer.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "foundation/math.h"
#include "foundation/options.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "frontend/brief_view.h"
#include "frontend/database_screen.h"
#include "frontend/film_screens.h"
#include "frontend/image_button.h"
#include "frontend/mission_screens.h"
#include "frontend/object_views.h"
#include "frontend/options_screen.h"
#include "frontend/pilot_screen.h"
#include "frontend/paintplane.h"
#include "frontend/start_film.h"
#include "hud/draw_view.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "render/palette.h"
#include "sim/input.h"
#include "sim/master.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "ui/dialog.h"
#include "ui/font.h"

namespace frontend {
namespace {

// The mission window is let go once its own message has returned.
constexpr uint32_t kMsgMissionEnded = platform::kMsgUser + 0x7F0;

constexpr uint32_t kButton = ui::WS_VISIBLE;
// Each button's id is the command that Command carries out, so a new menu entry needs a row here
// and a case there. The logo has id -1, which matches no case, so pressing it does nothing. The
// empty row ends the table.
constexpr ui::ControlRow kMainMenu[] = {
    {"IABBUTTON", "LOGO.IAB", kButton, 60, 5, 120, 70, -1},
    {"IABBUTTON", "Generic.iab,Champain", kButton, 60, 80, 120, 20, kCmdCampaign},
    {"IABBUTTON", "Generic.iab,Simulator", kButton, 60, 100, 120, 20, kCmdSimulator},
    {"IABBUTTON", "Generic.iab,Options", kButton, 60, 120, 120, 20, kCmdOptions},
    {"IABBUTTON", "Generic.iab,Missions", kButton, 60, 140, 120, 20, kCmdMissions},
    {"IABBUTTON", "Generic.iab,Database", kButton, 60, 160, 120, 20, kCmdDatabase},
    {"IABBUTTON", "Generic.iab,Videos", kButton, 60, 180, 120, 20, kCmdVideos},
    {"IABBUTTON", "Generic.iab,Help", kButton, 60, 200, 120, 20, kCmdHelp},
    {"IABBUTTON", "Generic.iab,About", kButton, 60, 220, 120, 20, kCmdAbout},
    {"IABBUTTON", "Generic.iab,Exit", kButton, 60, 240, 120, 20, kCmdExit},
    {},
};

// Here the ids are not commands of the main window: AboutProc answers OK and Cancel and ignores
// the rest.
constexpr ui::ControlRow kAbout[] = {
    {"IABBUTTON", "LOGO.IAB", kButton, 5, 5, 120, 80, -1},
    {"VIEWNAVE", "#NAV1.SPO", kButton, 120, 5, 100, 100, -1},
    {"EDIT", "", kButton | ui::ES_MULTILINE | ui::ES_READONLY, 5, 110, 220, 140, 1264},
    {"IABBUTTON", "OK.IAB", kButton, 5, 255, 220, 30, ui::IDOK},
    {},
};

// Does nothing unless the caller asked for a trace, so the start-up steps can be named without a
// test at each call.
void Trace(const GameStart& start, const char* step) {
    if (start.trace) start.trace->push_back(step);
}

// The window's size with its corner moved to 0, 0, since child windows and drawing count from the
// main window's own corner and not from its place on the desktop.
platform::Rect ClientArea(platform::WindowHandle window) {
    platform::Rect r = platform::WindowRect(window);
    return {0, 0, r.width, r.height};
}

// Passes the button's command on by posting it, so the menu's message has returned before Command
// replaces the menu with another screen. The notification's lParam is dropped, as Command needs
// the id alone.
intptr_t MainMenuProc(GameSession& s, platform::WindowHandle, uint32_t message, intptr_t wParam, intptr_t) {
    if (message == ui::WM_COMMAND) platform::PostMessage(s.mainWindow, ui::WM_COMMAND, wParam, 0);
    return 0;
}

// OK or Cancel: the menu replaces the screen once the button's message has returned.
intptr_t AboutProc(GameSession& s, platform::WindowHandle, uint32_t message, intptr_t wParam, intptr_t) {
    if (message == ui::WM_COMMAND && (ui::CommandId(wParam) == ui::IDOK || ui::CommandId(wParam) == ui::IDCANCEL))
        platform::PostMessage(s.mainWindow, kMsgShowMenu);
    return 0;
}

// Does not close what was shown before: the kMsgShowMenu case calls CloseScreen first.
void ShowMainMenu(GameSession& s) {
    s.backdrop = Backdrop::Main;
    ShowScreen(s, kMainMenu, MainMenuProc, 0);
}

// Expects the scenery to be ready in the session, from a briefing or from StartQuickMission.
void StartMission(GameSession& s) {
    ClearForSimWindow(s);
    // The screens' backdrops leave their own detail settings applied.
    foundation::Options options;
    foundation::LoadOptions(options);
    foundation::ApplyOptions(options);
    platform::WindowHandle mission = sim::OpenMissionWindow(s.mainWindow, s.scenery.get(), MissionHost());
    // No simulation state means the mission window could not be opened. The screens are already
    // cleared by then, so the layout is posted to bring the menu back.
    sim::SimWindow* sw = sim::SimWindowOf(mission);
    if (!sw) {
        PostMainWindowLayout(s);
        return;
    }
    ShowSimWindow(s, mission, sw, sim::kDefaultTimerPeriod);
}

// Handles the end of a simulation window, whether it flew a mission or played a film. The message
// says how it ended: with the -d option, abandoning closes the whole game.
void MissionOver(GameSession& s, uint32_t message) {
    if (message == sim::kMsgAbandon && s.endAfterFilm) {
        platform::DestroyWindow(s.mainWindow);
        return;
    }
    if (s.simWindow != platform::kNoWindow && platform::IsWindow(s.simWindow)) {
        const sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
        bool wasMission = sw && sw->isMission == 1;
        // The outcome is taken before the window is destroyed, because the simulation state it is
        // read from belongs to that window.
        MissionOutcome outcome = sw ? OutcomeOf(*sw, *s.scenery) : MissionOutcome{};
        platform::DestroyWindow(s.simWindow);
        // Both handles are forgotten before the next screen is made, so that nothing takes the
        // destroyed window for the current one.
        s.simWindow = platform::kNoWindow;
        s.currentScreen = platform::kNoWindow;
        // A mission leads to its debriefing, which later decides about the campaign; a film has
        // none, so the campaign goes on at once.
        if (wasMission) ShowDebriefing(s, outcome);
        else CampaignFilmOver(s);
    }
    PostMainWindowLayout(s);
}

// Reached through WM_COMMAND, from the menu or posted by another part of the game; unknown ids are
// ignored.
void Command(GameSession& s, int command) {
    switch (command) {
        // The pilot screen is given the continue command, which the case further down answers by
        // resuming the chosen pilot's campaign.
        case kCmdCampaign: ShowPilotScreen(s, kCmdContinueCampaign); break;
        case kCmdSimulator: ShowQuickMission(s); break;
        case kCmdOptions: ShowOptionsScreen(s); break;
        case kCmdMissions: ShowMissionList(s); break;
        case kCmdDatabase: ShowDatabaseScreen(s); break;
        case kCmdVideos: ChooseAndPlayFilm(s); break;
        case kCmdHelp: PlayHelpFilm(s, foundation::MainFolder() + kHelpFilm); break;
        case kCmdAbout:
            // The backdrop is set around ShowScreen and put back afterwards, so the next screen
            // that sets none gets the main one.
            s.backdrop = Backdrop::Planet;
            ShowScreen(s, kAbout, AboutProc, 0);
            s.backdrop = Backdrop::Main;
            break;
        case kCmdExit: platform::DestroyWindow(s.mainWindow); break;
        case kCmdToggleBlitMode: {
            foundation::Options options;
            foundation::LoadOptions(options);
            // Switches between 1 and 2; a stored value that is neither becomes 1. The mode is
            // written to the settings here, not applied.
            options.blitMode = options.blitMode == 1 ? 2 : 1;
            platform::WriteSettingValue("QUALITY", "MODEBLT", std::to_string(options.blitMode));
            break;
        }
        case kCmdContinueCampaign: ContinuePilotCampaign(s); break;
        default: break;
    }
}

intptr_t MainWindowProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* s = static_cast<GameSession*>(platform::WindowData(window));
    // Without a session there is no state to work on, so such messages are ignored.
    if (!s) return 0;
    switch (message) {
        case platform::kMsgCreate: {
            foundation::Options options;
            foundation::LoadOptions(options);
            foundation::ApplyOptions(options);
            s->mainWindow = window;
            // -1 means no pilot is chosen; the campaign and scoring code checks the index against
            // the roster before using it.
            s->pilotIndex = -1;
            s->pendingCommand = 0;
            s->scenery = std::make_unique<assets::Scenery>();
            s->campaignIndex = 0;
            // The six application buttons reach the key table through the main window.
            for (int k = sim::kKeyButton1; k <= sim::kKeyButtonLast; ++k)
                platform::RegisterHotKey(window, k - sim::kKeyButton1 + 1, k);
            return 0;
        }
        case platform::kMsgHotKey:
            platform::SetKeyState(static_cast<int>(lParam), true);
            return 0;
        case platform::kMsgDestroy:
            // Must use the same ids as the registration in kMsgCreate: 1 for the first button,
            // then upwards.
            for (int k = sim::kKeyButton1; k <= sim::kKeyButtonLast; ++k)
                platform::UnregisterHotKey(window, k - sim::kKeyButton1 + 1);
            // Set before the quit message, so a kMsgShowMenu still on its way does not build a
            // menu in a window that is going away.
            s->closing = true;
            platform::PostQuit(0);
            return 0;
        case platform::kMsgSize: {
            // Making or moving a screen can cause another size message; the flag stops it from
            // starting a second layout inside the first.
            if (s->sizing) return 0;
            s->sizing = true;
            if (s->currentScreen == platform::kNoWindow || !platform::IsWindow(s->currentScreen))
                platform::SendMessage(window, kMsgShowMenu);
            // Asked again, because the menu request above makes no screen while the game is
            // closing.
            if (platform::IsWindow(s->currentScreen)) {
                platform::MoveWindow(s->currentScreen, ClientArea(window));
                platform::ShowWindow(s->currentScreen, true);
            }
            // A command left for after the layout is posted once and then cleared, so later
            // layouts do not repeat it.
            if (s->pendingCommand) {
                platform::PostMessage(window, ui::WM_COMMAND, ui::MakeCommand(s->pendingCommand, 0), 0);
                s->pendingCommand = 0;
            }
            s->sizing = false;
            return 0;
        }
        case platform::kMsgPaint: {
            // What no child covers (the panel's strip until it has its own window) stays black.
            ui::Canvas canvas = ui::BeginPaint(&s->surface, window);
            ui::FillRect(canvas, ClientArea(window), ui::kBlack);
            ui::EndPaint(&s->surface, window);
            return 0;
        }
        case platform::kMsgActivate:
            // The simulation stops while the game is inactive and comes back at 1 ms.
            if (platform::IsWindow(s->simWindow))
                platform::SendMessage(s->simWindow, platform::kMsgActivate, wParam);
            return 0;
        case platform::kMsgKeyDown:
            Accelerate(*s, static_cast<int>(wParam));
            return 0;
        case ui::WM_COMMAND:
            Command(*s, ui::CommandId(wParam));
            return 0;
        case kMsgRelayout:
            PostMainWindowLayout(*s);
            return 0;
        case kMsgStartMission:
            // The wParam is the briefing's button: OK is 1 and flies, Cancel drops the campaign.
            // The briefing has closed by then, so the size message finds no screen and shows the
            // menu.
            if (wParam == 1) {
                StartMission(*s);
            } else {
                s->campaign.reset();
                platform::SendMessage(window, platform::kMsgSize, 0, lParam);
            }
            return 0;
        case kMsgShowMenu:
            if (!s->closing) {
                CloseScreen(*s);
                ShowMainMenu(*s);
            }
            return 0;
        case kMsgDebriefingClosed:
            DebriefingClosed(*s, wParam);
            return 0;
        case kMsgNextCampaignEntry:
            NextCampaignEntry(*s);
            return 0;
        case kMsgPreviousCampaignEntry:
            PreviousCampaignEntry(*s);
            return 0;
        case sim::kMsgMissionOver:
        case sim::kMsgAbandon:
            // The first message's number travels as wParam, which lets MissionOver tell an
            // abandoned mission from a finished one.
            platform::PostMessage(window, kMsgMissionEnded, message);
            return 0;
        case kMsgMissionEnded:
            MissionOver(*s, static_cast<uint32_t>(wParam));
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// The class name is checked before the cast, since the data of other window classes is not a
// GameSession.
GameSession* SessionOf(platform::WindowHandle mainWindow) {
    if (!platform::IsWindow(mainWindow) || platform::WindowClass(mainWindow) != "MWINDOW") return nullptr;
    return static_cast<GameSession*>(platform::WindowData(mainWindow));
}

int RunGame(const GameStart& start, const MessageLoop& loop) {
    // Nothing has been created yet when this fails, so returning at once leaves nothing to undo.
    if (!OpenGameData(start.folders, loop.leaveGameFolder, {start.trace, RegisterImageButtonClass})) return 1;
    Trace(start, "splash");
    platform::WindowHandle splash = platform::kNoWindow;
    if (const ui::DialogTemplate* t = ui::FindDialogTemplate(ui::kSplashDialog))
        splash = ui::CreateDialog(platform::kNoWindow, *t, ui::SplashDialogProc);
    // Gives the splash a chance to be drawn before the loading below, during which no messages are
    // delivered here.
    platform::DeliverMessages();
    Trace(start, "math tables");
    foundation::BuildMathTables();
    Trace(start, "language");
    foundation::LoadLanguageIndex();
    RegisterBriefViewClass();
    RegisterObjectViewClasses();
    Trace(start, "shared data");
    LoadSharedData();
    Trace(start, "palette");
    BuildOptionsPalette(false);
    Trace(start, "splash closed");
    if (platform::IsWindow(splash)) ui::EndDialog(splash, 0);

    Trace(start, "main window");
    // The window keeps a bare pointer to the session, so the session must live until ShutDown is
    // finished with the window; it is freed when this function returns.
    auto session = std::make_unique<GameSession>();
    session->endAfterFilm = start.endAfterFilm;
    platform::WindowHandle main = platform::CreateWindow(
        "MWINDOW", platform::kNoWindow, {0, 0, platform::kScreenWidth, platform::kScreenHeight}, MainWindowProc,
        session.get());
    platform::ShowWindow(main, true);
    platform::SetFocus(main);
    Trace(start, "sound");
    StartSound(main);
    Trace(start, "roster");
    assets::LoadRoster();
    // The menu comes with the first layout, unless a mission is briefed at once.
    PostMainWindowLayout(*session);
    // The layout posted above has not been handled yet, so a briefing opened here is the current
    // screen when it is. If the scenery cannot be read there is no screen, and the menu appears as
    // usual.
    if (!start.brief.empty()) BriefScenery(*session, start.brief);
    if (!start.film.empty()) PlayStartFilm(*session, start.film);
    if (start.mainWindow) *start.mainWindow = main;

    Trace(start, "message loop");
    int code = loop.run(loop.context);

    Trace(start, "shutdown");
    ShutDown(main, session->scenery.get());
    ReleaseObjectViewClasses();
    Trace(start, "roster saved");
    // Saved last, so pilot records changed during the loop or the shutdown are included.
    assets::SaveRoster();
    return code;
}

}  // namespace frontend
