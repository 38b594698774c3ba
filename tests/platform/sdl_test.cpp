#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <utility>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/sdl.h"
#include "platform/windows.h"

namespace {

using namespace platform;

int gTicks = 0;

intptr_t QuitAfterThree(WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    if (message == kMsgTimer && ++gTicks == 3) {
        KillTimer(window, 1);
        PostQuit(5);
    }
    return 0;
}

// The real backend on SDL's dummy drivers: wall-clock timers drive the loop until it quits.
TEST(Sdl, LoopRunsTimersUntilQuit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    headless::Reset();
    sdl::StartOptions options;
    options.title = "test";
    options.scale = 1;
    if (!sdl::Start(options)) GTEST_SKIP() << "no SDL video driver";
    WindowHandle w = CreateWindow("MAIN", kNoWindow, {0, 0, kScreenWidth, kScreenHeight},
                                  QuitAfterThree, nullptr);
    ASSERT_TRUE(SetTimer(w, 1, 20));
    uint32_t start = TickCount();
    EXPECT_EQ(sdl::RunMessageLoop(), 5);
    EXPECT_GE(TickCount() - start, 60u);
    EXPECT_EQ(gTicks, 3);
    sdl::Stop();
    headless::Reset();
}

}  // namespace

namespace {

using namespace platform;

class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy driver's window never has the focus, without which pads are not heard.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        headless::Reset();
        sdl::StartOptions options;
        options.title = "test";
        options.scale = 1;
        options.screenshotFolder = "";
        if (!sdl::Start(options)) GTEST_SKIP() << "no SDL video driver";
        started_ = true;
    }
    void TearDown() override {
        if (started_) sdl::Stop();
        headless::Reset();
    }
    static void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    static bool Held(int key) { return KeyStates()[key] == 128; }
    bool started_ = false;
};

// The six-key block: Home, End and Delete are the game's own keys, Insert an application
// button; a tap quicker than a tick stays down until a tick has seen it.
TEST_F(SdlInput, KeysReachTheGameAsThemselvesOrTheirBindings) {
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_END, 35}, {SDL_SCANCODE_DELETE, 46}, {SDL_SCANCODE_INSERT, 193},
        {SDL_SCANCODE_PAGEUP, 194}, {SDL_SCANCODE_KP_0, 198}, {SDL_SCANCODE_F11, 122}, {SDL_SCANCODE_A, 'A'},
    };
    for (auto [code, key] : cases) {
        Key(code, true);
        sdl::PumpEvents();
        EXPECT_TRUE(Held(key)) << key;
        Key(code, false);
        sdl::PumpEvents();
        EXPECT_TRUE(Held(key)) << key << " released before a tick could see it";
    }
    SDL_Delay(110);
    sdl::PumpEvents();
    for (auto [code, key] : cases) EXPECT_FALSE(Held(key)) << key;
    // Both Shift keys: the first released leaves Shift down.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    sdl::PumpEvents();
    SDL_Delay(110);
    Key(SDL_SCANCODE_LSHIFT, false);
    sdl::PumpEvents();
    EXPECT_TRUE(Held(16));
    Key(SDL_SCANCODE_RSHIFT, false);
    sdl::PumpEvents();
    EXPECT_FALSE(Held(16));
}

// A controller plugged in while running plays through the pad mapping, shares keys with the
// keyboard, and lets go of everything when it is pulled out.
TEST_F(SdlInput, ControllersComeAndGo) {
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    sdl::PumpEvents();
    SDL_Joystick* stick = SDL_JoystickOpen(device);  // to move its controls
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    SDL_JoystickUpdate();
    sdl::PumpEvents();
    for (int key : {193, 16, int('A'), 37, int('5')}) EXPECT_TRUE(Held(key)) << key;
    // The keyboard holds Left too; the stick going back leaves it down.
    Key(SDL_SCANCODE_LEFT, true);
    sdl::PumpEvents();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickUpdate();
    sdl::PumpEvents();
    EXPECT_TRUE(Held(37));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    sdl::PumpEvents();
    for (int key : {193, 16, int('A'), int('5')}) EXPECT_FALSE(Held(key)) << key << " still down after unplugging";
    EXPECT_TRUE(Held(37));
}

}  // namespace
