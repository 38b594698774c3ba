/*
 * Drives the window layer without a screen and checks what a window procedure receives: timers,
 * posted and sent messages, paints, keys and pointer events, and at the end the random number
 * sequence. The tests create windows on Recorder, which writes to gLog, or on PointerProc, which
 * keeps a press in gHit. They then run the clock with headless::AdvanceTime or empty the queue
 * with DeliverMessages before comparing. The log belongs to the whole process, so the fixture
 * clears it before a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/random.h"
#include "platform/windows.h"

namespace {

using namespace platform;

// Every message a test window receives, as "message:wParam@time".
std::vector<std::string> gLog;

intptr_t Recorder(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t) {
    if (message == kMsgCreate || message == kMsgDestroy) return 0;
    gLog.push_back(std::to_string(window) + ":" + std::to_string(message) + ":" +
                   std::to_string(wParam) + "@" + std::to_string(TickCount()));
    // A value other than 0, so the SendMessage test can see that the procedure's own result comes
    // back.
    return 7;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        gLog.clear();
    }
};

TEST_F(Windows, TimersFireAtTheirOwnExpiryInOrder) {
    WindowHandle a = CreateWindow("A", kNoWindow, {0, 0, 10, 10}, Recorder, nullptr);
    WindowHandle b = CreateWindow("B", kNoWindow, {0, 0, 10, 10}, Recorder, nullptr);
    SetTimer(a, 100, 70);
    SetTimer(b, 5, 100);
    // Recorder reads the clock while it runs, so the expected times show the clock stopping at the
    // expiries on its way (70, 100, 140 ...) instead of jumping to 210. The expiry that falls
    // exactly on the end, 3 x 70 = 210, still fires.
    headless::AdvanceTime(210);
    auto timer = [](WindowHandle w, int id, int t) {
        return std::to_string(w) + ":" + std::to_string(kMsgTimer) + ":" + std::to_string(id) +
               "@" + std::to_string(t);
    };
    std::vector<std::string> expected = {timer(a, 100, 70), timer(b, 5, 100), timer(a, 100, 140),
                                         timer(b, 5, 200), timer(a, 100, 210)};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(TickCount(), 210u);
}

TEST_F(Windows, TiesFireInStartOrderAndKilledTimersStop) {
    WindowHandle w = CreateWindow("W", kNoWindow, {}, Recorder, nullptr);
    // Id 2 starts first, so it must fire first; ordering by id would give the reverse.
    SetTimer(w, 2, 50);
    SetTimer(w, 1, 50);
    headless::AdvanceTime(50);
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_NE(gLog[0].find(":2@50"), std::string::npos);
    EXPECT_NE(gLog[1].find(":1@50"), std::string::npos);
    KillTimer(w, 2);
    gLog.clear();
    headless::AdvanceTime(50);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find(":1@100"), std::string::npos);
}

TEST_F(Windows, TimersSurviveTheTickCountWrap) {
    // The timer is due at 0xFFFFFFF0 + 32, which wraps to 0x10, and the clock ends at 0x18. The
    // next expiry, 0x30, is not reached, hence one message; comparing the raw numbers would take
    // 0x10 as long past.
    headless::SetTime(0xFFFFFFF0u);
    WindowHandle w = CreateWindow("W", kNoWindow, {}, Recorder, nullptr);
    SetTimer(w, 1, 32);
    headless::AdvanceTime(40);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(TickCount(), 0x18u);
}

TEST_F(Windows, PostedMessagesArriveInOrderAndSentOnesAtOnce) {
    WindowHandle a = CreateWindow("A", kNoWindow, {}, Recorder, nullptr);
    WindowHandle b = CreateWindow("B", kNoWindow, {}, Recorder, nullptr);
    EXPECT_TRUE(PostMessage(a, kMsgUser + 1, 1));
    EXPECT_TRUE(PostMessage(b, kMsgUser + 2, 2));
    EXPECT_EQ(SendMessage(a, kMsgUser + 3, 3), 7);
    EXPECT_TRUE(PostMessage(a, kMsgUser + 4, 4));
    EXPECT_FALSE(PostMessage(999, kMsgUser, 0));
    ASSERT_EQ(gLog.size(), 1u);  // only the sent one so far
    EXPECT_EQ(DeliverMessages(), 3);
    std::vector<std::string> wparams;
    // The last colon stands before wParam, and the values here have one digit, so one character is
    // enough.
    for (const auto& line : gLog) wparams.push_back(line.substr(line.rfind(':') + 1, 1));
    EXPECT_EQ(wparams, (std::vector<std::string>{"3", "1", "2", "4"}));
}

TEST_F(Windows, PaintsMergeAndDestroyedWindowsGetNothing) {
    WindowHandle parent = CreateWindow("P", kNoWindow, {0, 0, 240, 320}, Recorder, nullptr);
    WindowHandle child = CreateWindow("C", parent, {10, 20, 50, 50}, Recorder, nullptr);
    InvalidateWindow(child);
    InvalidateWindow(child);
    PostMessage(child, kMsgUser);
    DeliverMessages();
    EXPECT_EQ(gLog.size(), 2u);  // one user message, one paint
    gLog.clear();
    PostMessage(child, kMsgUser);
    SetTimer(child, 1, 10);
    // Takes the child with it; the child's queued message and its timer due at 10 must go too.
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
    headless::AdvanceTime(20);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Windows, KeysWriteTheTableAndReachTheFocus) {
    WindowHandle w = CreateWindow("W", kNoWindow, {}, Recorder, nullptr);
    SetFocus(w);
    headless::PressKey(193);
    EXPECT_EQ(KeyStates()[193], 128);
    headless::ReleaseKey(193);
    EXPECT_EQ(KeyStates()[193], 0);
    DeliverMessages();
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_NE(gLog[0].find(":" + std::to_string(kMsgKeyDown) + ":193"), std::string::npos);
}

struct PointerHit {
    WindowHandle window = kNoWindow;
    int x = -1, y = -1;
};
PointerHit gHit;

intptr_t PointerProc(WindowHandle window, uint32_t message, intptr_t, intptr_t lParam) {
    if (message == kMsgPointerDown) gHit = {window, PointX(lParam), PointY(lParam)};
    return 0;
}

TEST_F(Windows, PointerGoesToTheDeepestWindowOrTheCapture) {
    WindowHandle top = CreateWindow("T", kNoWindow, {0, 0, 240, 320}, PointerProc, nullptr);
    WindowHandle panel = CreateWindow("P", top, {0, 220, 240, 100}, PointerProc, nullptr);
    // The panel starts at y 220, so screen y 250 reaches it as 30.
    headless::Pointer(PointerEvent::Down, 30, 250);
    DeliverMessages();
    EXPECT_EQ(gHit.window, panel);
    EXPECT_EQ(gHit.x, 30);
    EXPECT_EQ(gHit.y, 30);
    SetCapture(top);
    headless::Pointer(PointerEvent::Down, 30, 250);
    DeliverMessages();
    EXPECT_EQ(gHit.window, top);
    // The far edges lie outside the rectangle: y 300 is held to 100 + 20 - 1 = 119.
    ConfineCursor({100, 100, 20, 20});
    headless::Pointer(PointerEvent::Down, 0, 300);
    int x, y;
    CursorPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 119);
}

TEST(Random, GivesTheRunTimeLibrarySequence) {
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(17714);
    int first = Rand();
    Srand(17714);
    EXPECT_EQ(Rand(), first);
    for (int i = 0; i < 1000; ++i) {
        int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

}  // namespace
