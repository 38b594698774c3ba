/*
 * Puts one full-size child window at a time over the main window, either a screen or a simulation
 * window, and tracks it in the session. ShowScreen gives the new window a ScreenState, makes its
 * controls and sends WM_INITDIALOG before showing and sizing it. ScreenWindowProc passes each
 * message to the screen's procedure, then does the container's part: a new size renders the
 * backdrop into a frame buffer, painting copies that picture out, and destruction frees the state.
 * Accelerator keys become commands posted to the main window.
 */
#include "frontend/screens.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/options.h"
#include "platform/text.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "render/sky.h"
#include "sim/master.h"
#include "sim/object_types.h"

namespace frontend {
namespace {

constexpr double kPi = 3.1415927;
// The 32768 units of a turn divided by 2 * kPi.
constexpr double kUnitsPerRadian = 5215.189098192137;
constexpr int kCreateRetries = 10;
constexpr uint32_t kRetryWaitMs = 200;
constexpr int32_t kBackdropCoordShift = 4;  // t at the scale the model's vertices are loaded at

constexpr int kVkControl = 17, kVkAlt = 18, kVkReturn = 13;

struct Accelerator {
    int key;
    int modifier;  // the key that must be held
    int command;
};
// The one modifier listed is tested and other held keys are ignored, so Ctrl+Shift+C gives the
// same command as Ctrl+C.
constexpr Accelerator kAccelerators[] = {
    {'C', kVkControl, kAccelCampaign},   {'D', kVkControl, kAccelDatabase},
    {'S', kVkControl, kAccelSimulator},  {'V', kVkControl, kAccelNoAction},
    {kVkReturn, kVkAlt, kAccelToggleBlitMode},
};

// Row order matters only between equal distances, since DrawBackdrop sorts nearest first: BASE5 at
// 900 is drawn first here, and the two N9 at 5500 come last in the order written.
constexpr BackdropEntry kMain[] = {
    {"FRAGATA.SPO", 0.6, 0.5, 1000, kPi / 12, 0, kPi / 3},
    {"TIERRA.SPO", 0.6, -0.5, 1200, 0, 0, 0},
    {"N9.SPO", 0.6, 0.2, 2500, 0, -kPi / 8, 5 * kPi / 11},
    {"N9.SPO", 0.65, 0.25, 5500, 0, -kPi / 8, 5 * kPi / 11},
    {"N9.SPO", 0.55, 0.32, 5500, 0, -kPi / 8, 5 * kPi / 11},
    {"BASE5.SPO", -0.6, -0.1, 900, -kPi / 8, kPi / 4, -0.08 * kPi},
    {"NAV1.SPO", -0.6, 0.3, 2000, 0, -kPi / 6, -5 * kPi / 12},
    {"NAV1.SPO", -0.7, 0.45, 2000, 0, -kPi / 6, -5 * kPi / 12},
};
constexpr BackdropEntry kPlanet[] = {{"TIERRA.SPO", -0.6, 0.8, 2200, 0, 0, 0}};
constexpr BackdropEntry kBriefing[] = {
    {"TIERRA.SPO", 0.6, 0.5, 1200, 0, 0, 0},
    {"CRUCE.SPO", 0.8, 0.5, 1100, 0, 0, 5 * kPi / 9},
};
constexpr BackdropEntry kPilots[] = {
    {"TIERRA.SPO", -0.8, -0.8, 1600, 0, 0, 0},
    {"FRAGATA.SPO", 0.8, -0.8, 800, 0, 0, 2 * kPi / 3},
};
constexpr BackdropEntry kMissions[] = {
    {"FRAGATA.SPO", 0.65, -0.6, 600, kPi / 12, 0, kPi / 3},
    {"N9.SPO", -0.2, 0, 220, 0, -kPi / 8, 5 * kPi / 26},
    {"JUPITER.SPO", -0.85, -0.8, 1600, 0, 0, 0},
};
constexpr BackdropEntry kSimulator[] = {
    {"NAV1.SPO", -0.8, 0.5, 700, 0, 0, -5 * kPi / 7},
    {"ATAQUE1.SPO", 0.8, 0, 700, 0, -5 * kPi / 11, 0},
    {"JUPITER.SPO", -0.85, -0.8, 1600, 0, 0, 0},
};
constexpr BackdropEntry kOptions[] = {
    {"CRUCE.SPO", -0.5, 0.55, 600, kPi / 24, 0, -2 * kPi / 3},
    {"TIERRA.SPO", 0.8, -0.8, 1600, 0, 0, 0},
    {"N10.SPO", -0.6, -0.8, 1000, 0, -kPi / 4, 5 * kPi / 8},
};
constexpr BackdropEntry kDatabase[] = {
    {"TIERRA.SPO", -0.8, -0.8, 1600, 0, 0, 0},
    {"BASE5.SPO", -0.8, 0.85, 900, 0, kPi / 4, 5 * kPi / 11},
};

// Indexed by the value of Backdrop, so the rows must keep the order of that enum. The spans point
// at the constant tables above, which last as long as the program.
const BackdropList kLists[] = {
    {kMain, {kPi / 4, 0, 0}},         {kPlanet, {kPi / 3, 0, 0}},
    {kBriefing, {kPi / 6, 0, 0}},     {kPilots, {0, 0, 0}},
    {kMissions, {kPi / 4, kPi / 6, 0}}, {kSimulator, {kPi / 4, kPi / 6, 0}},
    {kOptions, {kPi / 5, 0, 0}},      {kDatabase, {kPi / 6, 0, 0}},
};

// Window data of a screen: allocated by ShowScreen, owned by the window once that exists, and
// deleted on kMsgDestroy. The backdrop pointer in `info` stays null until WM_INITDIALOG.
struct ScreenState {
    GameSession* session = nullptr;
    ScreenProc proc = nullptr;
    platform::WindowHandle window = platform::kNoWindow;
    render::FrameBuffer frame;
    render::StarField stars;
    render::View camera;
    foundation::Options options;
    platform::Rect client;
    ScreenInfo info;
    std::shared_ptr<void> record;  // the screen logic's own
};

// Compares without regard to case. DrawBackdrop skips an entry whose file gives -1.
int TypeRowOf(const char* file) {
    for (int row = 0; row < sim::kObjectTypeCount; ++row)
        if (platform::EqualNoCase(sim::ObjectTypeTable[row].fileName, file)) return row;
    return -1;
}

// The backdrop, once per size: the sky behind whatever the objects leave uncovered, the
// objects nearest first.
void DrawBackdrop(ScreenState& s) {
    s.info.objectsDrawn = 0;
    render::FrameBufferDestroy(s.frame);
    if (!render::FrameBufferCreate(s.frame, s.window, 0, 0)) return;
    render::BuildStarfield(s.stars);
    foundation::PresetOptions(s.options, 0);
    // These distances replace those of preset 0, so they are set between the preset and
    // ApplyOptions.
    s.options.detailDistance1 = 32768;
    s.options.detailDistance2 = 131072;
    s.options.detailDistance3 = 327680;
    foundation::ApplyOptions(s.options);
    if (!render::FrameBufferBegin(s.frame, 256)) return;
    ++s.info.backdropDraws;
    render::FrameParams params;
    params.light = {90, 0, 90};
    // Stays on from the first object through the sky. Nearer things are drawn before farther ones,
    // so later drawing depends on knowing which parts are already covered.
    s.frame.coverOn = 1;
    // A copy is sorted, as the tables are constant and shared. Without a backdrop the list is
    // empty and the sky alone is drawn.
    std::vector<BackdropEntry> order;
    if (s.info.backdrop) order.assign(s.info.backdrop->entries.begin(), s.info.backdrop->entries.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const BackdropEntry& a, const BackdropEntry& b) { return a.distance < b.distance; });
    // A focal length of 0 would divide by zero below, hence the minimum of 1.
    const double halfW = s.frame.centreX, halfH = s.frame.centreY, focal = std::max(1, s.frame.focal);
    for (const BackdropEntry& e : order) {
        int row = TypeRowOf(e.file);
        sim::ObjectType* type = row >= 0 ? sim::LoadObjectType(row) : nullptr;
        if (!type) continue;
        if (type->model) {
            // Straight into the camera's axes with the model at its own size: a backdrop is a
            // picture, not the world to scale.
            const foundation::Vec3 t{static_cast<int32_t>(halfW * e.x * e.distance / focal),
                                     static_cast<int32_t>(-halfH * e.y * e.distance / focal),
                                     static_cast<int32_t>(e.distance)};
            render::FrameParams p = params;
            p.coordShift = kBackdropCoordShift;
            render::DrawObjectAngles(s.frame, p, const_cast<assets::Model3D&>(*type->model), t,
                                     EngineAngle(e.a), EngineAngle(e.b), EngineAngle(e.c));
            ++s.info.objectsDrawn;
        }
        // Pairs with each load that gave a type, including one without a model; a failed load has
        // left the loop body already.
        sim::ReleaseObjectType(row);
    }
    // The camera's turn affects just the stars, because the objects were placed in the camera's
    // own axes.
    render::DrawSky(s.stars, s.frame, s.camera, 0, params);
    s.frame.coverOn = 0;
    render::FrameBufferEnd(s.frame);
}

// The screen's procedure runs first and its answer is returned, whatever the container then does
// with the message. A window whose state is gone answers 0.
intptr_t ScreenWindowProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* s = static_cast<ScreenState*>(platform::WindowData(window));
    if (!s) return 0;
    intptr_t answer = s->proc ? s->proc(*s->session, window, message, wParam, lParam) : 0;
    // Destroying the window deletes the state, so `s` must not be touched after this test fails.
    if (!platform::IsWindow(window)) return answer;  // the screen closed itself
    switch (message) {
        case ui::WM_INITDIALOG: {
            // Read after the screen's procedure has handled this message, so it may still select
            // another backdrop there. Later changes to the session's backdrop do not reach this
            // window.
            s->info.backdrop = &BackdropOf(s->session->backdrop);
            const double* turn = s->info.backdrop->camera;
            render::ViewRotate(s->camera, EngineAngle(turn[0]), EngineAngle(turn[1]), EngineAngle(turn[2]));
            break;
        }
        case platform::kMsgSize: {
            platform::Rect r = platform::WindowRect(window);
            // Rendering is costly, so a repeated size is ignored, unless there are no pixels yet:
            // a frame buffer that could not be made is tried again at the next size message. Empty
            // sizes are skipped.
            if (r.width > 0 && r.height > 0 &&
                (r.width != s->client.width || r.height != s->client.height || !s->frame.pixels)) {
                s->client = {0, 0, r.width, r.height};
                DrawBackdrop(*s);
                platform::InvalidateWindow(window);
            }
            break;
        }
        case platform::kMsgKeyDown:
            Accelerate(*s->session, static_cast<int>(wParam));
            break;
        case platform::kMsgPaint:
            // The picture goes first, as it fills the window and would otherwise cover the
            // controls.
            if (s->frame.pixels) render::FrameBufferPresent(s->frame, 0);
            ui::PaintChildren(window);
            break;
        case platform::kMsgDestroy:
            render::FrameBufferDestroy(s->frame);
            // This also drops the screen's record, which its procedure could still use while
            // handling this message above. Clearing the window data keeps later messages off the
            // deleted state.
            delete s;
            platform::SetWindowData(window, nullptr);
            break;
        default:
            break;
    }
    return answer;
}

}  // namespace

int AcceleratorCommand(int virtualKey, const uint8_t* keys) {
    // The top bit of a key-state entry means the key is down. A null table matches nothing.
    for (const Accelerator& a : kAccelerators)
        if (a.key == virtualKey && keys && (keys[a.modifier] & 0x80)) return a.command;
    return 0;
}

void Accelerate(GameSession& session, int virtualKey) {
    // Posted, not sent: the command may replace the very screen that is still handling this key. A
    // result of 0 means no accelerator, and nothing is posted.
    if (int command = AcceleratorCommand(virtualKey, platform::KeyStates()))
        platform::PostMessage(session.mainWindow, ui::WM_COMMAND, ui::MakeCommand(command, 0), 0);
}

int32_t EngineAngle(double radians) { return static_cast<int32_t>(radians * kUnitsPerRadian); }

const BackdropList& BackdropOf(Backdrop which) {
    const size_t i = static_cast<size_t>(which);
    // A value outside the table falls back to the main backdrop.
    return kLists[i < std::size(kLists) ? i : 0];
}

platform::WindowHandle ShowScreen(GameSession& session, std::span<const ui::ControlRow> controls,
                                  ScreenProc proc, intptr_t parameter) {
    CloseScreen(session);
    platform::Rect area = platform::WindowRect(session.mainWindow);
    // A child window is placed relative to its parent, so the main window's own position is
    // dropped and its size kept.
    area.x = area.y = 0;
    platform::WindowHandle screen = platform::kNoWindow;
    // One try plus ten retries, with a wait before each retry: at most 11 attempts and 2 seconds
    // of waiting.
    for (int attempt = 0; attempt <= kCreateRetries && screen == platform::kNoWindow; ++attempt) {
        if (attempt > 0) platform::Sleep(kRetryWaitMs);
        auto* state = new ScreenState;
        state->session = &session;
        state->proc = proc;
        render::ViewInit(state->camera);
        screen = platform::CreateWindow("DWND", session.mainWindow, area, ScreenWindowProc, state);
        // No window took the state, so it is freed here; the next attempt starts with a fresh one.
        if (screen == platform::kNoWindow) delete state;
        else state->window = screen;
    }
    if (screen == platform::kNoWindow) {
        platform::PostQuit(0);
        return screen;
    }
    // The controls must exist before WM_INITDIALOG, in which the procedure fills them. The session
    // must know the screen by then too, so that a procedure closing it at once can clear the
    // handle.
    ui::CreateControls(screen, controls);
    session.currentScreen = screen;
    platform::SendMessage(screen, ui::WM_INITDIALOG, 0, parameter);
    if (!platform::IsWindow(screen)) return platform::kNoWindow;  // the screen closed itself
    platform::ShowWindow(screen, true);
    platform::SetFocus(screen);
    // Comes after WM_INITDIALOG, so a size message from it draws with the backdrop and the
    // camera's turn already set.
    platform::MoveWindow(screen, area);
    return screen;
}

// A simulation window shown as the current screen is not destroyed, merely forgotten as the
// screen; its handle stays in session.simWindow.
void CloseScreen(GameSession& session) {
    if (session.currentScreen != platform::kNoWindow && platform::IsWindow(session.currentScreen) &&
        session.currentScreen != session.simWindow)
        platform::DestroyWindow(session.currentScreen);
    session.currentScreen = platform::kNoWindow;
}

void ClearForSimWindow(GameSession& session) {
    CloseScreen(session);
    // CloseScreen spares this window, so it needs its own destruction.
    if (platform::IsWindow(session.simWindow)) platform::DestroyWindow(session.simWindow);
    session.simWindow = platform::kNoWindow;
}

void ShowSimWindow(GameSession& session, platform::WindowHandle window, sim::SimWindow* sim,
                   int32_t timerPeriod) {
    // Both handles name the same window, which is how CloseScreen recognises a simulation and
    // leaves it alone.
    session.simWindow = window;
    session.currentScreen = window;
    platform::InvalidateWindow(session.mainWindow);
    const platform::Rect r = platform::WindowRect(session.mainWindow);
    platform::MoveWindow(window, {0, 0, r.width, r.height});
    sim::StartSimTimer(sim, timerPeriod);
    platform::ShowWindow(window, true);
    platform::SetFocus(window);
}

void LayOutMainWindow(GameSession& session) {
    const platform::Rect r = platform::WindowRect(session.mainWindow);
    // Sends the main window its present size as if it had just been resized. The layout is
    // finished when this returns, so the caller must expect the current screen to have changed.
    platform::SendMessage(session.mainWindow, platform::kMsgSize, 0, platform::PackPoint(r.width, r.height));
}

void PostMainWindowLayout(GameSession& session) {
    const platform::Rect r = platform::WindowRect(session.mainWindow);
    // The size is taken now, not when the message is handled.
    platform::PostMessage(session.mainWindow, platform::kMsgSize, 0, platform::PackPoint(r.width, r.height));
}

namespace {
ScreenState* StateOf(platform::WindowHandle screen) {
    // The class test guards the cast: the current screen may also be a simulation window, whose
    // window data is of another type.
    if (!platform::IsWindow(screen) || platform::WindowClass(screen) != "DWND") return nullptr;
    return static_cast<ScreenState*>(platform::WindowData(screen));
}
}  // namespace

void SetScreenData(platform::WindowHandle screen, std::shared_ptr<void> data) {
    // Replaces an earlier record, dropping the screen's share in it. The shared pointer remembers
    // how to destroy the original type although it is held as void.
    if (ScreenState* s = StateOf(screen)) s->record = std::move(data);
}

// The pointer is borrowed: it holds until the screen is destroyed or given another record.
void* ScreenData(platform::WindowHandle screen) {
    ScreenState* s = StateOf(screen);
    return s ? s->record.get() : nullptr;
}

ScreenProc ScreenProcOf(platform::WindowHandle screen) {
    ScreenState* s = StateOf(screen);
    return s ? s->proc : nullptr;
}

const ScreenInfo* ScreenInfoOf(platform::WindowHandle screen) {
    if (!platform::IsWindow(screen) || platform::WindowClass(screen) != "DWND") return nullptr;
    auto* s = static_cast<ScreenState*>(platform::WindowData(screen));
    // Points into the live state, so the counts follow later drawings and the pointer ends with
    // the window.
    return s ? &s->info : nullptr;
}

}  // namespace frontend
