// The instrument panel ("PANEL"): the 240 x 100 strip below the 3D view with the picture
// "panel.bmp", its gauges of the followed ship (refreshed every 500 ms, each redrawn only
// when its value changes), the stylus yoke and throttle, the key buttons, and the view
// keypad that the view window shows while the stylus touches the view. Buttons press keys
// in the window system's key table as the keyboard would; in help mode they explain
// themselves instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "sim/input.h"
#include "hud/film_overlay.h"
#include "sim/master.h"
#include "ui/draw.h"

namespace hud {

constexpr int kPanelWidth = 240;
constexpr int kPanelHeightPixels = 100;
// panel.bmp: a 240 x 100 picture at any depth, with its palette, stays well under this.
constexpr int64_t kMaxPanelFileBytes = int64_t{1} << 20;
constexpr uint32_t kPanelTimerId = 100;
constexpr uint32_t kPanelTimerPeriod = 500;
constexpr uint32_t kTapTime = 500;   // ms: a shorter touch of the yoke pad fires
// ms a key button stays down at least, longer than a simulation tick, so that a tap between
// two ticks still reaches the key snapshot; a shorter touch's release waits on this timer.
constexpr uint32_t kShortestPress = 100;
constexpr uint32_t kPanelReleaseTimerId = 101;
constexpr int32_t kCodeThrottle = 254;
constexpr int32_t kCodeYoke = 255;
constexpr int32_t kCodeShift = 256;  // added to a key: the key with Shift
constexpr int kCaptionStartText = 7;

// Left, top, right, bottom; a point on the right or bottom edge is outside.
struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct PanelButton {
    const char* label;
    PanelRect rect;
    int32_t code;         // a key, 256 + key with Shift, or the throttle strip or yoke pad
    int32_t description;  // string shown in help mode, 0 for none
};

extern const PanelButton kPanelButtons[19];
extern const PanelButton kKeypadButtons[12];

// The last shown value of each gauge.
struct GaugeValues {
    int32_t targetHealth = 0;
    int32_t linkedFire = 0;
    int32_t laserEnergy = 0;
    int32_t speed = 0;
    int32_t shields = 0;
    int32_t hull = 0;
    int32_t throttle = 0;
    int32_t targetSpeed = 0;
    int32_t missileBay = -1;
    int32_t missiles[3] = {-1, -1, -1};
    const sim::SimObject* target = nullptr;
};

// The panel window's record (its window data).
struct Panel {
    platform::WindowHandle window = platform::kNoWindow;
    sim::PanelState controls;  // what the player's controller reads through Universe::panel
    PanelRect captureRect;     // the yoke pad or throttle strip being dragged
    uint32_t tapTime = 0;
    uint32_t pressTime = 0;              // when the last key button went down
    std::vector<int32_t> releasesDue;    // key codes let go too soon, released by the timer
    int32_t helpMode = 0;      // the help film: buttons explain themselves, captions show
    std::string captionText;   // the explanation of the button touched last
    CaptionTable captions;     // the help film's captions
    ui::Bitmap8 pristine;      // the picture as loaded, top row first
    ui::Bitmap8 bits;          // the picture shown
    GaugeValues last;
    int invalidations = 0;     // boxes invalidated by the gauges so far
};

// Reads a Windows bitmap of 8 bits per pixel with its 256 colours into `picture` (top row
// first). False, and `picture` untouched, for anything else.
bool ParsePanelBitmap(const std::vector<uint8_t>& bytes, ui::Bitmap8* picture);

// A panel record with "panel.bmp" loaded (black when it is missing or malformed).
void InitPanel(Panel* panel);

// The PANEL window of a simulation window (control id 100): made with its record, the key
// table cleared and the 500 ms timer started. kNoWindow when it cannot be made.
platform::WindowHandle CreatePanel(sim::SimWindow& window);
// The record of a PANEL window, or none.
Panel* PanelOf(platform::WindowHandle window);
// The PANEL window procedure.
intptr_t PanelProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam);

// The stylus on the panel, in panel coordinates, at system time `now`.
void PanelPointerDown(Panel& panel, int x, int y, uint32_t now);
void PanelPointerMove(Panel& panel, int x, int y);
void PanelPointerUp(Panel& panel, int x, int y, uint32_t now);

// Brings the gauges up to date with `ship` (the ship the first view follows; nothing for
// none). Returns whether any gauge box was invalidated.
bool UpdateGauges(Panel& panel, const sim::SimObject* ship);

// The view keypad drawn over the view; the stylus on the view handed to the keypad.
void DrawViewKeypad(ui::Canvas& canvas);
void ViewKeypadTouch(Panel& panel, bool down, int x, int y);

}  // namespace hud
