/*
 * Drives the display, audio and dialog calls on the headless backend and reads the outcome back
 * from memory: the screen as an array of pixels, the played sound as captured bytes, the message
 * boxes as a list. Windows, clock, capture and queued answers are shared state behind free
 * functions, so the fixture resets them around each test. Within a test the order matters: a
 * window exists before it is drawn into, and capture is switched on before the device opens.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "test_support.h"

namespace {

using namespace platform;

// Window procedure for windows that exist just to be drawn into: each message is answered with 0.
intptr_t Quiet(WindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }

// The reset before a test lets it count from zero, as with one present or three boxes; the one
// after it leaves no windows or device behind for other tests in the same process.
class Devices : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

TEST_F(Devices, PresentConvertsBottomUpRowsThroughThePalette) {
    WindowHandle view = CreateWindow("PAINTPLANE", kNoWindow, {10, 20, 4, 2}, Quiet, nullptr);
    Rgb palette[256] = {};
    palette[1] = {255, 0, 0};
    palette[2] = {0, 0, 255};
    // Row 0 is the bottom row: all 1s; row 1, the top row on screen: all 2s. 6 wide, clipped to 4.
    const uint8_t pixels[2 * 8] = {1, 1, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0};
    // Each row is 6 pixels wide but 8 bytes apart, so the two zeros ending a row are padding and
    // must not be drawn.
    PresentSurface(view, 0, 0, Surface8{pixels, 6, 2, 8, true}, palette);
    const uint32_t* screen = ScreenPixels();
    // The view starts at column 10, row 20, so this is its top left pixel. Palette entry 2 is
    // blue, and screen pixels are laid out as 0xRRGGBB.
    EXPECT_EQ(screen[20 * kScreenWidth + 10], 0x0000FFu);
    EXPECT_EQ(screen[21 * kScreenWidth + 13], 0xFF0000u);
    EXPECT_EQ(screen[21 * kScreenWidth + 14], 0u);  // outside the window
    EXPECT_EQ(headless::PresentCount(), 1);
    testing_support::TempFolder dir;
    ASSERT_TRUE(WriteScreenPng(dir / "screen.png"));
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(dir / "screen.png", &rgb, &w, &h));
    EXPECT_EQ(w, kScreenWidth);
    EXPECT_EQ(h, kScreenHeight);
    // The PNG reads back as three bytes a pixel, so + 2 picks the blue of the same top left pixel.
    EXPECT_EQ(rgb[(20 * kScreenWidth + 10) * 3 + 2], 255);
}

TEST_F(Devices, AHiddenWindowDrawsNothingOnTheScreen) {
    Rgb palette[256] = {};
    palette[1] = {255, 0, 0};
    const uint8_t pixels[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const uint32_t red32[8] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    // Lambdas without captures convert to plain function pointers. One signature carries both
    // pixel formats, and each call ignores the arguments it has no use for.
    struct Case {
        const char* call;
        void (*draw)(WindowHandle, const uint8_t*, const uint32_t*, const Rgb*);
    } cases[] = {
        {"PresentSurface", [](WindowHandle w, const uint8_t* p, const uint32_t*, const Rgb* pal) {
             PresentSurface(w, 0, 0, Surface8{p, 4, 2, 4, false}, pal);
         }},
        {"PresentSurface32", [](WindowHandle w, const uint8_t*, const uint32_t* p, const Rgb*) {
             PresentSurface32(w, 0, 0, Surface32{p, 4, 2, 4});
         }},
        {"FillWindowRect", [](WindowHandle w, const uint8_t*, const uint32_t*, const Rgb*) {
             FillWindowRect(w, {0, 0, 4, 2}, Rgb{255, 0, 0});
         }},
    };
    // Taken once and read after later resets, so the test relies on the screen staying at one
    // address.
    const uint32_t* screen = ScreenPixels();
    for (const Case& c : cases) {
        headless::Reset();
        // A screen hidden under another one, with a view of its own that keeps drawing.
        WindowHandle screenBelow = CreateWindow("DWND", kNoWindow, {0, 0, 20, 20}, Quiet, nullptr);
        WindowHandle view = CreateWindow("VIEWNAVE", screenBelow, {2, 2, 4, 2}, Quiet, nullptr);
        FillWindowRect(view, {0, 0, 4, 2}, Rgb{0, 0, 0});
        ShowWindow(screenBelow, false);
        c.draw(view, pixels, red32, palette);
        // The view sits at 2, 2 inside a parent at 0, 0, so screen pixel 3, 3 is the view's own
        // pixel 1, 1.
        EXPECT_EQ(screen[3 * kScreenWidth + 3], 0u) << c.call << " while the screen is hidden";
        ShowWindow(screenBelow, true);
        c.draw(view, pixels, red32, palette);
        EXPECT_EQ(screen[3 * kScreenWidth + 3], 0xFF0000u) << c.call << " once the screen is shown";
    }
}

TEST_F(Devices, AudioPlaysTheRingAsVirtualTimePasses) {
    std::vector<uint8_t> ring(65536);
    // Each byte holds its offset modulo 256, so a captured byte tells which place in the ring it
    // came from.
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<uint8_t>(i);
    headless::CaptureAudio(true);
    ASSERT_TRUE(OpenAudioDevice(ring.data(), 65536, 128));
    EXPECT_EQ(AudioPlayPosition(), 0u);
    headless::AdvanceTime(1000);
    EXPECT_EQ(AudioPlayPosition(), 22050u);
    Sleep(2000);  // the device plays on while the program sleeps
    // One second plays 22050 bytes, so two more give 22050 + 44100 = 66150. The position counts on
    // past the ring's 65536 bytes instead of wrapping.
    EXPECT_EQ(AudioPlayPosition(), 66150u);
    const auto& played = headless::CapturedAudio();
    ASSERT_EQ(played.size(), 66150u);
    EXPECT_EQ(played[65536], 0);  // wrapped round the ring
    EXPECT_EQ(played[65537], 1);
    CloseAudioDevice();
    EXPECT_EQ(AudioPlayPosition(), 0u);
    // 65536 / 100 leaves 36 bytes over, while the 128 used above divides it into 512 blocks.
    EXPECT_FALSE(OpenAudioDevice(ring.data(), 65536, 100));  // blocks must divide the ring
}

TEST_F(Devices, MessageBoxesAreRecordedAndAnswered) {
    EXPECT_EQ(MessageBox(kNoWindow, "SIN MEMORIA", "FATAL", kBoxOk), kAnswerOk);
    EXPECT_EQ(MessageBox(kNoWindow, "\xbfSalir?", "Orvex", kBoxYesNo), kAnswerYes);
    // A queued answer replaces the Yes that the box before it got by default.
    headless::QueueBoxAnswer(kAnswerNo);
    EXPECT_EQ(MessageBox(kNoWindow, "again", "Orvex", kBoxYesNo), kAnswerNo);
    const auto& boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "FATAL");
    EXPECT_EQ(boxes[1].text, "\xc2\xbfSalir?");  // UTF-8 at the platform's edge
    SetFullScreen(kNoWindow, true);
    EXPECT_TRUE(headless::FullScreenRequested());
}

}  // namespace
