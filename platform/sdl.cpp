#include "platform/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/windows.h"

namespace platform::sdl {
namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool dirty = true;
    int scale = 2;
    // Audio: the callback copies from the ring and counts; that count is the play position.
    SDL_AudioDeviceID audio = 0;
    const uint8_t* ring = nullptr;
    uint32_t ringSize = 0;
    std::atomic<uint32_t> played{0};
    // Relative pointer (stylus steering): the cursor moves by the mouse's motion.
    bool relative = false;
    float cursorX = 0, cursorY = 0;
    bool stylusDown = false;
};

State gState;

// SDL scancodes to the handheld's virtual-key codes; 0 for keys the game does not know.
int VirtualKey(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 112 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 97 + (code - SDL_SCANCODE_KP_1);
    switch (code) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 13;
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 16;
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 17;
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 18;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_SEMICOLON: return 0xBA;
        case SDL_SCANCODE_EQUALS: return 0xBB;
        case SDL_SCANCODE_COMMA: return 0xBC;
        case SDL_SCANCODE_MINUS: return 0xBD;
        case SDL_SCANCODE_PERIOD: return 0xBE;
        case SDL_SCANCODE_SLASH: return 0xBF;
        // The six-key block stands in for the device's application buttons.
        case SDL_SCANCODE_INSERT: return 193;
        case SDL_SCANCODE_HOME: return 194;
        case SDL_SCANCODE_PAGEUP: return 195;
        case SDL_SCANCODE_DELETE: return 196;
        case SDL_SCANCODE_END: return 197;
        case SDL_SCANCODE_PAGEDOWN: return 198;
        default: return 0;
    }
}

int ControllerKey(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return 193;
        case SDL_CONTROLLER_BUTTON_B: return 194;
        case SDL_CONTROLLER_BUTTON_X: return 195;
        case SDL_CONTROLLER_BUTTON_Y: return 196;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 197;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 198;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 37;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 38;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 39;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 40;
        case SDL_CONTROLLER_BUTTON_START: return 27;
        default: return 0;
    }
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
    if (gState.window) SDL_SetWindowFullscreen(gState.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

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

void AudioCallback(void*, Uint8* out, int length) {
    State& s = gState;
    uint32_t position = s.played.load(std::memory_order_relaxed);
    for (int i = 0; i < length; ++i) out[i] = s.ring[(position + static_cast<uint32_t>(i)) % s.ringSize];
    s.played.store(position + static_cast<uint32_t>(length), std::memory_order_release);
}

bool OpenAudio(const uint8_t* ring, uint32_t size, int blocks) {
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_U8;
    want.channels = 1;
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
            s.cursorX += static_cast<float>(e.motion.xrel) / static_cast<float>(s.scale);
            s.cursorY += static_cast<float>(e.motion.yrel) / static_cast<float>(s.scale);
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
    if (e.button.button == SDL_BUTTON_LEFT) {
        if (down && e.button.clicks == 2) {
            Pointer(PointerEvent::DoubleClick, x, y);
        } else {
            Pointer(down ? PointerEvent::Down : PointerEvent::Up, x, y);
        }
    } else if (e.button.button == SDL_BUTTON_RIGHT && down) {
        Pointer(PointerEvent::SecondaryDoubleClick, x, y);
    }
}

void HandleAxis(const SDL_ControllerAxisEvent& e) {
    // The left stick acts as the arrow keys.
    constexpr int kThreshold = 12000;
    if (e.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        DeliverKey(37, e.value < -kThreshold);
        DeliverKey(39, e.value > kThreshold);
    } else if (e.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        DeliverKey(38, e.value < -kThreshold);
        DeliverKey(40, e.value > kThreshold);
    }
}

void Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: PostQuit(0); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            int vk = VirtualKey(e.key.keysym.scancode);
            if (vk) DeliverKey(vk, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT: {
            // Text arrives as UTF-8; one Windows-1252 character per code point that has one.
            const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
            if (t[0] && t[0] < 0x80) DeliverChar(static_cast<char>(t[0]));
            else if ((t[0] & 0xE0) == 0xC0 && t[1]) {
                unsigned cp = ((t[0] & 0x1Fu) << 6) | (t[1] & 0x3Fu);
                if (cp >= 0xA0 && cp <= 0xFF) DeliverChar(static_cast<char>(cp));
            }
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: HandleMouse(e); break;
        case SDL_CONTROLLERDEVICEADDED: SDL_GameControllerOpen(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (int vk = ControllerKey(e.cbutton.button)) {
                DeliverKey(vk, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERAXISMOTION: HandleAxis(e.caxis); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) gState.dirty = true;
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
    int timeout = static_cast<int>(wait < 0 ? limit : std::min(wait, limit));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout)) {
        Handle(e);
        while (SDL_PollEvent(&e)) Handle(e);
    }
    DeliverMessages();
    FireDueTimers();
    DeliverMessages();
    Render();
}

}  // namespace

bool Start(const char* title, int scale) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "orvex: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    if (scale <= 0) {
        SDL_Rect usable{0, 0, kScreenWidth * 2, kScreenHeight * 2};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale = std::max(1, std::min((usable.w - 40) / kScreenWidth, (usable.h - 80) / kScreenHeight));
    }
    State& s = gState;
    s.scale = scale;
    s.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    s.renderer = s.window ? SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (s.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_RenderSetLogicalSize(s.renderer, kScreenWidth, kScreenHeight);
        SDL_RenderSetIntegerScale(s.renderer, SDL_TRUE);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    }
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
        int timeout = wait < 0 ? 50 : static_cast<int>(std::min<int64_t>(wait, 50));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout)) {
            Handle(e);
            while (SDL_PollEvent(&e)) Handle(e);
        }
        DeliverMessages();
        FireDueTimers();
        DeliverMessages();
        Render();
    }
    return QuitCode();
}

void Stop() {
    State& s = gState;
    if (AudioDeviceOpen()) CloseAudioDevice();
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
