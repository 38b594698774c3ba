/*
 * Runs the mission and film windows: their messages, the timer-driven tick, and the control bytes
 * that a film stores for each step. A timer message reaches SimTimerCallback, which calls the
 * window's tick function; LiveTick takes its inputs from the controllers, FilmTick from film
 * records, and both move the world through WorldStep. OnCreate ties a SimWindow and its universe
 * to the window's data pointer and OnDestroy undoes this in a fixed order. EncodeFilmControls and
 * DecodeFilmControls walk the objects in the same order and must agree byte for byte, or playback
 * ends.
 */
#include "sim/master.h"

#include <algorithm>

#include "assets/object_params.h"
#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/display.h"
#include "sim/cameras.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/input.h"
#include "sim/motion.h"
#include "sim/sound.h"
#include "sim/weapons.h"
#include "sim/frame.h"

namespace sim {

namespace other = assets::other;

using foundation::Vec3;
using foundation::Wrap32;

namespace {

int gOpenWindows = 0;

// What the create message needs: the window's title (a title "#path" asks for a film) and
// the opener's host.
struct CreateInfo {
    std::string title;
    SimHost host;
};

constexpr int kMaxRecordsPerFilmTick = 1 << 16;  // a reader that never yields a frame ends

platform::Rect ClientRect(platform::WindowHandle parent) {
    if (parent == platform::kNoWindow) return {0, 0, platform::kScreenWidth, platform::kScreenHeight};
    platform::Rect r = platform::WindowRect(parent);
    return {0, 0, r.width, r.height};
}

// The panel takes the bottom strip and the view what is left above it. In a window shorter than
// the panel the view gets height 0 and the panel the full height.
void LayoutChildren(SimWindow& sw) {
    platform::Rect r = platform::WindowRect(sw.window);
    int viewHeight = std::max(0, r.height - kPanelHeight);
    for (int i = 0; i < sw.viewWindowCount && i < kMaxViewWindows; ++i)
        if (sw.viewWindows[i] != platform::kNoWindow)
            platform::MoveWindow(sw.viewWindows[i], {0, 0, r.width, viewHeight});
    if (sw.panelWindow != platform::kNoWindow)
        platform::MoveWindow(sw.panelWindow, {0, viewHeight, r.width, std::min(r.height, kPanelHeight)});
}

void OnCreate(platform::WindowHandle window) {
    // At this point the window data is still the opener's CreateInfo, a local of the opening
    // function. What is needed is copied out before SetWindowData replaces the pointer with the
    // SimWindow.
    auto* info = static_cast<CreateInfo*>(platform::WindowData(window));
    std::string title = info ? info->title : std::string();

    ++gOpenWindows;
    auto* sw = new SimWindow;
    sw->window = window;
    if (info) sw->host = info->host;
    platform::SetWindowData(window, sw);
    // The panel is made while sw->universe is still null, the view window after InitUniverse, so a
    // host's createPanel cannot reach into the universe.
    sw->panelWindow = sw->host.createPanel(*sw);
    sw->host.applyPlayerOptions();
    sw->tick = LiveTick;
    sw->busy = 0;
    sw->filmReader = nullptr;
    sw->paused = 0;
    sw->viewWindowCount = 1;
    sw->timerPeriod = kDefaultTimerPeriod;

    sw->universe = std::make_unique<Universe>();
    Universe& u = *sw->universe;
    u.window = window;
    InitUniverse(&u);
    u.motionScale = foundation::ReadSettingInt("SKILL", "SPEED", 256);

    sw->viewWindows[0] = sw->host.createViewWindow(*sw);
    sw->createdTime = Wrap32(int64_t{u.timeScale} * platform::TickCount()) >> 4;
    u.playingFilm = 0;
    platform::SetFocus(window);

    // A title "#a.film" opens "a.film". If that fails, the window keeps LiveTick and no timer is
    // started here.
    if (!title.empty() && title[0] == '#') {
        if (OpenFilm(*sw, std::string_view(title).substr(1))) {
            u.playingFilm = 1;
            sw->tick = FilmTick;
            sw->filmScenery = std::make_unique<Scenery>();
            u.scenery = sw->filmScenery.get();
            LayoutChildren(*sw);
            StartSimTimer(sw, kDefaultTimerPeriod);
        }
    }
}

void OnDestroy(platform::WindowHandle window) {
    auto* sw = SimWindowOf(window);
    if (!sw) return;
    platform::ConfineCursor({});
    // The view and panel windows are children: the platform has destroyed them already.
    sw->viewWindows[0] = platform::kNoWindow;
    sw->panelWindow = platform::kNoWindow;
    // This has to come before the universe and the window handle are cleared: StopSimTimer needs
    // the handle to kill the timer and the universe to turn the sound off.
    StopSimTimer(sw);
    if (sw->universe) DestroyUniverse(sw->universe.get());
    sw->universe.reset();
    sw->window = platform::kNoWindow;
    // With the data pointer cleared, SimWindowOf gives null for this handle, so a later message
    // cannot reach the SimWindow deleted below.
    platform::SetWindowData(window, nullptr);
    if (sw->filmReader) CloseFilm(*sw);
    sw->filmReader = nullptr;
    --gOpenWindows;
    delete sw;
}

SimObject* PlayerSlotZeroShip(Universe& u) {
    Scenery* s = u.scenery;
    if (!s || s->playerSlotCount < 1) return nullptr;
    int g = s->playerSlotGroup[0], i = s->playerSlotShip[0];
    // The indices come from the scenery, so they are held against both its own group count and the
    // array bounds before use. The result may still be null if that place holds no ship.
    if (g < 0 || g >= std::min(s->groupCount, kMaxGroups) || i < 0 || i >= kMaxShipsPerGroup) return nullptr;
    return s->groups[g].ships[i];
}

// Film-driven for the length of a film write or read: off once its destruction is handled.
int32_t MarkFilmDriven(SimObject* ship) {
    // The old controller goes back to the caller: RecordFilm restores it once the frame is
    // written, while FilmTick lets the mark stand.
    int32_t saved = ship->controller;
    ship->controller = ship->command == kCommandDestructionHandled ? kControlOff : kControlFilm;
    return saved;
}

// A person's switch of flight model is none of a block's inputs: it travels in the command
// bits of the tick it is made in (when no other command does), as one of three codes above the
// game's own commands, and the replay sets the model from it.
constexpr int32_t kFilmFlightModelCommand = 60;
// The codes are 60, 61 and 62. An input block has six bits for the command, up to 63, so a fifth
// model would no longer fit.
constexpr int32_t kFlightModels = 3;

// Encoder and decoder both ask here which objects own a five-byte block, so a change to this test
// changes the layout of the film's control bytes.
bool HasInputBlock(const SimObject& o) {
    int32_t c = ObjectClass(o);
    return c == kClassFighter || c == kClassMissile || (c == kClassOther && o.params[other::kKind] == 1);
}

bool IsObserver(const SimObject& o) { return ObjectClass(o) == kClassOther && o.params[other::kKind] == 1; }

// While paused only a person's controls act (switching targets, flying the observer): a
// computer pilot or a missile that went on choosing and drawing from the generator would
// leave the world in a state that the film, which holds no tick for the pause, never reaches.
void RunPersonControllers(Universe& u) {
    for (SimObject& o : u.objects) {
        // Ships whose command lies from kCommandDestroyed to kCommandLeave are left alone, so that
        // a key pressed during the pause cannot replace that command.
        if (o.state != kSlotLive || (o.command >= kCommandDestroyed && o.command <= kCommandLeave)) continue;
        // kControlPlayer names no device by itself; u.inputMode says whether keyboard or stylus
        // flies it.
        int32_t controller = o.controller == kControlPlayer ? u.inputMode : o.controller;
        if (controller != kControlKeyboard && controller != kControlStylus) continue;
        switch (ObjectClass(o)) {
            case kClassFighter: FighterController(u, o); break;
            case kClassOther:
                o.command = 0;
                if (controller == kControlKeyboard)
                    KeyboardController(u, o);
                else
                    StylusController(u, o);
                break;
            default: continue;
        }
        ClampInputs(&o);
    }
}

// The first player slot flown by a computer pilot when the film was made (its scenery says
// so): the replay runs that pilot again, so that its choices of target and its draws from the
// generator happen as they did, and the film's inputs still have the last word.
bool SlotZeroPiloted(const Universe& u) {
    const Scenery* s = u.scenery;
    return s && s->playerSlotCount > 0 && s->playerSlotValue[0] == kControlPilot;
}

// InputsOf fills this by position, so the order of the fields must match its list.
struct SavedInputs {
    int32_t roll = 0, pitch = 0, yaw = 0, throttle = 0, fireLaser = 0, selectAhead = 0, command = 0;
};

SavedInputs InputsOf(const SimObject& o) {
    return {o.rollInput, o.pitchInput, o.yawInput, o.throttle, o.fireLaser, o.selectAhead, o.command};
}

void RestoreInputs(SimObject& o, const SavedInputs& i) {
    o.rollInput = i.roll, o.pitchInput = i.pitch, o.yawInput = i.yaw, o.throttle = i.throttle;
    o.fireLaser = i.fireLaser, o.selectAhead = i.selectAhead, o.command = i.command;
}

// Sets the start, quarter, middle and three-quarter points of the last move. From x = 100 to x =
// 108 they are 100, 102, 104 and 106. The difference is taken in 64 bits because two int32
// positions can lie further apart than an int32 holds.
void UpdateSweepPoints(SimObject& o, Vec3 before) {
    o.prevPos = before;
    auto along = [&](int32_t from, int32_t to, int num, int shift) {
        int64_t d = int64_t{to} - from;
        return Wrap32(from + ((d * num) >> shift));
    };
    o.midPos = {along(before.x, o.pos.x, 1, 1), along(before.y, o.pos.y, 1, 1), along(before.z, o.pos.z, 1, 1)};
    o.quarterPos = {along(before.x, o.pos.x, 1, 2), along(before.y, o.pos.y, 1, 2), along(before.z, o.pos.z, 1, 2)};
    o.threeQuarterPos = {along(before.x, o.pos.x, 3, 2), along(before.y, o.pos.y, 3, 2),
                         along(before.z, o.pos.z, 3, 2)};
}

void RecordFilm(Universe& u, int32_t dt) {
    // Target changes and orders are written ahead of the frame record because FilmTick reads on
    // through other records until it meets a frame, and then steps the world.
    if (Scenery* scenery = u.scenery) {
        for (int p = 0; p < std::min(scenery->playerSlotCount, kMaxPlayerSlots); ++p) {
            int g = scenery->playerSlotGroup[p], i = scenery->playerSlotShip[p];
            if (g < 0 || g >= std::min(scenery->groupCount, kMaxGroups) || i < 0 || i >= kMaxShipsPerGroup)
                continue;
            SimObject* ship = scenery->groups[g].ships[i];
            // Clearing the flag keeps a change from being written twice when the driven ship below
            // is also in a player slot.
            if (ship && ship->targetChanged) {
                RecordTargetChange(u, *ship);
                ship->targetChanged = 0;
            }
        }
        // A ship the player took over is no player slot's, but its target changes are filmed.
        SimObject* driven = FilmDrivenShip(u);
        if (driven && driven->targetChanged) {
            RecordTargetChange(u, *driven);
            driven->targetChanged = 0;
        }
        for (int g = 0; g < std::min(scenery->groupCount, kMaxGroups); ++g)
            for (SimObject* ship : scenery->groups[g].ships) {
                if (!ship) continue;
                // WorldStep calls this before DispatchRadio, so the queue is filmed as it stood
                // before the dispatch. At most four entries are read, whatever radioCount says.
                for (int k = 0; k < std::min(ship->radioCount, 4); ++k)
                    RecordOrder(u, *ship, ship->radioQueue[k]);
            }
    }
    // EncodeFilmControls takes just the objects under kControlFilm, so the driven ship wears that
    // mark while its inputs are written and gets its own controller back at the end.
    SimObject* first = FilmDrivenShip(u);
    int32_t saved = first ? MarkFilmDriven(first) : 0;
    std::vector<uint8_t> controls;
    EncodeFilmControls(u, &controls);
    // This must follow the encoding, which compares against the old values to notice a switch. A
    // ship with another command keeps its old entry: a switch to model 2 made in such a tick is
    // sent as 62 in the next tick whose command is 0.
    for (int i = 0; i < static_cast<int>(u.objects.size()) && i < kMaxObjects; ++i) {
        const SimObject& o = u.objects[i];
        if (o.state == kSlotLive && o.controller == kControlFilm && HasInputBlock(o) && o.command == 0)
            u.filmLog.filmedFlightModels[i] = o.flightModel;
    }
    RecordFrame(u, dt, controls);
    if (first) first->controller = saved;
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01, the order in which DecodeFilmControls
// puts it together again.
void PutInt32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The film's pace counts from now: after a pause, a step, a jump or a change of speed.
void RebasePace(Universe& u, SimWindow& sw) {
    sw.watch.paceSet = 1;
    sw.watch.paceTick = platform::TickCount();
    sw.watch.paceTime = u.missionTime;
}

// Playback sleeps while the film runs ahead of real time (times the watch's speed); as fast
// as possible, and while jumping, it never does.
void Pace(Universe& u, SimWindow& sw) {
    const FilmWatch& w = sw.watch;
    // Speed 0 means unpaced and must return here, before it would become a divisor.
    if (w.speed == 0 || w.skipTo >= 0) return;
    // At speed 2 with the base at clock 1000 and film time 5000, film time 5400 is due at 1000 +
    // 400 / 2 = 1200; at clock 1150 the sleep is 50 ms. Until a base is set, the film is timed
    // from startTick at normal speed.
    int32_t ahead = w.paceSet ? Wrap32(int64_t{w.paceTick} + (int64_t{u.missionTime} - w.paceTime) / w.speed -
                                       platform::TickCount())
                              : Wrap32(int64_t{u.startTick} + u.missionTime - platform::TickCount());
    if (ahead > 0) platform::Sleep(static_cast<uint32_t>(ahead));
}

}  // namespace

// --- Window ------------------------------------------------------------------------------

void RegisterSimWindowClass() {}

// Gives null for a dead handle, another window class or a window whose SimWindow is gone. It is
// for use once OnCreate has run, since the window data is a CreateInfo before that.
SimWindow* SimWindowOf(platform::WindowHandle window) {
    if (!platform::IsWindow(window) || platform::WindowClass(window) != "MASTER") return nullptr;
    auto* sw = static_cast<SimWindow*>(platform::WindowData(window));
    return sw && sw->window == window ? sw : nullptr;
}

int OpenSimWindowCount() { return gOpenWindows; }

intptr_t SimWindowProc(platform::WindowHandle window, uint32_t message, intptr_t wParam,
                       intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case platform::kMsgCreate: OnCreate(window); return 0;
        case platform::kMsgDestroy: OnDestroy(window); return 0;
        case platform::kMsgClose: platform::DestroyWindow(window); return 0;
        case platform::kMsgSize:
            if (SimWindow* sw = SimWindowOf(window)) LayoutChildren(*sw);
            return 0;
        case platform::kMsgTimer:
            // SimWindowOf may give null here; SimTimerCallback and ActivateSimWindow check for
            // that themselves.
            if (wParam == kSimTimerId) SimTimerCallback(SimWindowOf(window));
            return 0;
        // The mission's end is noted and then takes the same way as an abandon: on to the parent,
        // with this window's handle as the message's wParam, so the parent can tell which window
        // it was.
        case kMsgMissionOver:
            if (SimWindow* sw = SimWindowOf(window)) sw->missionOver = 1;
            [[fallthrough]];
        case kMsgAbandon:
            platform::SendMessage(platform::WindowParent(window), message, window);
            return 0;
        case kMsgTogglePause:
            if (SimWindow* sw = SimWindowOf(window)) TogglePause(sw);
            return 0;
        case kMsgStopTimer:
            if (SimWindow* sw = SimWindowOf(window)) StopSimTimer(sw);
            return 0;
        case kMsgStartTimer:
            if (SimWindow* sw = SimWindowOf(window)) StartSimTimer(sw, kDefaultTimerPeriod);
            return 0;
        case platform::kMsgActivate:
            ActivateSimWindow(SimWindowOf(window), wParam != 0);
            return 0;
        case kMsgKeyReference:
            if (SimWindow* sw = SimWindowOf(window)) sw->host.showKeyReference(*sw);
            return 0;
        default: return 0;
    }
}

platform::WindowHandle OpenMissionWindow(platform::WindowHandle parent, Scenery* scenery,
                                         const SimHost& host) {
    CreateInfo info{foundation::LanguageText(1105), host};
    platform::WindowHandle window =
        platform::CreateWindow("MASTER", parent, ClientRect(parent), SimWindowProc, &info);
    SimWindow* sw = SimWindowOf(window);
    // Creation can fail with or without a window left over; one that has no SimWindow is destroyed
    // before the error is shown.
    if (!sw) {
        if (window != platform::kNoWindow) platform::DestroyWindow(window);
        foundation::ShowError(foundation::LanguageText(1100));
        return platform::kNoWindow;
    }
    sw->isMission = 1;
    sw->tick = LiveTick;
    StartUniverse(sw->universe.get(), scenery);
    return window;
}

// A film that cannot be opened still yields a valid window handle; the caller learns of it through
// the posted kMsgMissionOver, as with a film that has played to its end.
platform::WindowHandle OpenFilmWindow(platform::WindowHandle parent, std::string_view path,
                                      const SimHost& host) {
    CreateInfo info{foundation::LanguageText(1110), host};
    platform::WindowHandle window =
        platform::CreateWindow("MASTER", parent, ClientRect(parent), SimWindowProc, &info);
    SimWindow* sw = SimWindowOf(window);
    if (!sw) {
        if (window != platform::kNoWindow) platform::DestroyWindow(window);
        foundation::FatalError(foundation::kStringInternalError, "Master", __LINE__);
        return platform::kNoWindow;
    }
    sw->isMission = 0;
    sw->tick = FilmTick;
    sw->filmScenery = std::make_unique<Scenery>();
    Universe& u = *sw->universe;
    u.scenery = sw->filmScenery.get();
    u.playingFilm = 1;
    // The film's scenery record starts the universe when the first tick reads it; a film
    // that cannot be opened ends at once.
    if (!OpenFilm(*sw, path)) EndMission(&u);
    return window;
}

// A period of 0 asks for the default, so timerPeriod is not left at 0 here. That matters because 0
// is what StopSimTimer stores and what ActivateSimWindow reads as "not running".
void StartSimTimer(SimWindow* sw, int32_t period) {
    if (!sw || !sw->universe) return;
    sw->universe->lastTickCount = 0;
    sw->timerPeriod = period == 0 ? kDefaultTimerPeriod : period;
    platform::SetTimer(sw->window, kSimTimerId, static_cast<uint32_t>(sw->timerPeriod));
    SoundOn(*sw->universe);
}

void StopSimTimer(SimWindow* sw) {
    if (!sw) return;
    if (sw->window != platform::kNoWindow) platform::KillTimer(sw->window, kSimTimerId);
    sw->timerPeriod = 0;
    if (sw->universe) SoundOff(*sw->universe);
}

void ActivateSimWindow(SimWindow* sw, bool active) {
    if (!sw) return;
    // Just a running timer is suspended. A window whose timer was already stopped by message
    // therefore stays stopped when it is activated again.
    if (!active && sw->timerPeriod != 0) {
        StopSimTimer(sw);
        sw->suspended = 1;
    } else if (active && sw->suspended) {
        sw->suspended = 0;
        StartSimTimer(sw, kReactivatedTimerPeriod);
    }
}

void SimTimerCallback(SimWindow* sw) {
    // The busy flag keeps a timer call that arrives inside a tick from stepping the same world a
    // second time; that call is dropped, not queued.
    if (!sw || sw->busy || sw->window == platform::kNoWindow || !sw->universe) return;
    sw->busy = 1;
    Universe& u = *sw->universe;
    // A result of 0 means nothing new to draw, as when a film is paused or over. LiveTick gives 1
    // even while paused, so a paused mission is still repainted.
    int32_t played = sw->tick(u, *sw);
    // A jump ahead: the frames before it do their frame work undrawn, as a replay's do.
    while (played && sw->watch.skipTo >= 0 && u.missionTime < sw->watch.skipTo) {
        FrameUpkeep(u);
        played = sw->tick(u, *sw);
    }
    // -1 stands for no jump. The pace needs a new base, or Pace would find the film ahead by the
    // jumped time and sleep it off.
    if (sw->watch.skipTo >= 0) {
        sw->watch.skipTo = -1;
        RebasePace(u, *sw);
    }
    if (played) {
        sw->host.repaintViews(*sw);
        if (u.engineVoice) {
            const View& v0 = u.views[0];
            const SimObject* followed = v0.followed;
            // The engine is heard from the first view in camera modes 5 and 6, and its type is
            // checked before it indexes the table; otherwise the voice is switched off.
            if ((v0.cameraMode == 5 || v0.cameraMode == 6) && followed && followed->typeId >= 0 &&
                followed->typeId < kObjectTypeCount)
                EngineVoice(u, ObjectTypeTable[followed->typeId].engineSound, true);
            else
                EngineVoice(u, 0, false);
        }
        // A frame of 55 ms passes 5500 to the mixer; the cap of 65000 takes hold above 650 ms. The
        // product is formed in 64 bits so that it cannot overflow before the cap.
        AdvanceMixer(u, static_cast<int32_t>(std::min<int64_t>(int64_t{100} * u.frameTime, 65000)));
    }
    sw->busy = 0;
    sw->lastCallbackTime = platform::TickCount();
}

platform::WindowHandle NoHostWindow(SimWindow&) { return platform::kNoWindow; }

// Without view windows a painted frame still does its simulation work.
void UpkeepOnly(SimWindow& window) {
    if (window.universe) FrameUpkeep(*window.universe);
}

void NoKeyReference(SimWindow&) {}

void NoPlayerOptions() {}

// Goes through DrawnFrame without a draw function, so a frame that is not painted changes the
// universe by the same two steps as a painted one.
void FrameUpkeep(Universe& u) { DrawnFrame(u, nullptr, nullptr); }

// draw may be null. It runs after the frame has been advanced and before the centre message ages,
// so a message is painted with the age it had at the start of the frame.
void DrawnFrame(Universe& u, void (*draw)(Universe& u, void* context), void* context) {
    AdvanceFrame(u, u.activeView);
    if (draw) draw(u, context);
    AgeCentreMessage(u, u.frameTime);
}

// The message is posted, not sent, because FilmTick calls this in the middle of a tick: the window
// deals with it later, when the tick no longer uses the universe.
void EndMission(Universe* u) { platform::PostMessage(u->window, kMsgMissionOver); }

void RequestPause(Universe* u) { platform::PostMessage(u->window, kMsgTogglePause); }

void TogglePause(SimWindow* sw) {
    if (!sw->universe) return;
    Universe& u = *sw->universe;
    // A film does not pause this way; WatchKeys and FilmTick handle its pause, which has no notice
    // and records no pose.
    if (u.playingFilm) return;
    sw->pauseToggled = 1;
    sw->paused = !sw->paused;
    if (sw->paused)
        SoundOff(u);
    else
        SoundOn(u);
    if (sw->paused && !u.bigMessageShown) {
        u.bigMessage = foundation::LanguageText(755);
        u.bigMessageShown = 1;
        return;
    }
    // Resuming, or pausing over a message already shown: the notice goes, and the film is
    // re-synchronised with the player's state.
    u.bigMessageShown = 0;
    // While paused an observer can still move, yet no frames are filmed, so the player's pose is
    // written here to bridge the gap.
    if (u.player) RecordPose(u, *u.player);
}

// --- Ticks -------------------------------------------------------------------------------

uint32_t FrameClockBegin(Universe* u, uint32_t t) {
    // Two ticks at the same clock reading would give a sample of 0, so the second is taken as 27
    // ms later. The caller must pass the returned time, not its own reading, to FrameClockEnd.
    if (t == u->lastTickCount) t = u->lastTickCount + 27;
    // timeScale counts in sixteenths: 16 keeps the clock's speed, 32 doubles it.
    u->scaledTime = Wrap32((int64_t{t} * u->timeScale) >> 4);
    int32_t sample = Wrap32(int64_t{u->scaledTime} - u->prevScaledTime);
    // A suspension (or a clock that went back) must not make the world jump.
    if (sample > 1000 || sample < 0) sample = 55;
    u->frameSamples[u->sampleIndex] = sample;
    u->sampleIndex = (u->sampleIndex + 1) % 8;
    // The frame time is the mean of the last eight samples, which smooths out a single late tick:
    // seven of 50 and one of 90 sum to 440 and give 55.
    int64_t sum = 0;
    for (int32_t s : u->frameSamples) sum += s;
    u->frameTime = static_cast<int32_t>(sum / 8);
    return t;
}

void FrameClockEnd(Universe* u, uint32_t t) {
    u->lastTickCount = t;
    u->prevScaledTime = u->scaledTime;
}

void SwapKeySnapshots(Universe* u) {
    // The index flips between 0 and 1, so the other buffer keeps the keys of the previous tick. A
    // second call in one tick would overwrite them.
    u->currentSnapshot ^= 1;
    const uint8_t* keys = platform::KeyStates();
    std::copy(keys, keys + 256, u->keySnapshots[u->currentSnapshot]);
}

int32_t LiveTick(Universe& u, SimWindow& sw) {
    uint32_t start = platform::TickCount();
    uint32_t t = FrameClockBegin(&u, start);                 // 1
    SwapKeySnapshots(&u);                                    // 2
    ViewKeys(u, 1);                                          // 3
    u.playingFilm = 0;                                       // 4
    ++u.frameNumber;
    uint32_t controlStart = platform::TickCount();
    if (sw.paused)                                           // 5
        RunPersonControllers(u);
    else
        RunControllers(u);
    u.controlTime += static_cast<int32_t>(platform::TickCount() - controlStart);
    // Taken before the world moves, so this cost covers the clock, the keys and the controllers,
    // not the simulation step.
    sw.lastTickCost = static_cast<int32_t>(platform::TickCount() - start);  // 6
    // In a pause WorldStep is left out, so neither mission time nor the film goes on; a live
    // player who is an observer may still fly around.
    if (!sw.paused)                                          // 7
        WorldStep(u, u.frameTime);
    else if (u.player && u.player->state == kSlotLive && IsObserver(*u.player))
        ObserverStep(&u, u.player);
    FrameClockEnd(&u, t);                                    // 8
    UpdateCameras(u);                                        // 9
    ClearHardwareButtons(u);                                 // 10
    return 1;
}

void SetFilmSpeed(Universe& u, SimWindow& sw, int32_t speed) {
    sw.watch.speed = speed == 2 || speed == 4 || speed == 0 ? speed : 1;
    // The base must be renewed with the speed. Going from 1 to 2 after 8000 ms on the old base
    // would put the film 4000 ms behind its new schedule, and it would race until it caught up.
    RebasePace(u, sw);
}

void WatchKeys(Universe& u, SimWindow& sw) {
    FilmWatch& w = sw.watch;
    if (!w.byKeys) return;
    // Resuming takes effect at once, but a pause is just asked for here: FilmTick plays its frame
    // first and pauses after it.
    if (KeyPressed(u, kWatchPauseKey)) {
        if (sw.paused) {
            sw.paused = 0;
            SoundOn(u);
            RebasePace(u, sw);
        } else {
            w.pauseAsked = 1;
        }
    }
    // On a running film the step key pauses; in a pause it asks for one more frame.
    if (KeyPressed(u, kWatchStepKey)) {
        if (sw.paused)
            w.stepAsked = 1;
        else
            w.pauseAsked = 1;
    }
    // Each press moves on through 1, 2, 4, 0 (unpaced) and back to 1.
    if (KeyPressed(u, kWatchFasterKey)) SetFilmSpeed(u, sw, w.speed == 1 ? 2 : w.speed == 2 ? 4 : w.speed == 4 ? 0 : 1);
    if (KeyPressed(u, kWatchJumpKey)) w.skipTo = Wrap32(int64_t{u.missionTime} + kWatchJumpMs);
}

int32_t FilmTick(Universe& u, SimWindow& sw) {
    u.playingFilm = 1;
    SwapKeySnapshots(&u);
    ViewKeys(u, 1);
    WatchKeys(u, sw);
    int32_t played = 0;
    bool ended = false;
    // A step, or a jump asked for while paused, plays on without leaving the pause.
    const bool stepping = sw.paused && (sw.watch.stepAsked || sw.watch.skipTo >= 0);
    sw.watch.stepAsked = 0;
    if (!sw.paused || stepping) {
        // Goes on until a frame with time in it has been played or the film ends. Reaching the
        // record limit counts as the end.
        for (int records = 0;; ++records) {
            SimObject* first = FilmDrivenShip(u);
            if (first) MarkFilmDriven(first);
            bool piloted = first && first == PlayerSlotZeroShip(u) && SlotZeroPiloted(u);
            // Kept before the film's controls are decoded over them, for the pilot's run below.
            SavedInputs before = first ? InputsOf(*first) : SavedInputs{};
            FilmFrame frame;
            FilmRead read = records < kMaxRecordsPerFilmTick ? PlayNextRecords(u, sw, &frame) : FilmRead::End;
            if (read == FilmRead::Other) continue;
            // A frame whose control bytes do not fit the live objects ends the film just as its
            // last record does.
            if (read == FilmRead::Frame && DecodeFilmControls(u, frame.controls)) {
                u.frameTime = frame.frameTime;
                if (piloted) {
                    // The pilot sees the inputs it left last tick, as when it flew.
                    bool filmDriven = first->controller == kControlFilm;
                    RestoreInputs(*first, before);
                    first->controller = kControlPilot;
                    RunControllers(u);
                    // The pilot has now overwritten the film's inputs, so the same bytes are
                    // decoded again. The ship must be marked film-driven for that, because the
                    // decoder passes over other controllers and its bytes would fall to the next
                    // object.
                    if (filmDriven) {
                        first->controller = kControlFilm;
                        DecodeFilmControls(u, frame.controls);
                    }
                    // The ship goes through WorldStep as a pilot's; the next pass of this loop
                    // marks it again before reading.
                    first->controller = kControlPilot;
                } else {
                    RunControllers(u);
                }
                WorldStep(u, frame.frameTime);
                if (!stepping) Pace(u, sw);
                played = frame.frameTime;
                if (played != 0) break;
                continue;  // a frame of no time: the next record is read in the same tick
            }
            EndMission(&u);
            ended = true;
            break;
        }
    }
    // The clock ran on during the pause, so the pace starts afresh from the frame just stepped to.
    if (stepping) RebasePace(u, sw);
    if (sw.watch.pauseAsked) {
        // The mixer stops with the film, as it does with a paused mission.
        sw.watch.pauseAsked = 0;
        sw.paused = 1;
        SoundOff(u);
    }
    UpdateCameras(u);
    ClearHardwareButtons(u);
    return ended ? 0 : played;
}

void WorldStep(Universe& u, int32_t dt) {
    AdvanceAmbientEffect(u, dt);                             // 1
    u.frameTime = dt;                                        // 2
    u.missionTime = Wrap32(int64_t{u.missionTime} + dt);
    // The controls are filmed before collisions and motion act on the objects, at the same point
    // where playback has just decoded them. Moving this call would film inputs against a different
    // world state.
    RecordFilm(u, dt);                                       // 3
    uint32_t collisionStart = platform::TickCount();
    CollisionPass(&u);                                       // 4
    u.collisionTime += static_cast<int32_t>(platform::TickCount() - collisionStart);
    DispatchRadio(u);                                        // 5

    // Positions before this step's motion: the start of each object's sweep.
    Vec3 before[kMaxObjects];
    // A slot that is free now may be filled during the step. Its saved position would then be a
    // leftover, so such an object starts its sweep from where it stands when the loop below
    // reaches it.
    bool wasPresent[kMaxObjects];
    for (int i = 0; i < kMaxObjects; ++i) {
        before[i] = u.objects[i].pos;
        wasPresent[i] = u.objects[i].state != kSlotFree;
    }

    uint32_t stepStart = platform::TickCount();
    if (Scenery* scenery = u.scenery) {                      // 6
        for (int g = 0; g < std::min(scenery->groupCount, kMaxGroups); ++g)
            for (SimObject* ship : scenery->groups[g].ships) {
                if (!ship || ship->state != kSlotLive) continue;
                // A jumping ship does its jump and nothing else in this pass: no steering, shields
                // or route.
                if (ship->jumpState != 0) {
                    AdvanceJump(&u, ship);
                    continue;
                }
                switch (ObjectClass(*ship)) {
                    case kClassFighter:
                        FighterStep(&u, ship);
                        RegenerateShields(&u, ship);
                        break;
                    case kClassCapital:
                        CapitalStep(&u, ship);
                        // The state is read again because CapitalStep may have ended the ship.
                        if (ship->state == kSlotLive) CheckRoutePoint(u, *ship);
                        break;
                    case kClassPlanet: PlanetStep(&u, ship); break;
                    default: break;
                }
            }
    }

    // Ships have been moved through their groups above; this pass moves missiles, other objects
    // and bolts, and does the upkeep and destruction of whatever is live.
    for (int i = 0; i < kMaxObjects; ++i) {                  // 7
        SimObject& o = u.objects[i];
        Vec3 start = wasPresent[i] ? before[i] : o.pos;
        if (o.state == kSlotLive) {
            ReorthonormaliseStep(&u, &o);
            DebrisEffect(&u, &o);
            int32_t objectClass = ObjectClass(o);
            if (objectClass == kClassMissile)
                MissileMotion(&u, &o);
            else if (objectClass == kClassOther)
                OtherObjectStep(&u, &o);
            // A removed object skips the sweep points, as its slot no longer holds it.
            if (o.state == kSlotLive && AdvanceDestruction(&u, &o)) {
                RemoveObject(&u, &o);
                continue;
            }
        } else if (o.state == kSlotBolt) {
            BoltStep(&u, &o);
        }
        if (o.state == kSlotLive || o.state == kSlotBolt) UpdateSweepPoints(o, start);
    }
    u.stepTime += static_cast<int32_t>(platform::TickCount() - stepStart);

    for (int v = 0; v < u.viewCount && v < kMaxViews; ++v)  // 8
        if (u.objectCount <= kMaxObjects)
            DrawListSort(&u.views[v], std::min(u.objectCount, u.views[v].drawCount));

    uint32_t eventStart = platform::TickCount();
    // Events are polled last, so they see the positions after this step's motion.
    PollEvents(u);                                           // 9
    u.collisionTime += static_cast<int32_t>(platform::TickCount() - eventStart);
}

// --- Film control record -----------------------------------------------------------------

void EncodeFilmControls(const Universe& u, std::vector<uint8_t>* out) {
    // The record holds no count and no object numbers. Bytes are matched to objects by slot order
    // alone, so the reader needs the same live, film-driven objects of the same classes as the
    // writer had.
    out->clear();
    for (size_t slot = 0; slot < u.objects.size(); ++slot) {
        const SimObject& o = u.objects[slot];
        if (o.state != kSlotLive || o.controller != kControlFilm) continue;
        int32_t objectClass = ObjectClass(o);
        if (HasInputBlock(o)) {
            int32_t command = o.command;
            // A flight model that differs from the one last filmed is sent in place of an empty
            // command; a real command goes first and the switch waits.
            if (command == 0 && slot < static_cast<size_t>(kMaxObjects) && o.flightModel >= 0 &&
                o.flightModel < kFlightModels && o.flightModel != u.filmLog.filmedFlightModels[slot])
                command = kFilmFlightModelCommand + o.flightModel;
            // Inputs keep their low byte and are read back as signed: -3 is stored as 253 and
            // returns as -3. Throttle is unsigned, hence its clamp to 0 to 255.
            out->push_back(static_cast<uint8_t>(o.rollInput));
            out->push_back(static_cast<uint8_t>(o.pitchInput));
            out->push_back(static_cast<uint8_t>(o.yawInput));
            out->push_back(static_cast<uint8_t>(std::clamp(o.throttle, 0, 255)));
            // Command 5 with selectAhead and fireLaser set gives 5 * 4 + 2 + 1 = 23, which decodes
            // to 23 >> 2 = 5 and two set bits.
            out->push_back(static_cast<uint8_t>(command * 4 + (o.selectAhead ? 2 : 0) +
                                                (o.fireLaser ? 1 : 0)));
        } else if (objectClass == kClassCapital) {
            // A capital ship's record varies in length: 13 bytes for command 1, 5 for command 5,
            // otherwise the command byte alone.
            out->push_back(static_cast<uint8_t>(o.command));
            if (o.command == 1) {
                PutInt32(out, static_cast<uint32_t>(o.rollInput));
                PutInt32(out, static_cast<uint32_t>(o.pitchInput));
                PutInt32(out, static_cast<uint32_t>(o.yawInput));
            } else if (o.command == 5) {
                PutInt32(out, FilmRef32(u, o.target));
            }
        }
    }
}

// False when bytes run short or are left over. Objects read before the failure keep their new
// inputs; nothing is rolled back, and FilmTick ends the film.
bool DecodeFilmControls(Universe& u, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    auto take = [&](size_t n) { return at + n <= bytes.size(); };
    auto int32At = [&]() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
        at += 4;
        return v;
    };
    for (SimObject& o : u.objects) {
        if (o.state != kSlotLive || o.controller != kControlFilm) continue;
        int32_t objectClass = ObjectClass(o);
        if (HasInputBlock(o)) {
            if (!take(5)) return false;
            o.rollInput = static_cast<int8_t>(bytes[at]);
            o.pitchInput = static_cast<int8_t>(bytes[at + 1]);
            o.yawInput = static_cast<int8_t>(bytes[at + 2]);
            o.throttle = bytes[at + 3];
            uint8_t flags = bytes[at + 4];
            o.command = flags >> 2;
            // Code 62 sets flight model 2 and leaves no command, so the rest of the tick does not
            // see the code.
            if (o.command >= kFilmFlightModelCommand && o.command < kFilmFlightModelCommand + kFlightModels) {
                o.flightModel = o.command - kFilmFlightModelCommand;
                o.command = 0;
            }
            o.selectAhead = (flags >> 1) & 1;
            o.fireLaser = flags & 1;
            at += 5;
        } else if (objectClass == kClassCapital) {
            if (!take(1)) return false;
            // Just command 1 carries inputs for a capital ship, so the old ones are cleared first
            // and cannot last into another command.
            o.rollInput = o.pitchInput = o.yawInput = o.throttle = 0;
            o.fireLaser = o.selectAhead = 0;
            o.command = bytes[at++];
            if (o.command == 1) {
                if (!take(12)) return false;
                o.rollInput = static_cast<int32_t>(int32At());
                o.pitchInput = static_cast<int32_t>(int32At());
                o.yawInput = static_cast<int32_t>(int32At());
            } else if (o.command == 5) {
                if (!take(4)) return false;
                o.target = ResolveFilmRef32(u, int32At());
            }
        }
    }
    // Leftover bytes mean that the objects here are not those the record was written for, even
    // though each read succeeded.
    return at == bytes.size();
}

}  // namespace sim
