/*
 * Runs the game in an SDL window: native events become game keys, characters and pointer events,
 * and the game's pixels are shown through a texture. Start fills the one shared gState and
 * installs the kSdl function table as the backend; Stop takes both down again. Events enter
 * through Handle, and each loop turn then delivers messages, fires timers and draws if the picture
 * is stale. Keyboard, mouse buttons and pads meet in GameKeyHeld, so the game hears of a key only
 * when the combined state changes. AudioCallback runs on SDL's audio thread, which is why the play
 * counter is atomic.
 */
#include "platform/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/log.h"
#include "platform/screenshot.h"
#include "platform/windows.h"

namespace platform::sdl {
namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool dirty = true;
    // Audio: the callback copies from the ring and counts; that count is the play position.
    SDL_AudioDeviceID audio = 0;
    // Borrowed from the caller of OpenAudio and not freed here, so it has to stay alive until the
    // device is closed.
    const uint8_t* ring = nullptr;
    uint32_t ringSize = 0;
    std::atomic<uint32_t> played{0};
    // Relative pointer (stylus steering): the cursor moves by the mouse's motion.
    bool relative = false;
    // Fractions are kept so slow movement adds up: at window scale 3 one window pixel is a third
    // of a screen pixel, which an integer would drop each time.
    float cursorX = 0, cursorY = 0;
    bool stylusDown = false;
    bool fullScreen = false;
    KeyBindings bindings;
    PadMapping padMapping;
    std::string screenshotFolder;
    // A game key is down while any desktop key routed to it is down, or a pad holds it.
    std::array<int, 256> keyboardHeld{};
    std::array<bool, 256> padHeld{};
    // A tap shorter than a simulation tick would fall between two key snapshots: its release
    // waits until kShortestPress after the press.
    std::array<uint32_t, 256> pressedAt{};
    std::array<int, 256> releasesDue{};
    std::array<uint32_t, 256> releaseAt{};
    // Keyed by SDL's instance id, which the button, axis and removal events carry. A pad's entries
    // here and in padStates are added and erased together.
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_JoystickID, PadState> padStates;
};

State gState;

bool GameKeyHeld(int key) { return gState.keyboardHeld[key] > 0 || gState.padHeld[key]; }

// A desktop key routed to `key` went down or up; the game hears the first down and last up.
void KeyboardKey(int key, bool down) {
    State& s = gState;
    bool was = GameKeyHeld(key);
    // Counting lets two desktop keys share one game key: down, down, up goes 1, 2, 1 and the game
    // still sees the key held. The floor of 0 absorbs a release whose press was not counted.
    s.keyboardHeld[key] = std::max(0, s.keyboardHeld[key] + (down ? 1 : -1));
    if (GameKeyHeld(key) != was) DeliverKey(key, !was);
}

constexpr uint32_t kShortestPress = 100;  // ms, longer than the 70 ms simulation tick

// Stretches quick taps: a key pressed at 1000 and let go at 1030 stays held until ReleaseDueKeys
// lets it up at 1100 or later. A release 100 ms or more after the press goes through at once. Key
// repeats must be filtered out before this call.
void TypedKey(int key, bool down) {
    State& s = gState;
    uint32_t now = SDL_GetTicks();
    if (down) {
        s.pressedAt[key] = now;
        if (s.releasesDue[key] > 0) {
            --s.releasesDue[key];  // pressed again before its release: it simply stays down
            return;
        }
        KeyboardKey(key, true);
    } else if (now - s.pressedAt[key] < kShortestPress) {
        ++s.releasesDue[key];
        s.releaseAt[key] = s.pressedAt[key] + kShortestPress;
    } else {
        KeyboardKey(key, false);
    }
}

// Delivers the releases that are due; returns the ms until the next one (-1 for none).
int64_t ReleaseDueKeys() {
    State& s = gState;
    uint32_t now = SDL_GetTicks();
    int64_t next = -1;
    for (int key = 0; key < 256; ++key) {
        if (s.releasesDue[key] == 0) continue;
        // Subtracting unsigned and reading the result as signed keeps the order right when the
        // millisecond counter wraps after about 49 days: releaseAt 5 and now 4294967291 give 10 ms
        // left.
        int32_t left = static_cast<int32_t>(s.releaseAt[key] - now);
        if (left <= 0) {
            for (; s.releasesDue[key] > 0; --s.releasesDue[key]) KeyboardKey(key, false);
        } else if (next < 0 || left < next) {
            next = left;
        }
    }
    return next;
}

// Works out the keys of all pads together and delivers just the differences. Two pads holding the
// same key, or a pad and the keyboard, therefore give one press and one release.
void PadsChanged() {
    State& s = gState;
    std::vector<PadState> states;
    for (const auto& [id, state] : s.padStates) states.push_back(state);
    std::array<bool, 256> held{};
    PadHeldKeys(s.padMapping, states, &held);
    // Key 0 is skipped because 0 marks an unused place in a chord.
    for (int key = 1; key < 256; ++key) {
        if (held[key] == s.padHeld[key]) continue;
        bool was = GameKeyHeld(key);
        s.padHeld[key] = held[key];
        if (GameKeyHeld(key) != was) DeliverKey(key, !was);
    }
}

// Takes a device index, as SDL's added event gives it, while ClosePad takes an instance id, as the
// removed event gives it; the two numbers are not interchangeable.
void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // SDL counts the opens of a controller, so a pad already known has the extra open undone and
    // keeps its current state.
    if (gState.pads.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    gState.pads[id] = pad;
    gState.padStates[id] = PadState{};
}

void ClosePad(SDL_JoystickID id) {
    auto it = gState.pads.find(id);
    if (it == gState.pads.end()) return;
    SDL_GameControllerClose(it->second);
    gState.pads.erase(it);
    gState.padStates.erase(id);
    PadsChanged();  // what it held comes up
}

void ToggleFullScreen() {
    State& s = gState;
    if (!s.window) return;
    s.fullScreen = !s.fullScreen;
    SDL_SetWindowFullscreen(s.window, s.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    s.dirty = true;
}

void Screenshot() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string path = SaveScreenshot(gState.screenshotFolder, local);
    if (path.empty()) LogWarning("cannot write a screenshot into %s", gState.screenshotFolder.c_str());
    else std::fprintf(stderr, "orvex: screenshot %s\n", path.c_str());
}

void HandleKey(const SDL_KeyboardEvent& e) {
    // SDL scancodes follow the USB HID usage numbers, so a key is matched by its place on the
    // keyboard, not by the letter the layout puts there.
    KeyRoute route = RouteDesktopKey(gState.bindings, DesktopKeyOfUsage(e.keysym.scancode));
    bool down = e.type == SDL_KEYDOWN;
    if (route.fullScreen || route.screenshot) {
        if (down && !e.repeat) route.fullScreen ? ToggleFullScreen() : Screenshot();
        return;
    }
    // Auto-repeat is dropped because each down would raise the held count while only one up lowers
    // it.
    if (route.gameKey && !e.repeat) TypedKey(route.gameKey, down);
}

uint32_t Tick() { return SDL_GetTicks(); }
void SleepFor(uint32_t ms) { SDL_Delay(ms); }
void ScreenChanged(const uint32_t*) { gState.dirty = true; }

int Box(WindowHandle, const std::string& text, const std::string& caption, unsigned flags) {
    unsigned buttons = flags & 0x0F;
    SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAnswerYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kAnswerNo, "No"},
        {0, kAnswerCancel, "Cancel"},
    };
    SDL_MessageBoxButtonData okCancel[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAnswerOk, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kAnswerCancel, "Cancel"},
    };
    SDL_MessageBoxData data{};
    unsigned icon = flags & 0xF0;
    data.flags = icon == kBoxIconStop ? SDL_MESSAGEBOX_ERROR
                 : icon == kBoxIconWarning ? SDL_MESSAGEBOX_WARNING
                                           : SDL_MESSAGEBOX_INFORMATION;
    data.window = gState.window;
    data.title = caption.c_str();
    data.message = text.c_str();
    if (buttons == kBoxYesNo || buttons == kBoxYesNoCancel) {
        data.buttons = yesNo;
        // The tables are ordered so that a smaller count leaves out the last buttons: 2 of yesNo
        // shows Yes and No, 1 of okCancel just OK.
        data.numbuttons = buttons == kBoxYesNo ? 2 : 3;
    } else {
        data.buttons = okCancel;
        data.numbuttons = buttons == kBoxOkCancel ? 2 : 1;
    }
    int answer = data.buttons[0].buttonid;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    return answer;
}

void FullScreen(bool on) {
    if (!gState.window) return;
    gState.fullScreen = on;
    SDL_SetWindowFullscreen(gState.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// A rectangle with an area switches to relative motion, an empty one back to the ordinary cursor.
// Going from one rectangle to another needs no switch, as HandleMouse asks for the current
// confinement at each motion.
void Confine(Rect rect) {
    bool relative = rect.width > 0 && rect.height > 0;
    if (relative == gState.relative) return;
    gState.relative = relative;
    int x, y;
    CursorPosition(&x, &y);
    gState.cursorX = static_cast<float>(x);
    gState.cursorY = static_cast<float>(y);
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

// The position is a running total and only the index wraps: in a ring of 8192 bytes, position 8190
// reads bytes 8190, 8191, 0, 1. The ring and its size must be set before the device starts, as
// nothing is checked here.
void AudioCallback(void*, Uint8* out, int length) {
    State& s = gState;
    uint32_t position = s.played.load(std::memory_order_relaxed);
    for (int i = 0; i < length; ++i) out[i] = s.ring[(position + static_cast<uint32_t>(i)) % s.ringSize];
    // Stored after the copy with release order, so a reader that sees the new position through
    // AudioPosition also sees those bytes as already taken.
    s.played.store(position + static_cast<uint32_t>(length), std::memory_order_release);
}

bool OpenAudio(const uint8_t* ring, uint32_t size, int blocks) {
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    // One device buffer covers one block of the ring, held within 128 to 4096 samples: 8192 bytes
    // in 4 blocks ask for 2048. blocks must not be 0.
    want.samples = static_cast<Uint16>(std::clamp<uint32_t>(size / static_cast<uint32_t>(blocks), 128, 4096));
    want.callback = AudioCallback;
    gState.ring = ring;
    gState.ringSize = size;
    gState.played = 0;
    gState.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gState.audio == 0) {
        std::fprintf(stderr, "orvex: warning: no sound: %s\n", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(gState.audio, 0);
    return true;
}

uint32_t AudioPosition() { return gState.played.load(std::memory_order_acquire); }

void CloseAudio() {
    if (gState.audio) SDL_CloseAudioDevice(gState.audio);
    gState.audio = 0;
    gState.ring = nullptr;
}

void Pump(uint32_t waitMs);

const Backend kSdl{
    .name = "sdl",
    .tickCount = Tick,
    .sleep = SleepFor,
    .screenUpdated = ScreenChanged,
    .messageBox = Box,
    .setFullScreen = FullScreen,
    .confineCursor = Confine,
    .openAudio = OpenAudio,
    .audioPosition = AudioPosition,
    .closeAudio = CloseAudio,
    .pumpMessages = Pump,
};

void Pointer(PointerEvent event, int x, int y) { DeliverPointer(event, x, y); }

void HandleMouse(const SDL_Event& e) {
    State& s = gState;
    int x, y;
    if (s.relative) {
        if (e.type == SDL_MOUSEMOTION) {
            // Window pixels to screen pixels at the scale the window has now.
            float sx = 1, sy = 1;
            if (s.renderer) SDL_RenderGetScale(s.renderer, &sx, &sy);
            s.cursorX += static_cast<float>(e.motion.xrel) / std::max(sx, 1.0f);
            s.cursorY += static_cast<float>(e.motion.yrel) / std::max(sy, 1.0f);
            // The last allowed pixel is x + width - 1, so 239 for a width of 240. An empty
            // rectangle would cross the bounds, which clamp does not permit.
            Rect c = CursorConfinement();
            s.cursorX = std::clamp(s.cursorX, float(c.x), float(c.x + c.width - 1));
            s.cursorY = std::clamp(s.cursorY, float(c.y), float(c.y + c.height - 1));
        }
        x = static_cast<int>(s.cursorX);
        y = static_cast<int>(s.cursorY);
    } else if (e.type == SDL_MOUSEMOTION) {
        x = e.motion.x;
        y = e.motion.y;
    } else {
        x = e.button.x;
        y = e.button.y;
    }
    if (e.type == SDL_MOUSEMOTION) {
        Pointer(PointerEvent::Move, x, y);
        return;
    }
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // The stylus buttons are key bytes 1 and 2 too, as the stylus controller reads them.
    if (e.button.button == SDL_BUTTON_LEFT) KeyboardKey(1, down);
    if (e.button.button == SDL_BUTTON_RIGHT) KeyboardKey(2, down);
    if (e.button.button == SDL_BUTTON_LEFT) {
        // SDL counts quick clicks in a row, so the second press arrives as DoubleClick in place of
        // Down; its release is still an Up.
        if (down && e.button.clicks == 2) {
            Pointer(PointerEvent::DoubleClick, x, y);
        } else {
            Pointer(down ? PointerEvent::Down : PointerEvent::Up, x, y);
        }
    } else if (e.button.button == SDL_BUTTON_RIGHT && down) {
        Pointer(PointerEvent::SecondaryDoubleClick, x, y);
    }
}

void Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: PostQuit(0); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(e.key); break;
        case SDL_TEXTINPUT: {
            // Text arrives as UTF-8; one Windows-1252 character per code point that has one.
            const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
            if (t[0] && t[0] < 0x80) DeliverChar(static_cast<char>(t[0]));
            else if ((t[0] & 0xE0) == 0xC0 && t[1]) {
                // Two-byte UTF-8 gives five bits from the first byte and six from the second: C3
                // A9 makes 0xC0 | 0x29 = 0xE9. From 0xA0 to 0xFF the code point equals the
                // Windows-1252 byte.
                unsigned cp = ((t[0] & 0x1Fu) << 6) | (t[1] & 0x3Fu);
                if (cp >= 0xA0 && cp <= 0xFF) DeliverChar(static_cast<char>(cp));
            }
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: HandleMouse(e); break;
        case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = gState.padStates.find(e.cbutton.which);
            // An event may name a pad that is not open, or a button beyond the 15 kept here, which
            // would index past the array.
            if (it == gState.padStates.end() || e.cbutton.button >= kPadButtonCount) break;
            it->second.buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
            PadsChanged();
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = gState.padStates.find(e.caxis.which);
            if (it == gState.padStates.end() || e.caxis.axis >= kPadAxisCount) break;
            it->second.axes[e.caxis.axis] = e.caxis.value;
            PadsChanged();
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                gState.dirty = true;
            break;
        default: break;
    }
}

void Render() {
    State& s = gState;
    if (!s.dirty || !s.renderer) return;
    s.dirty = false;
    SDL_UpdateTexture(s.texture, nullptr, ScreenPixels(), kScreenWidth * 4);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
}

// One turn of a modal loop: what RunMessageLoop does, waiting at most `waitMs`.
void Pump(uint32_t waitMs) {
    int64_t wait = MillisecondsToNextTimer();
    int64_t limit = std::min<int64_t>(waitMs, 50);
    // A negative wait means no timer is set. With waitMs 200 and a timer due in 20 ms the timeout
    // is 20; with no timer it is the limit of 50.
    int timeout = static_cast<int>(wait < 0 ? limit : std::min(wait, limit));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout)) {
        Handle(e);
        while (SDL_PollEvent(&e)) Handle(e);
    }
    DeliverMessages();
    FireDueTimers();
    // The second round passes on whatever the timers queued, so the picture drawn next can already
    // show it.
    DeliverMessages();
    Render();
}

}  // namespace

bool Start(const StartOptions& options) {
    int scale = options.scale;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "orvex: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    if (scale <= 0) {
        SDL_Rect usable{0, 0, kScreenWidth * 2, kScreenHeight * 2};
        SDL_GetDisplayUsableBounds(0, &usable);
        // Margins of 40 and 80 pixels stay free: a usable area of 1920 x 1040 allows 7 across and
        // 3 down, so the scale is 3. The floor of 1 covers a display too small for that.
        scale = std::max(1, std::min((usable.w - 40) / kScreenWidth, (usable.h - 80) / kScreenHeight));
    }
    State& s = gState;
    s.bindings = options.keys;
    s.padMapping = options.pad;
    s.screenshotFolder = options.screenshotFolder;
    s.fullScreen = options.fullScreen;
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeight * scale,
                                SDL_WINDOW_RESIZABLE | (s.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    // Relative motion arrives in window pixels; HandleMouse scales it by the window's size.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    // SDL reads this when a texture is created, so it has to come before SDL_CreateTexture;
    // nearest sampling keeps the enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    s.renderer = s.window ? SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (s.renderer) {
        // The screen keeps its shape at the largest whole scale the window holds, letterboxed.
        SDL_SetWindowMinimumSize(s.window, kScreenWidth, kScreenHeight);
        SDL_RenderSetLogicalSize(s.renderer, kScreenWidth, kScreenHeight);
        SDL_RenderSetIntegerScale(s.renderer, SDL_TRUE);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    }
    // One test covers all three: without a window there is no renderer, and without a renderer no
    // texture. The message comes before Stop, which shuts down SDL and handles whichever of them
    // exist.
    if (!s.texture) {
        std::fprintf(stderr, "orvex: cannot open a window: %s\n", SDL_GetError());
        Stop();
        return false;
    }
    SDL_StartTextInput();
    SetActiveBackend(&kSdl);
    return true;
}

int RunMessageLoop() {
    while (!QuitPosted()) {
        int64_t wait = MillisecondsToNextTimer();
        int64_t release = ReleaseDueKeys();
        // The earlier of the next timer and the next key release bounds the wait: no timer (-1)
        // and a release in 30 ms give 30.
        if (release >= 0 && (wait < 0 || release < wait)) wait = release;
        int timeout = wait < 0 ? 50 : static_cast<int>(std::min<int64_t>(wait, 50));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout)) {
            Handle(e);
            while (SDL_PollEvent(&e)) Handle(e);
        }
        ReleaseDueKeys();
        DeliverMessages();
        FireDueTimers();
        DeliverMessages();
        Render();
    }
    return QuitCode();
}

void PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    ReleaseDueKeys();
}

void Stop() {
    State& s = gState;
    if (AudioDeviceOpen()) CloseAudioDevice();
    for (auto& [id, pad] : s.pads) SDL_GameControllerClose(pad);
    s.pads.clear();
    s.padStates.clear();
    s.keyboardHeld.fill(0);
    s.padHeld.fill(false);
    s.releasesDue.fill(0);
    // Each object goes before the one it was made from: texture, renderer, window.
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    SetActiveBackend(nullptr);
    SDL_Quit();
}

}  // namespace platform::sdl
