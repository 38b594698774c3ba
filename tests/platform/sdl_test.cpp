#include <gtest/gtest.h>

#include <cstdlib>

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
