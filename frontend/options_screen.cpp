/*
 * Turns an options record into control states and back, and runs the dialog between the two. On
 * initialisation the dialog procedure copies the loaded record into state owned by the screen and
 * sets each box through OptionControlState. OK sends that kept record and the boxes through
 * OptionsFromControls, then rebuilds the palette, saves and posts the return to the menu, while
 * Cancel only posts. The two conversions touch no window themselves, so a new setting needs
 * matching cases in both, a table row and an entry in kStateIds.
 */
#include "frontend/options_screen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "frontend/main_window.h"
#include "platform/settings_store.h"
#include "render/palette.h"
#include "ui/controls.h"

namespace frontend {
namespace {

constexpr uint32_t kShown = ui::WS_VISIBLE | ui::WS_TABSTOP;
constexpr uint32_t kCheck = kShown | ui::BS_AUTOCHECKBOX;
constexpr uint32_t kThree = kShown | ui::BS_AUTO3STATE;
constexpr uint32_t kRadio = kShown | ui::BS_AUTORADIOBUTTON;

// The empty row ends the table. WS_GROUP on the first radio button opens the group and on the OK
// button closes it, so checking one difficulty clears just the other two.
constexpr ui::ControlRow kOptionsScreen[] = {
    {"STATIC", "Options", ui::WS_VISIBLE | ui::SS_CENTER, 0, 5, 240, 20, -1},
    {"BUTTON", "Calibrate", kThree, 0, 30, 240, 15, kOptCalibrate},
    {"BUTTON", "Constellations", kCheck, 0, 45, 240, 15, kOptConstellations},
    {"BUTTON", "Shader", kCheck, 0, 60, 240, 15, kOptShader},
    {"BUTTON", "Internal view", kThree, 0, 75, 240, 15, kOptInternalView},
    {"BUTTON", "Engine glow", kCheck, 0, 90, 240, 15, kOptEngineGlow},
    {"BUTTON", "Debris", kCheck, 0, 105, 240, 15, kOptDebris},
    {"BUTTON", "Milky way", kCheck, 0, 120, 240, 15, kOptMilkyWay},
    {"BUTTON", "Invulnerability", kCheck, 0, 135, 240, 15, kOptInvulnerable},
    {"BUTTON", "Unlimited ammo", kCheck, 0, 150, 240, 15, kOptUnlimitedAmmo},
    {"BUTTON", "No collisions", kCheck, 0, 165, 240, 15, kOptNoCollisions},
    {"BUTTON", "Sound", kCheck, 0, 180, 240, 15, kOptSound},
    {"BUTTON", "Engine sound", kCheck, 0, 195, 240, 15, kOptEngineSound},
    {"BUTTON", "Dif, Normal", kRadio | ui::WS_GROUP, 0, 210, 240, 15, kOptDifficultyNormal},
    {"BUTTON", "Dif. Medium", kRadio, 0, 225, 240, 15, kOptDifficultyMedium},
    {"BUTTON", "Dif. Easy", kRadio, 0, 240, 240, 15, kOptDifficultyEasy},
    {"IABBUTTON", "OK.IAB", ui::WS_VISIBLE | ui::WS_GROUP, 60, 260, 120, 25, ui::IDOK},
    {},
};

// The controls filled from the record at start. One left out would come up unchecked, and OK would
// then store that as the user's choice.
constexpr int kStateIds[] = {
    kOptCalibrate,        kOptConstellations,   kOptShader,         kOptInternalView,   kOptEngineGlow,
    kOptDebris,           kOptMilkyWay,         kOptInvulnerable,   kOptUnlimitedAmmo,  kOptNoCollisions,
    kOptSound,            kOptEngineSound,      kOptDifficultyNormal, kOptDifficultyMedium, kOptDifficultyEasy,
};

int Box(int32_t value) { return value != 0 ? ui::BST_CHECKED : ui::BST_UNCHECKED; }

// The screen keeps the record it edits: what it does not show is saved as it was loaded.
struct OptionsScreen {
    foundation::Options options;
};

// A plain function pointer can't capture the window, so the handle travels behind the context
// pointer.
int ControlState(void* screen, int id) {
    return ui::IsDialogButtonChecked(*static_cast<const platform::WindowHandle*>(screen), id);
}

void Confirm(GameSession& s, platform::WindowHandle screen, const OptionsScreen& state) {
    foundation::Options edited = OptionsFromControls(state.options, ControlState, &screen);
    render::BuildPalette(1.0, edited.light);
    foundation::SaveOptions(edited);
    // The calibration row edits the render mode too, which the record's save leaves out.
    platform::WriteSettingValue("QUALITY", "RENDERMODE", std::to_string(edited.renderMode));
    platform::PostMessage(s.mainWindow, kMsgShowMenu);
}

intptr_t OptionsScreenProc(GameSession& s, platform::WindowHandle screen, uint32_t message, intptr_t wParam,
                           intptr_t lParam) {
    switch (message) {
        case ui::WM_INITDIALOG: {
            auto state = std::make_shared<OptionsScreen>();
            // Copied, because lParam points at a local of ShowOptionsScreen that is gone once that
            // function returns.
            state->options = *reinterpret_cast<const foundation::Options*>(lParam);
            // Must run before the boxes are set, or they would show training values other than
            // those in the kept record.
            foundation::ReadTrainingOptions(state->options);
            for (int id : kStateIds) ui::CheckDialogButton(screen, id, OptionControlState(state->options, id));
            SetScreenData(screen, state);
            return 0;
        }
        case ui::WM_COMMAND: {
            auto* state = static_cast<OptionsScreen*>(ScreenData(screen));
            int id = ui::CommandId(wParam);
            if (id == ui::IDOK && state) Confirm(s, screen, *state);
            else if (id == ui::IDCANCEL) platform::PostMessage(s.mainWindow, kMsgShowMenu);  // leaves all as it was
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

int OptionControlState(const foundation::Options& o, int id) {
    switch (id) {
        case kOptCalibrate:
            // Mode 1 hides the texture quality. In other modes 0 gives the third state and any
            // other value a check, so a stored quality of 3 shows checked and OK writes it back as
            // 1.
            if (o.renderMode == 1) return ui::BST_UNCHECKED;
            return o.textureQuality == 0 ? ui::BST_INDETERMINATE : ui::BST_CHECKED;
        case kOptConstellations: return Box(o.constellations);
        case kOptShader: return Box(o.gouraud);
        // The view mode doubles as the button state number, so an out-of-range 5 is shown as 2.
        case kOptInternalView: return std::clamp<int32_t>(o.internalView, 0, 2);
        case kOptEngineGlow: return Box(o.engineGlow);
        case kOptDebris: return Box(o.debris);
        case kOptMilkyWay: return Box(o.milkyWay);
        case kOptInvulnerable: return Box(o.invulnerable);
        case kOptUnlimitedAmmo: return Box(o.unlimitedAmmo);
        case kOptNoCollisions: return Box(o.collisions == 0);
        case kOptSound: return Box(o.sound);
        // Levels below 4 count as on. A stored 1 shows checked, and OK turns it into
        // kEngineNoiseOn, which is 3.
        case kOptEngineSound: return Box(o.engineNoise < 4);
        // The three ranges cover every value without overlap, so exactly one radio button is on.
        // Reading back writes 0, 2 or 4: a stored 1 shows Medium and returns as 2.
        case kOptDifficultyNormal: return Box(o.difficulty <= 0);
        case kOptDifficultyMedium: return Box(o.difficulty == 1 || o.difficulty == 2);
        case kOptDifficultyEasy: return Box(o.difficulty >= 3);
        default: return 0;
    }
}

foundation::Options OptionsFromControls(const foundation::Options& before, int (*state)(void* context, int id),
                                        void* context) {
    foundation::Options o = before;
    // Just the checked state counts as on; the third state would read as 0, so three-state boxes
    // are read separately.
    auto on = [&](int id) { return state(context, id) == ui::BST_CHECKED ? 1 : 0; };
    switch (state(context, kOptCalibrate)) {
        // The texture quality is left alone here, so it survives a spell in mode 1.
        case ui::BST_UNCHECKED: o.renderMode = 1; break;
        case ui::BST_CHECKED:
            o.renderMode = 2;
            o.textureQuality = 1;
            break;
        default:
            o.renderMode = 2;
            o.textureQuality = 0;
            break;
    }
    o.constellations = on(kOptConstellations);
    o.gouraud = on(kOptShader);
    o.internalView = std::clamp(state(context, kOptInternalView), 0, 2);
    o.engineGlow = on(kOptEngineGlow);
    o.debris = on(kOptDebris);
    o.milkyWay = on(kOptMilkyWay);
    o.invulnerable = on(kOptInvulnerable);
    o.unlimitedAmmo = on(kOptUnlimitedAmmo);
    o.collisions = on(kOptNoCollisions) ? 0 : 1;
    o.sound = on(kOptSound);
    o.engineNoise = on(kOptEngineSound) ? kEngineNoiseOn : kEngineNoiseOff;
    // With no radio button on, the stored difficulty stays.
    if (on(kOptDifficultyNormal)) o.difficulty = 0;
    else if (on(kOptDifficultyMedium)) o.difficulty = 2;
    else if (on(kOptDifficultyEasy)) o.difficulty = 4;
    return o;
}

void ShowOptionsScreen(GameSession& session) {
    foundation::Options current;
    foundation::LoadOptions(current);
    session.backdrop = Backdrop::Options;
    ShowScreen(session, kOptionsScreen, OptionsScreenProc, reinterpret_cast<intptr_t>(&current));
    session.backdrop = Backdrop::Main;
}

}  // namespace frontend
