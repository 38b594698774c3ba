/*
 * Runs the touch panel at the bottom of the simulation window: it turns touches into key presses
 * or yoke and throttle values and shows the ship's state as gauges. CreatePanel makes the window
 * and hands it a Panel, and PanelProc routes paint, timer and pointer messages to the other
 * functions until the window is destroyed and the Panel deleted. A Panel holds two pictures of
 * equal size: pristine stays as loaded, while bits is drawn on and presented, and gauges light up
 * by copying pixels back from pristine. The view keypad at the end shares the button type, key
 * delivery and help caption.
 */
#include "hud/panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/object_params.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "hud/hud.h"
#include "sim/object_types.h"
#include "ui/font.h"

namespace hud {

// Each row holds a label, a rectangle, a code and the text number of its help caption. Labels
// repeat, so the code tells buttons apart. The throttle and yoke codes are not keys: the pointer
// functions catch them before SetKey.
const PanelButton kPanelButtons[19] = {
    {"M", {195, 11, 214, 30}, sim::kKeyBackspace, 4113},
    {"1", {175, 72, 194, 91}, sim::KeyDigit(1), 4114},
    {"R", {175, 32, 194, 50}, sim::KeyLetter('R'), 4115},
    {"E", {175, 52, 194, 70}, sim::kKeyEnter, 4116},
    {"L", {175, 11, 194, 30}, sim::kKeySpace, 4117},
    {"2", {195, 72, 214, 91}, sim::KeyDigit(2), 4118},
    {"Y", {215, 32, 235, 50}, sim::KeyLetter('Y'), 4119},
    {"^Y", {215, 52, 235, 70}, kCodeShift + sim::KeyLetter('Y'), 4120},
    {"G", {215, 11, 235, 30}, sim::KeyLetter('G'), 4121},
    {"3", {215, 72, 235, 91}, sim::KeyDigit(3), 4122},
    {"T", {195, 32, 214, 50}, sim::KeyLetter('T'), 4123},
    {"^T", {195, 52, 214, 70}, kCodeShift + sim::KeyLetter('T'), 4124},
    {"T", {160, 7, 173, 92}, kCodeThrottle, 4125},
    {"S", {81, 11, 158, 88}, kCodeYoke, 4126},
    {"E", {64, 11, 80, 30}, kCodeShift + sim::KeyLetter('E'), 4127},
    {"A", {64, 31, 80, 49}, kCodeShift + sim::KeyLetter('A'), 4128},
    {"H", {64, 50, 80, 69}, kCodeShift + sim::KeyLetter('H'), 4129},
    {"J", {64, 70, 80, 89}, kCodeShift + sim::KeyLetter('J'), 4130},
    {"E", {0, 0, 15, 15}, sim::kKeyEscape, 4131},
};

// The four strips around the edge have description 0, so touching them in help mode leaves the
// caption alone.
const PanelButton kKeypadButtons[12] = {
    {"F1", {20, 20, 120, 60}, sim::KeyF(1), 4132},
    {"F6", {120, 20, 220, 60}, sim::KeyF(6), 4133},
    {"F7", {20, 60, 120, 100}, sim::KeyF(7), 4134},
    {"F8", {120, 60, 220, 100}, sim::KeyF(8), 4135},
    {"M", {20, 100, 120, 140}, sim::KeyLetter('M'), 4136},
    {"F9", {120, 100, 220, 140}, sim::KeyF(9), 4137},
    {"+", {20, 140, 120, 180}, sim::kKeyPadMultiply, 4138},
    {"-", {120, 140, 220, 180}, sim::kKeyPadDivide, 4139},
    {"^", {20, 0, 220, 20}, sim::kKeyPadSubtract, 0},
    {"v", {20, 180, 220, 200}, sim::kKeyPadAdd, 0},
    {"<", {0, 20, 20, 180}, sim::KeyLetter('J'), 0},
    {">", {220, 20, 240, 180}, sim::KeyLetter('L'), 0},
};

namespace {

namespace fighter = assets::fighter;
namespace capital = assets::capital;

// The three parts add up to 14 + 40 + 1024 = 1078 bytes, the least a panel bitmap can have.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr size_t kColourTable = 256 * 4;

// Reads low byte first, whatever the machine's byte order: 36 04 00 00 in hex gives 0x436, or
// 1078. There is no bounds check, so the caller must have tested the size.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// A key of the table pressed or let go as the keyboard would; Shift with codes of 256 and more.
void SetKey(int32_t code, bool down) {
    // Shift goes first, so on a press it is already down when the key itself arrives.
    if (code >= kCodeShift) platform::DeliverKey(sim::kKeyShift, down);
    platform::DeliverKey(code & 0xFF, down);
}

// Lets go the keys whose touch was shorter than kShortestPress.
void ReleaseDueKeys(Panel& p) {
    // The timer is stopped here and started again by the next short touch. When it fires, all
    // waiting keys are let go together.
    if (p.window != platform::kNoWindow) platform::KillTimer(p.window, kPanelReleaseTimerId);
    for (int32_t code : p.releasesDue) SetKey(code, false);
    p.releasesDue.clear();
}

void Invalidate(Panel& p) {
    // The count goes up even for a panel without a window, so redraw requests can be followed
    // there too.
    ++p.invalidations;
    if (p.window != platform::kNoWindow) platform::InvalidateWindow(p.window);
}

// Does not check its coordinates; the drawing helpers ask Inside first.
uint8_t& Pixel(ui::Bitmap8& b, int x, int y) { return b.pixels[static_cast<size_t>(y) * b.width + x]; }
bool Inside(const ui::Bitmap8& b, int x, int y) { return x >= 0 && y >= 0 && x < b.width && y < b.height; }

// Both corners are included. One Inside test on bits serves both pictures because InitPanel makes
// them the same size.
void Restore(Panel& p, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (Inside(p.bits, x, y)) Pixel(p.bits, x, y) = Pixel(p.pristine, x, y);
}

// A frame two pixels thick just inside left ... right, top ... bottom (inclusive), in black.
void ThickFrame(Panel& p, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // For left 174 and right 193 this is true for columns 174, 175, 192 and 193 on each
            // row, besides the two top and two bottom rows.
            bool edge = x < left + 2 || x > right - 2 || y < top + 2 || y > bottom - 2;
            if (edge && Inside(p.bits, x, y)) Pixel(p.bits, x, y) = 0;
        }
}

// The full bar is part of the pristine picture, so lighting means copying from it and the rest is
// blacked out. A value of 12 in a width of 30 restores 12 columns and blackens 18.
void HorizontalBar(Panel& p, int x0, int y0, int width, int height, int32_t w) {
    w = std::clamp(w, 0, width);
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            if (Inside(p.bits, x, y)) Pixel(p.bits, x, y) = x - x0 < w ? Pixel(p.pristine, x, y) : 0;
}

void VerticalBar(Panel& p, int x0, int y0, int width, int height, int32_t v) {
    // Lights one row more than the value, counted from the bottom: 0 still shows one row and -1
    // none. A value of 25 in a height of 32 lights 26 rows.
    int lit = std::clamp(v + 1, 0, height);
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            if (Inside(p.bits, x, y))
                Pixel(p.bits, x, y) = y >= y0 + height - lit ? Pixel(p.pristine, x, y) : 0;
}

// Redraws a gauge when its value changed.
template <typename Draw>
bool Gauge(Panel& p, int32_t* last, int32_t value, Draw draw) {
    // Callers pass values already scaled to the bar, so a change too small to move it by a pixel
    // costs no redraw.
    if (*last == value) return false;
    *last = value;
    draw(value);
    Invalidate(p);
    return true;
}

// The black opaque background lets new characters replace the old ones beneath them. The canvas
// draws straight into the panel's picture, so it must not outlive the panel.
ui::Canvas TextCanvas(Panel& p, ui::Rgb colour) {
    ui::Canvas c = ui::CanvasFor(&p.bits);
    c.font = &ui::StockFont(ui::FontId::Tahoma10);
    c.textColour = colour;
    c.backColour = ui::kBlack;
    c.transparent = false;
    return c;
}

// Text drawn into the picture; the panel is invalidated only when pixels changed.
template <typename Draw>
bool TextPart(Panel& p, Draw draw) {
    // Compares the whole picture before and after, so callers may redraw the same text on each
    // tick without causing a repaint.
    std::vector<uint8_t> before = p.bits.pixels;
    draw();
    if (before == p.bits.pixels) return false;
    Invalidate(p);
    return true;
}

// Fighters and capital ships keep their speed under different parameter numbers, so the class has
// to be tested first. For other classes known is false and the 0 is no real speed.
int32_t SpeedOf(const sim::SimObject& o, bool* known) {
    int cls = sim::ObjectClass(o);
    *known = cls == sim::kClassFighter || cls == sim::kClassCapital;
    if (cls == sim::kClassFighter) return o.params[fighter::kSpeedNow];
    if (cls == sim::kClassCapital) return o.params[capital::kSpeedNow];
    return 0;
}

constexpr ui::Rgb kDarkGreen{0, 128, 0};
constexpr ui::Rgb kYellow{255, 255, 0};

}  // namespace

// Accepts uncompressed bitmaps of 8 bits a pixel. The result is assigned at the very end, so a
// refused file leaves the picture as it was.
bool ParsePanelBitmap(const std::vector<uint8_t>& bytes, ui::Bitmap8* picture) {
    // This size test comes first because the header and colour table reads below do not check
    // their positions.
    if (bytes.size() < kFileHeader + kInfoHeader + kColourTable || bytes[0] != 'B' || bytes[1] != 'M') return false;
    uint32_t offset = U32(bytes, 10);
    int32_t width = static_cast<int32_t>(U32(bytes, 18));
    int32_t height = static_cast<int32_t>(U32(bytes, 22));
    if (U16(bytes, 28) != 8 || U32(bytes, 30) != 0) return false;
    bool topDown = height < 0;
    // A negative height marks rows stored from the top. INT32_MIN has no positive counterpart, so
    // it becomes 0 and is refused by the next test.
    if (topDown) height = height == INT32_MIN ? 0 : -height;
    // The upper limits also bound the image size, to 4096 * 4096 bytes at most.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    // File rows are padded to a multiple of 4 bytes: a width of 235 takes 236.
    size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    size_t imageSize = stride * static_cast<size_t>(height);
    // The offset is compared with the size before it is subtracted, as the unsigned difference
    // would otherwise wrap to a huge number and pass.
    if (offset < kFileHeader + kInfoHeader || offset > bytes.size() || bytes.size() - offset < imageSize) return false;
    ui::Bitmap8 out;
    ui::ResizeBitmap(&out, width, height);
    for (int i = 0; i < 256; ++i) {
        size_t at = kFileHeader + kInfoHeader + 4 * static_cast<size_t>(i);
        // The file stores blue, green, red and a fourth byte that is not used here.
        out.colours[i] = {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    for (int y = 0; y < height; ++y) {
        // Rows normally run from the bottom up, so with a height of 100 picture row 0 comes from
        // file row 99. The copy takes width bytes and leaves the padding behind.
        size_t row = topDown ? static_cast<size_t>(y) : static_cast<size_t>(height - 1 - y);
        std::memcpy(&out.pixels[static_cast<size_t>(y) * width], &bytes[offset + row * stride], static_cast<size_t>(width));
    }
    *picture = std::move(out);
    return true;
}

// Replaces the whole Panel, window handle included, so the handle must be set afterwards, as
// CreatePanel does.
void InitPanel(Panel* panel) {
    *panel = Panel{};
    std::vector<uint8_t> bytes;
    // A file that cannot be read or parsed gives way to an empty picture of the standard size,
    // which is large enough for UpdateGauges to draw on.
    if (!foundation::ReadDataFile("panel.bmp", &bytes, kMaxPanelFileBytes) || !ParsePanelBitmap(bytes, &panel->pristine))
        ui::ResizeBitmap(&panel->pristine, kPanelWidth, kPanelHeightPixels);  // blank
    panel->bits = panel->pristine;
    panel->captionText = foundation::StringText(kCaptionStartText);
}

Panel* PanelOf(platform::WindowHandle window) {
    // The window's data is an untyped pointer, so the class name is checked before it is cast to a
    // Panel.
    if (!platform::IsWindow(window) || platform::WindowClass(window) != "PANEL") return nullptr;
    return static_cast<Panel*>(platform::WindowData(window));
}

platform::WindowHandle CreatePanel(sim::SimWindow& sw) {
    platform::Rect r = platform::WindowRect(sw.window);
    // Takes the bottom strip of the parent. A parent lower than the panel gets a strip of its own
    // height starting at 0.
    platform::Rect at{0, std::max(0, r.height - sim::kPanelHeight), r.width, std::min(r.height, sim::kPanelHeight)};
    // The window starts without data, so PanelProc ignores messages that arrive before the Panel
    // is attached.
    platform::WindowHandle window = platform::CreateWindow("PANEL", sw.window, at, PanelProc, nullptr);
    if (window == platform::kNoWindow) return window;
    // From SetWindowData on the window owns this object; PanelProc deletes it on the destroy
    // message.
    auto* panel = new Panel;
    InitPanel(panel);
    panel->window = window;
    platform::SetWindowData(window, panel);
    // Lets go the keys held at this moment, so that none goes on counting as pressed once the
    // panel is up.
    const uint8_t* keys = platform::KeyStates();
    for (int k = 0; k < 256; ++k)
        if (keys[k]) platform::DeliverKey(k, false);
    platform::SetTimer(window, kPanelTimerId, kPanelTimerPeriod);
    platform::InvalidateWindow(window);
    return window;
}

intptr_t PanelProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    Panel* panel = PanelOf(window);
    // True both before the Panel is attached and after the destroy message has detached it.
    if (!panel) return 0;
    int x = platform::PointX(lParam), y = platform::PointY(lParam);
    switch (message) {
        case platform::kMsgPaint: ui::PresentBitmap(window, 0, 0, panel->bits); return 0;
        case platform::kMsgTimer:
            if (wParam == static_cast<intptr_t>(kPanelReleaseTimerId)) {
                ReleaseDueKeys(*panel);
                return 0;
            }
            // The gauges show the craft followed by the first view. If any link on the way to it
            // is absent, the tick does nothing.
            if (wParam == static_cast<intptr_t>(kPanelTimerId))
                if (sim::SimWindow* sw = sim::SimWindowOf(platform::WindowParent(window)))
                    if (sw->universe && sw->universe->views[0].followed)
                        UpdateGauges(*panel, sw->universe->views[0].followed);
            return 0;
        case platform::kMsgPointerDown: PanelPointerDown(*panel, x, y, platform::TickCount()); return 0;
        case platform::kMsgPointerMove: PanelPointerMove(*panel, x, y); return 0;
        case platform::kMsgPointerUp: PanelPointerUp(*panel, x, y, platform::TickCount()); return 0;
        case platform::kMsgDestroy: {
            // Keys still waiting for their release timer must go up now, or they would stay down
            // once the panel is gone.
            ReleaseDueKeys(*panel);
            platform::KillTimer(window, kPanelTimerId);
            if (platform::Capture() == window) platform::ReleaseCapture();
            // The universe may point at the controls inside this Panel, so that pointer has to be
            // cleared before the delete. It is left alone if it belongs to another panel.
            if (sim::SimWindow* sw = sim::SimWindowOf(platform::WindowParent(window)))
                if (sw->universe && sw->universe->panel == &panel->controls) sw->universe->panel = nullptr;
            // Detaching before the delete makes PanelOf return null for messages that come later.
            platform::SetWindowData(window, nullptr);
            delete panel;
            return 0;
        }
        default: return 0;
    }
}

void PanelPointerDown(Panel& p, int x, int y, uint32_t now) {
    // Ends whatever drag was still going on before this touch is looked at.
    if (p.window != platform::kNoWindow && platform::Capture() == p.window) platform::ReleaseCapture();
    p.controls.yokeActive = p.controls.throttleActive = 0;
    for (const PanelButton& b : kPanelButtons) {
        if (!b.rect.Contains(x, y)) continue;
        // The throttle and yoke are tested before help mode and so work in it as well; other
        // buttons send no key then.
        if (b.code == kCodeThrottle) {
            if (p.window != platform::kNoWindow) platform::SetCapture(p.window);
            p.controls.throttleActive = 1;
            p.captureRect = b.rect;
            // The throttle jumps to the touched height at once, using the rectangle just stored,
            // while the yoke keeps its values until the pointer moves.
            PanelPointerMove(p, x, y);
        } else if (b.code == kCodeYoke) {
            if (p.window != platform::kNoWindow) platform::SetCapture(p.window);
            p.controls.yokeActive = 1;
            p.captureRect = b.rect;
            // Forgets an earlier tap and notes the time, so that PanelPointerUp can tell a tap
            // from a drag.
            p.controls.tapFire = 0;
            p.tapTime = now;
        } else if (!p.helpMode) {
            // Pressed again before its release: it simply stays down.
            std::erase(p.releasesDue, b.code);
            // There is one press time for the whole panel, which the release compares with to see
            // how long the touch was.
            p.pressTime = now;
            SetKey(b.code, true);
        }
    }
}

void PanelPointerMove(Panel& p, int x, int y) {
    const PanelRect& r = p.captureRect;
    // An empty rectangle is skipped, as its width and height are divisors below.
    if (p.controls.yokeActive && r.right > r.left && r.bottom > r.top) {
        int cx = std::clamp(x, r.left, r.right), cy = std::clamp(y, r.top, r.bottom);
        // Distance from the centre, scaled to about -127 to 127. For the yoke's columns 81 to 158
        // the centre is 119: x = 119 gives 0, x = 81 gives -62 * 2 = -124, and x = 158 gives 64 *
        // 2 = 128, which the outer clamp holds at 127.
        p.controls.rollInput = std::clamp(((cx - (r.left + r.right) / 2) * 127 / (r.right - r.left)) * 2, -127, 127);
        p.controls.pitchInput = std::clamp(((cy - (r.top + r.bottom) / 2) * 127 / (r.bottom - r.top)) * 2, -127, 127);
    }
    if (p.controls.throttleActive && r.bottom > r.top) {
        // Measured upwards from the bottom edge. For rows 7 to 92, y = 92 gives 0, y = 50 gives 42
        // * 255 / 85 = 126 and y = 7 gives 255; captured drags beyond the ends are clamped.
        int32_t t = std::clamp((r.bottom - y) * 255 / (r.bottom - r.top), 0, 255);
        if (t != p.controls.throttle) {
            p.controls.throttle = t;
            if (p.window != platform::kNoWindow) platform::InvalidateWindow(p.window);
        }
    }
}

void PanelPointerUp(Panel& p, int x, int y, uint32_t now) {
    if (p.window != platform::kNoWindow && platform::Capture() == p.window) platform::ReleaseCapture();
    p.controls.yokeActive = p.controls.throttleActive = 0;
    for (const PanelButton& b : kPanelButtons) {
        if (!b.rect.Contains(x, y)) continue;
        if (p.helpMode) {
            p.captionText = foundation::StringText(b.description);
        } else if (b.code == kCodeYoke) {
            // A short touch that also ends on the yoke counts as a shot. The unsigned difference
            // stays right when the tick counter wraps round to 0 in between.
            if (now - p.tapTime < kTapTime) p.controls.tapFire = 1;
        } else if (b.code != kCodeThrottle) {
            const uint32_t held = now - p.pressTime;
            if (p.window != platform::kNoWindow && held < kShortestPress) {
                p.releasesDue.push_back(b.code);
                // Waits just for the rest of the shortest press. Without a window there is no
                // timer, so the key is let go at once.
                platform::SetTimer(p.window, kPanelReleaseTimerId, kShortestPress - held);
            } else {
                SetKey(b.code, false);
            }
        }
    }
}

bool UpdateGauges(Panel& p, const sim::SimObject* ship) {
    // The gauge positions are fixed, so a picture smaller than the standard panel is not drawn on
    // at all.
    if (!ship || p.bits.width < kPanelWidth || p.bits.height < kPanelHeightPixels) return false;
    const sim::SimObject& P = *ship;
    const sim::SimObject* T = P.target;
    const int32_t maxSpeed = P.params[fighter::kMaxSpeed];
    bool changed = false;
    if (T) {
        // Health of 50 percent gives 15 of the 30 columns.
        changed |= Gauge(p, &p.last.targetHealth, HealthPercent(*T) * 30 / 100,
                         [&](int32_t w) { HorizontalBar(p, 28, 20, 30, 8, w); });
        if (maxSpeed != 0) {
            bool known = false;
            int32_t speed = SpeedOf(*T, &known);
            // The target's speed is measured against the ship's own maximum: equal to it fills 20
            // columns, one and a half times fills all 30. The 64-bit product cannot overflow.
            int32_t w = std::min<int64_t>(int64_t{speed} * 20 / maxSpeed, 30);
            changed |= Gauge(p, &p.last.targetSpeed, w, [&](int32_t v) { HorizontalBar(p, 28, 28, 30, 8, v); });
        }
    }
    // The name is drawn only when the target changes. When it is lost, the last name and readings
    // stay in the picture.
    if (T != p.last.target) {
        p.last.target = T;
        if (T) {
            // Stays empty for a type number outside the table, which leaves just the black strip.
            std::string name;
            if (T->typeId >= 0 && T->typeId < sim::kObjectTypeCount)
                name = foundation::PickLanguageText(sim::ObjectTypeTable[T->typeId].displayName);
            if (name.size() > 15) name.resize(15);
            changed |= TextPart(p, [&] {
                ui::Canvas c = TextCanvas(p, kDarkGreen);
                // Clears the strip first, since a shorter name would not cover the end of a longer
                // one.
                ui::FillRect(c, {11, 38, 50, ui::CanvasFont(c).height}, ui::kBlack);
                ui::TextOut(c, 11, 38, name);
            });
        }
    }
    if (T) {
        bool known = false;
        int32_t speed = SpeedOf(*T, &known);
        char text[32];
        if (known)
            std::snprintf(text, sizeof text, "V: %d", speed);
        else
            std::snprintf(text, sizeof text, "V: ---");
        changed |= TextPart(p, [&] {
            ui::Canvas c = TextCanvas(p, kDarkGreen);
            ui::FillRect(c, {11, 50, 50, ui::CanvasFont(c).height}, ui::kBlack);
            ui::TextOut(c, 11, 50, text);
        });
    }
    changed |= Gauge(p, &p.last.laserEnergy,
                     static_cast<int32_t>(int64_t{P.params[fighter::kEnergyNow]} * 30 / LaserEnergyMax(P)),
                     [&](int32_t v) { VerticalBar(p, 145, 53, 7, 30, v); });
    // The maximum speed is a divisor here, and a zero also leaves the shield, hull and throttle
    // gauges as they are.
    if (maxSpeed != 0) {
        changed |= Gauge(p, &p.last.speed, static_cast<int32_t>(int64_t{P.params[fighter::kSpeedNow]} * 30 / maxSpeed),
                         [&](int32_t v) { VerticalBar(p, 87, 51, 7, 30, v); });
        // Full shields give 25, so 26 of the bar's 32 rows light up; values below zero are raised
        // to 0 and still show one row.
        if (int32_t most = P.params[fighter::kShields]; most != 0)
            changed |= Gauge(p, &p.last.shields,
                             std::max<int32_t>(0, static_cast<int32_t>(int64_t{P.params[fighter::kShieldsNow]} * 25 / most)),
                             [&](int32_t v) { VerticalBar(p, 87, 15, 7, 32, v); });
        if (int32_t most = P.params[fighter::kHull]; most != 0)
            changed |= Gauge(p, &p.last.hull,
                             std::max<int32_t>(0, static_cast<int32_t>(int64_t{P.params[fighter::kHullNow]} * 25 / most)),
                             [&](int32_t v) { VerticalBar(p, 146, 15, 7, 32, v); });
        // Maps 0 to 255 onto the 80 rows: 128 gives 40.
        changed |= Gauge(p, &p.last.throttle, std::clamp(P.throttle, 0, 255) * 80 / 255,
                         [&](int32_t v) { VerticalBar(p, 162, 10, 9, 80, v); });
    }
    // The clamp keeps the index into kBays valid for an unexpected bay number.
    const int32_t bay = std::clamp(P.missileBay, 0, 2);
    changed |= Gauge(p, &p.last.missileBay, bay, [&](int32_t b) {
        static constexpr PanelRect kBays[3] = {{174, 72, 193, 91}, {194, 72, 214, 91}, {215, 72, 235, 91}};
        // Wipes all three bay buttons first, which removes the old frame whichever bay had it.
        Restore(p, 174, 72, 235, 91);
        ThickFrame(p, kBays[b].left, kBays[b].top, kBays[b].right, kBays[b].bottom);
    });
    // Position and size here, unlike the corner pairs of kBays above.
    static constexpr platform::Rect kCounts[3] = {{115, 37, 11, 14}, {104, 58, 8, 16}, {128, 58, 7, 16}};
    // Redrawn on each call, because the colours depend on the chosen bay as well as on the counts;
    // TextPart sees whether anything changed.
    changed |= TextPart(p, [&] {
        for (int i = 0; i < 3; ++i) {
            p.last.missiles[i] = P.params[fighter::kBay1Now + i];
            char text[16];
            std::snprintf(text, sizeof text, "%d", p.last.missiles[i]);
            ui::Canvas c = TextCanvas(p, i == bay ? kYellow : ui::kWhite);
            ui::DrawText(c, text, kCounts[i], ui::kTextCenter | ui::kTextSingleLine | ui::kTextVCenter);
        }
    });
    // A zero flag puts the frame on the G button, any other value takes it off.
    changed |= Gauge(p, &p.last.linkedFire, P.params[fighter::kAlternate], [&](int32_t flag) {
        if (flag == 0)
            ThickFrame(p, 215, 11, 235, 30);
        else
            Restore(p, 215, 11, 235, 30);
    });
    return changed;
}

// Sets the pen, brush and text colours on the caller's canvas and leaves them so.
void DrawViewKeypad(ui::Canvas& canvas) {
    canvas.pen = {ui::kWhite, false};
    canvas.brush = {ui::kBlack, true};
    canvas.textColour = ui::kWhite;
    canvas.transparent = true;
    for (const PanelButton& b : kKeypadButtons) {
        // Turns the two corners into the position and size that the drawing calls take.
        platform::Rect r{b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top};
        ui::Rectangle(canvas, r);
        ui::DrawText(canvas, b.label, r, ui::kTextCenter | ui::kTextSingleLine | ui::kTextVCenter);
    }
}

// Passes presses and releases straight on, without the shortest-press delay of the main panel. In
// help mode no key is sent, and the caption changes on release.
void ViewKeypadTouch(Panel& p, bool down, int x, int y) {
    for (const PanelButton& b : kKeypadButtons) {
        if (!b.rect.Contains(x, y)) continue;
        if (!p.helpMode)
            SetKey(b.code, down);
        else if (!down && b.description != 0)
            p.captionText = foundation::StringText(b.description);
    }
}

}  // namespace hud
