// The instrument panel: the stylus yoke, throttle and tap, the key buttons and help mode,
// the gauges (redrawn only when their values change), the view keypad, and the panel's
// picture file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/object_params.h"
#include "hud/panel.h"
#include "platform/headless.h"
#include "platform/windows.h"
#include "sim/input.h"
#include "sim/object_types.h"
#include "sim/universe.h"

namespace {

namespace fighter = assets::fighter;

// Fixture with a bare panel and one ship. The panel gets no window here, so a touch let go at the
// very time it began frees its key at once, which the key button test relies on; the held release
// is tested on a panel that has a window.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetWindows();
        panel = hud::Panel{};
        ship = sim::SimObject{};
        // A picture whose every pixel is lit (index 5) makes darkened pixels (0) easy to count.
        ui::ResizeBitmap(&panel.pristine, hud::kPanelWidth, hud::kPanelHeightPixels);
        std::fill(panel.pristine.pixels.begin(), panel.pristine.pixels.end(), uint8_t{5});
        for (int i = 0; i < 256; ++i) panel.pristine.colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
        // Gauges draw into bits while pristine keeps the untouched picture. Both start equal, so
        // At returns 5 wherever no gauge has darkened or framed anything.
        panel.bits = panel.pristine;
        ship.params[fighter::kMaxSpeed] = 100;
        ship.params[fighter::kSpeedNow] = 50;
        ship.params[fighter::kShields] = 40;
        ship.params[fighter::kShieldsNow] = 40;
        ship.params[fighter::kHull] = 40;
        ship.params[fighter::kHullNow] = 20;
        ship.params[fighter::kEnergyNow] = 20000;
        ship.throttle = 128;
    }
    void TearDown() override { platform::ResetWindows(); }
    // The key table belongs to the platform, not to the panel, so a key left down by one step is
    // seen by the next. 128 stands for down and 0 for up.
    uint8_t Key(int k) const { return platform::KeyStates()[k]; }
    // Pixels lie row by row with the top row first. There is no bounds check, so x and y must lie
    // inside the picture.
    uint8_t At(int x, int y) const { return panel.bits.pixels[static_cast<size_t>(y) * panel.bits.width + x]; }
    // Rows of a vertical bar box that show the picture.
    int LitRows(int x, int y0, int height) const {
        int lit = 0;
        // Only the number of lit pixels in one column is counted, so a check on LitRows does not
        // tell at which end of the box they lie.
        for (int y = y0; y < y0 + height; ++y) lit += At(x, y) != 0;
        return lit;
    }
    hud::Panel panel;
    sim::SimObject ship;
};

TEST_F(PanelTest, YokeAndThrottleFollowTheStylus) {
    struct Case {
        int downX, downY, x, y;
        int roll, pitch, throttle, yoke, throttleActive;
    } cases[] = {
        {119, 49, 119, 49, 0, 0, 0, 1, 0},       // the pad's centre
        {119, 49, 158, 49, 127, 0, 0, 1, 0},     // right edge: 128 clamped
        {119, 49, 81, 49, -124, 0, 0, 1, 0},     // left edge: the division truncates
        {119, 49, 119, 11, 0, -124, 0, 1, 0},    // top edge
        {119, 49, 119, 88, 0, 127, 0, 1, 0},     // bottom edge
        {119, 49, 300, -50, 127, -124, 0, 1, 0}, // dragged off the pad: held at its edges
        {166, 50, 166, 92, 0, 0, 0, 0, 1},       // throttle strip's bottom edge
        {166, 50, 166, 7, 0, 0, 255, 0, 1},      // its top edge
        {166, 50, 166, 50, 0, 0, 126, 0, 1},     // the touch itself counts as a move
        {166, 50, 166, 200, 0, 0, 0, 0, 1},      // below the strip
    };
    // Yoke values fit offset * 128 / 39 from the centre (119, 49): 39 pixels right give 128, held
    // to 127, and 38 left give -124.7, cut to -124. The throttle gains 3 for each pixel above y =
    // 92, so y = 50 gives 42 * 3 = 126 and y = 7 gives 85 * 3 = 255.
    for (const Case& c : cases) {
        // Run again by hand because gtest calls it once per test, not per case. Without it the 255
        // of one throttle case would still stand if a later move failed to set its own value.
        SetUp();
        // The point of the press picks the control. The moves that follow stay with it, even when
        // they leave its area, as the cases dragged off the pad show.
        hud::PanelPointerDown(panel, c.downX, c.downY, 1000);
        hud::PanelPointerMove(panel, c.x, c.y);
        SCOPED_TRACE(testing::Message() << "down " << c.downX << "," << c.downY << " move " << c.x << "," << c.y);
        EXPECT_EQ(panel.controls.yokeActive, c.yoke);
        EXPECT_EQ(panel.controls.throttleActive, c.throttleActive);
        EXPECT_EQ(panel.controls.rollInput, c.roll);
        EXPECT_EQ(panel.controls.pitchInput, c.pitch);
        EXPECT_EQ(panel.controls.throttle, c.throttle);
        // Lifting ends the hold on either control. The 4000 ms since the press keep this well
        // clear of a tap.
        hud::PanelPointerUp(panel, c.x, c.y, 5000);
        EXPECT_EQ(panel.controls.yokeActive, 0);
        EXPECT_EQ(panel.controls.throttleActive, 0);
    }
}

TEST_F(PanelTest, AQuickTapOnTheYokeFires) {
    // The limit is exclusive: 499 ms still fires and 500 ms does not. Times are handed in as
    // arguments, so no clock has to run.
    for (uint32_t held : {0u, 499u, 500u, 2000u}) {
        hud::PanelPointerDown(panel, 100, 40, 10000);
        // After the 0 ms and 499 ms rounds tapFire is still 1, so this also checks that a new
        // press clears the shot of the last one.
        EXPECT_EQ(panel.controls.tapFire, 0);
        hud::PanelPointerUp(panel, 100, 40, 10000 + held);
        EXPECT_EQ(panel.controls.tapFire, held < 500 ? 1 : 0) << held << " ms";
    }
    // Lifted off the pad it is no tap.
    hud::PanelPointerDown(panel, 100, 40, 10000);
    // After 100 ms the time alone would make this a tap; the place of the release is what rules it
    // out.
    hud::PanelPointerUp(panel, 30, 40, 10100);
    EXPECT_EQ(panel.controls.tapFire, 0);
}

TEST_F(PanelTest, KeyButtonsPressTheirKeysUntilReleasedOverThem) {
    struct Case {
        int x, y, key;
        bool shift;
    } cases[] = {
        {200, 20, sim::kKeyBackspace, false}, {180, 80, sim::KeyDigit(1), false},
        {180, 40, sim::KeyLetter('R'), false}, {180, 60, sim::kKeyEnter, false},
        {180, 20, sim::kKeySpace, false},      {220, 60, sim::KeyLetter('Y'), true},
        {200, 60, sim::KeyLetter('T'), true},  {70, 20, sim::KeyLetter('E'), true},
        {70, 75, sim::KeyLetter('J'), true},   {5, 5, sim::kKeyEscape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        hud::PanelPointerDown(panel, c.x, c.y, 0);
        EXPECT_EQ(Key(c.key), 128);
        // Capital letter commands are a chord: Shift goes down with the letter, and has to come up
        // with it or it would alter the keys that follow.
        EXPECT_EQ(Key(sim::kKeyShift), c.shift ? 128 : 0);
        // A release acts on the button under the stylus at that moment, not on the one first
        // pressed. No key of this table lies at (120, 95), so the pressed one stays down.
        hud::PanelPointerUp(panel, 120, 95, 0);  // elsewhere: still down
        EXPECT_EQ(Key(c.key), 128);
        hud::PanelPointerUp(panel, c.x, c.y, 0);
        EXPECT_EQ(Key(c.key), 0);
        EXPECT_EQ(Key(sim::kKeyShift), 0);
    }
}

// A touch shorter than a simulation tick still reaches the key snapshot: its release waits
// until the key has been down kShortestPress; a longer touch lets go at once, and a key
// pressed again before its release stays down.
TEST_F(PanelTest, ShortTouchesHoldTheirKeyForATick) {
    platform::headless::Reset();
    auto* p = new hud::Panel(panel);
    // The delayed release is tested on a panel with a window of its own. Panel and window are made
    // to refer to each other before the first touch.
    p->window = platform::CreateWindow("PANEL", platform::kNoWindow, {0, 0, 240, 100}, hud::PanelProc, nullptr);
    ASSERT_NE(p->window, platform::kNoWindow);
    platform::SetWindowData(p->window, p);
    const int r = sim::KeyLetter('R');
    hud::PanelPointerDown(*p, 180, 40, platform::TickCount());
    platform::headless::AdvanceTime(30);
    hud::PanelPointerUp(*p, 180, 40, platform::TickCount());
    EXPECT_EQ(Key(r), 128) << "let go after 30 ms";
    // 30 + 69 = 99 ms since the press. Together with the check at 101 ms this shows that the wait
    // counts from the press; counted from the lift at 30 ms, the key would stay down until about
    // 130 ms.
    platform::headless::AdvanceTime(69);
    EXPECT_EQ(Key(r), 128) << "99 ms after the press";
    platform::headless::AdvanceTime(2);
    EXPECT_EQ(Key(r), 0) << "101 ms after the press";

    hud::PanelPointerDown(*p, 180, 40, platform::TickCount());
    platform::headless::AdvanceTime(150);
    // At 150 ms the shortest press is already over, so the key must be up without any further
    // advance of the clock.
    hud::PanelPointerUp(*p, 180, 40, platform::TickCount());
    EXPECT_EQ(Key(r), 0) << "a long touch";

    hud::PanelPointerDown(*p, 180, 40, platform::TickCount());
    platform::headless::AdvanceTime(10);
    hud::PanelPointerUp(*p, 180, 40, platform::TickCount());
    platform::headless::AdvanceTime(20);
    // The first touch was lifted at 10 ms, leaving a release due about 100 ms after its press.
    // This second press comes at 30 ms and has to cancel it, since the clock then runs to 230 ms
    // with the key still expected down.
    hud::PanelPointerDown(*p, 180, 40, platform::TickCount());
    platform::headless::AdvanceTime(200);
    EXPECT_EQ(Key(r), 128) << "pressed again before its release";
    hud::PanelPointerUp(*p, 180, 40, platform::TickCount());
    EXPECT_EQ(Key(r), 0);

    // A window closed with a release due lets the key go.
    hud::PanelPointerDown(*p, 180, 40, platform::TickCount());
    hud::PanelPointerUp(*p, 180, 40, platform::TickCount());
    EXPECT_EQ(Key(r), 128);
    // No time passes between lift and close, so the release is still due here. The key table
    // outlives the window, and a key left down would stay so with nothing to free it.
    platform::DestroyWindow(p->window);
    EXPECT_EQ(Key(r), 0);
}

TEST_F(PanelTest, HelpModeExplainsInsteadOfPressing) {
    panel.helpMode = 1;
    hud::PanelPointerDown(panel, 180, 20, 0);
    EXPECT_EQ(Key(sim::kKeySpace), 0);
    hud::PanelPointerUp(panel, 180, 20, 0);
    EXPECT_STREQ(panel.captionText.c_str(), "Fire lasers");
    // No press comes before this release: the caption follows from the release point alone.
    hud::PanelPointerUp(panel, 100, 40, 0);
    EXPECT_STREQ(panel.captionText.c_str(), "Yoke pad");
    // The view keypad obeys the same help flag and writes to the same caption. This point presses
    // F1 outside help mode.
    hud::ViewKeypadTouch(panel, true, 70, 40);
    EXPECT_EQ(Key(sim::KeyF(1)), 0);
    hud::ViewKeypadTouch(panel, false, 70, 40);
    EXPECT_STREQ(panel.captionText.c_str(), "View the action from the pilots cockpit");
}

TEST_F(PanelTest, GaugesAreRedrawnOnlyWhenTheyChange) {
    EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
    // Taken after the first update, which had every gauge to draw. A second update with equal
    // values must neither ask for a repaint nor touch a pixel.
    const int after = panel.invalidations;
    const std::vector<uint8_t> picture = panel.bits.pixels;
    EXPECT_FALSE(hud::UpdateGauges(panel, &ship));
    EXPECT_EQ(panel.invalidations, after);
    EXPECT_EQ(panel.bits.pixels, picture);
    EXPECT_FALSE(hud::UpdateGauges(panel, nullptr));  // no followed ship: nothing

    // speed 50 of 100 shows 16 of 30 rows; hull 20 of 40 shows 13 of 32.
    EXPECT_EQ(LitRows(88, 51, 30), 16);
    EXPECT_EQ(LitRows(147, 15, 32), 13);
    EXPECT_EQ(LitRows(88, 15, 32), 26);

    // The rows fit throttle * 80 / 256 + 1: 128 gives 40 + 1 = 41, and 0 still shows one row. The
    // order matters too: the ship starts at 128, so with that case first nothing would change and
    // UpdateGauges would return false.
    struct Case {
        int throttle, rows;
    } throttles[] = {{255, 80}, {0, 1}, {128, 41}};
    for (const Case& c : throttles) {
        ship.throttle = c.throttle;
        EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
        EXPECT_EQ(LitRows(165, 10, 80), c.rows) << "throttle " << c.throttle;
    }

    // Linked fire turned off frames the G button; turned on it restores it.
    EXPECT_EQ(At(216, 12), 5);
    // The first update already saw 0 here and drew no frame, so the frame comes with the change
    // from 1 to 0. The value therefore has to go to 1 before the frame can be tested.
    ship.params[fighter::kAlternate] = 1;
    EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
    EXPECT_EQ(At(216, 12), 5);
    ship.params[fighter::kAlternate] = 0;
    EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
    EXPECT_EQ(At(216, 12), 0);

    // The selected bay is framed; selecting another moves the frame.
    EXPECT_EQ(At(175, 73), 0);
    // Moving the frame takes two steps, putting the picture back round the old bay (5 again) and
    // darkening the edge of the new one (0).
    ship.missileBay = 2;
    EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
    EXPECT_EQ(At(175, 73), 5);
    EXPECT_EQ(At(216, 73), 0);
}

TEST_F(PanelTest, TargetBarsKeepTheirLookWithoutATarget) {
    sim::ObjectType fighterType;
    fighterType.objectClass = sim::kClassFighter;
    sim::SimObject target;
    target.typeId = -1;
    target.type = &fighterType;
    // Hull and shields both stand at half, so the expected 50 % does not depend on how the two are
    // weighed against each other.
    target.params[fighter::kHull] = target.params[fighter::kShields] = 100;
    target.params[fighter::kHullNow] = target.params[fighter::kShieldsNow] = 50;
    target.params[fighter::kSpeedNow] = 100;
    ship.target = &target;
    EXPECT_TRUE(hud::UpdateGauges(panel, &ship));
    const std::vector<uint8_t> picture = panel.bits.pixels;
    // Health 50 % lights 15 of 30 columns; speed 100 against 100 lights 20.
    EXPECT_EQ(At(42, 20), 5);
    EXPECT_EQ(At(43, 20), 0);
    // Both bars start at column 28. Twenty lit columns end at 47 and leave 48 dark, just as the 15
    // of the health bar end at 42.
    EXPECT_EQ(At(47, 28), 5);
    EXPECT_EQ(At(48, 28), 0);
    ship.target = nullptr;
    hud::UpdateGauges(panel, &ship);
    // The area spans both bars, columns 28 to 57 and rows 20 to 35. Losing the target must leave
    // the last drawn bars standing rather than empty them.
    for (int y = 20; y < 36; ++y)
        for (int x = 28; x < 58; ++x) ASSERT_EQ(At(x, y), picture[y * hud::kPanelWidth + x]) << x << "," << y;
}

TEST_F(PanelTest, KeypadButtonsPressTheirKeys) {
    struct Case {
        int x, y, key;
    } cases[] = {
        {70, 40, sim::KeyF(1)},          {170, 40, sim::KeyF(6)},         {70, 80, sim::KeyF(7)},
        {170, 80, sim::KeyF(8)},         {70, 120, sim::KeyLetter('M')},  {170, 120, sim::KeyF(9)},
        {70, 160, sim::kKeyPadMultiply}, {170, 160, sim::kKeyPadDivide},  {120, 10, sim::kKeyPadSubtract},
        {120, 190, sim::kKeyPadAdd},     {10, 100, sim::KeyLetter('J')},  {230, 100, sim::KeyLetter('L')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        hud::ViewKeypadTouch(panel, true, c.x, c.y);
        EXPECT_EQ(Key(c.key), 128);
        hud::ViewKeypadTouch(panel, false, c.x, c.y);
        EXPECT_EQ(Key(c.key), 0);
    }
    // Outside every button (below the keypad) nothing is pressed.
    hud::ViewKeypadTouch(panel, true, 120, 210);
    // Going through the whole table also shows that the cases above left no key down, Shift
    // included.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(Key(k), 0) << k;
}

TEST_F(PanelTest, KeypadIsDrawnAsWhiteOutlines) {
    ui::Bitmap32 view;
    ui::ResizeBitmap(&view, 240, 220);
    ui::Canvas canvas = ui::CanvasFor(&view);
    hud::DrawViewKeypad(canvas);
    // The 240 here is the width given to ResizeBitmap and has to change with it.
    auto at = [&](int x, int y) { return view.pixels[static_cast<size_t>(y) * 240 + x]; };
    // This pixel and (119, 59) are opposite corners of the first button, whose right and bottom
    // edges are drawn just inside 120 and 60.
    EXPECT_EQ(at(20, 20), 0xFFFFFFu);
    EXPECT_EQ(at(119, 59), 0xFFFFFFu);
    EXPECT_EQ(at(60, 30), 0u);  // no fill
    EXPECT_EQ(at(230, 200), 0u);
}

// A Windows bitmap of 8 bits per pixel, stored bottom-up.
std::vector<uint8_t> Bmp(int width, int height, int bits = 8) {
    // Rows of a bitmap file are padded to a multiple of four bytes, so a width of 5 takes 8.
    size_t stride = (width + 3) & ~3;
    std::vector<uint8_t> b(14 + 40 + 1024 + stride * height, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    // Pixels start after the 14 byte file header, the 40 byte info header and 256 colours of 4
    // bytes, at 1078.
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    // Only the header field changes with bits; the pixel data stays at one byte each. Any other
    // depth is thus good only for testing that the file is refused.
    b[28] = static_cast<uint8_t>(bits);
    // Colours are stored blue, green, red, spare, so red is the third byte of entry 7.
    b[14 + 40 + 4 * 7 + 2] = 200;  // colour 7 is red
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) b[14 + 40 + 1024 + row * stride + x] = static_cast<uint8_t>(row * 10 + x);
    return b;
}

TEST_F(PanelTest, PictureFileIsReadTopRowFirst) {
    ui::Bitmap8 picture;
    ASSERT_TRUE(hud::ParsePanelBitmap(Bmp(5, 3), &picture));
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(picture.pixels[0], 20);  // the file's last row is the top row
    // The bottom row is the file's first, where column 4 holds 0 * 10 + 4. The 20 at the top left
    // shows that the padding is skipped: the third row starts at byte 16 of the pixels, not at 10.
    EXPECT_EQ(picture.pixels[2 * 5 + 4], 4);
    EXPECT_EQ(picture.colours[7].r, 200);

    std::vector<uint8_t> shortFile = Bmp(5, 3);
    // The byte cut off is only padding of the last row, yet the file must be refused: the full
    // padded size is required.
    shortFile.resize(shortFile.size() - 1);
    std::vector<uint8_t> badMagic = Bmp(5, 3);
    badMagic[0] = 'X';
    std::vector<uint8_t> offsetPast = Bmp(5, 3);
    // With both low bytes at 0xFF the pixel offset becomes 65535, far past the 1102 bytes of the
    // file.
    offsetPast[10] = 0xFF;
    offsetPast[11] = 0xFF;
    for (const auto& bad : {shortFile, badMagic, offsetPast, Bmp(5, 3, 24), Bmp(0, 3), std::vector<uint8_t>{}}) {
        ui::Bitmap8 untouched;
        EXPECT_FALSE(hud::ParsePanelBitmap(bad, &untouched));
        // A refused file must leave the output as it was, so the caller's picture is not half
        // overwritten.
        EXPECT_EQ(untouched.width, 0);
    }
}

}  // namespace
