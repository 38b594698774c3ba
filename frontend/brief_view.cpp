/*
 * Runs the briefing map window. Each window owns a BriefView, made on the create message, reached
 * through the window's user data and deleted on the destroy message. BriefViewProc turns messages
 * and timer ticks into changes of `page`, `step` and `advancing`, then invalidates the window;
 * nothing is drawn until the paint message arrives. Paint then rebuilds the whole small map from
 * that state and stretches it over the window. A briefing given by the caller is only pointed to,
 * so it must stay alive until another is set or the window is gone.
 */
#include "frontend/brief_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "assets/images.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "platform/random.h"
#include "render/palette.h"
#include "ui/controls.h"
#include "ui/draw.h"

namespace frontend {
namespace {

constexpr int kRendererColourOffset = 10;  // image pixels are stored below the renderer's colours
constexpr uint8_t kTransparentPixel = 247;  // as stored, before the offset
constexpr int kBracketStroke = 8;
constexpr int kLargestHalf = 42, kHalfStep = 6, kSmallestHalf = 18;
constexpr int kLabelRight = 16, kLabelUp = 8;
constexpr int kGridStep = 20;
constexpr int kFarOff = 1000;  // a marker further off the map is drawn there: nothing shows
constexpr ui::Rgb kStarGrey{128, 128, 128};
constexpr ui::Rgb kLabelRed{255, 0, 0};

struct BriefView {
    platform::WindowHandle window = platform::kNoWindow;
    // Can point into this same object, so a BriefView must not be copied or moved.
    const assets::Briefing* briefing = nullptr;  // the caller's, or `own`
    assets::Briefing own;
    int page = 0;
    int step = kAnimationSteps;
    bool advancing = false;
    uint32_t pageStart = 0;
    // Chosen once at creation, so the sky stays the same from one repaint to the next.
    int starX[kMapStars] = {};
    int starY[kMapStars] = {};
    std::vector<assets::IabImage> icons;
    ui::Bitmap32 map;
    ui::WindowSurface surface;
};

// The class is checked before the cast, because another class's user data need not be a BriefView.
BriefView* State(platform::WindowHandle window) {
    if (!platform::IsWindow(window) || platform::WindowClass(window) != "BRIEFVIEW") return nullptr;
    return static_cast<BriefView*>(ui::UserData(window));
}

// `briefing` is never null here: creation points it at `own`, and so does a set message without a
// briefing.
int PageCount(const BriefView& v) { return static_cast<int>(v.briefing->pages.size()); }

void Notify(const BriefView& v, uint32_t message, intptr_t wParam) {
    platform::WindowHandle parent = platform::WindowParent(v.window);
    if (platform::IsWindow(parent)) platform::SendMessage(parent, message, wParam, 0);
}

// Stops at the first file that is missing or unreadable, since skipping it would shift the later
// icons away from the numbers markers use. A marker whose icon was not loaded still gets its
// label.
void LoadIcons(BriefView& v) {
    for (int i = 0; i < kMaxMarkerIcons; ++i) {
        std::vector<uint8_t> bytes;
        assets::IabImage icon;
        if (!foundation::ReadDataFile(MarkerIconFile(i), &bytes) ||
            !assets::ReadIab(bytes.data(), bytes.size(), 0, &icon))
            break;
        v.icons.push_back(std::move(icon));
    }
}

void DrawIcon(ui::Canvas& canvas, const assets::IabImage& icon, int cx, int cy) {
    const platform::Rgb* palette = render::ShownPalette();
    const int left = cx - icon.width / 2, top = cy - icon.height / 2;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            uint8_t p = icon.pixels[static_cast<size_t>(y) * icon.width + x];
            // The transparent value is compared as stored, before the offset. The sum wraps at
            // 256: stored 5 takes palette entry 15, stored 250 takes entry 4.
            if (p != kTransparentPixel) ui::SetPixel(canvas, left + x, top + y, palette[static_cast<uint8_t>(p + kRendererColourOffset)]);
        }
}

void Stroke(ui::Canvas& canvas, int x0, int y0, int x1, int y1) {
    ui::MoveTo(canvas, x0, y0);
    ui::LineTo(canvas, x1, y1);
}

// Four corners, each two strokes running from the corner along its edges.
void Brackets(ui::Canvas& canvas, int x, int y, int half) {
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            // The strokes run back towards the centre. With half 18 around (80, 50), the upper
            // left corner is (62, 32), with strokes to (70, 32) and (62, 40).
            const int cx = x + sx * half, cy = y + sy * half;
            Stroke(canvas, cx, cy, cx - sx * kBracketStroke, cy);
            Stroke(canvas, cx, cy, cx, cy - sy * kBracketStroke);
        }
}

// Also keeps the label and bracket offsets added later from overflowing on extreme coordinates.
int Near(int32_t coordinate) { return std::clamp(coordinate, -kFarOff, kFarOff); }

// Later steps draw over earlier ones: stars, grid, markers with labels, then the brackets on top.
void DrawMap(BriefView& v) {
    ui::ResizeBitmap(&v.map, kMapWidth, kMapHeight);
    ui::Canvas canvas = ui::CanvasFor(&v.map);
    for (int i = 0; i < kMapStars; ++i) ui::SetPixel(canvas, v.starX[i], v.starY[i], kStarGrey);
    canvas.pen.colour = ui::kWhite;
    for (int x = 0; x < kMapWidth; x += kGridStep) Stroke(canvas, x, 0, x, kMapHeight);
    for (int y = 0; y < kMapHeight; y += kGridStep) Stroke(canvas, 0, y, kMapWidth, y);
    const assets::Briefing& b = *v.briefing;
    canvas.transparent = true;
    canvas.textColour = kLabelRed;
    for (const assets::BriefingMarker& m : b.markers) {
        // Markers accumulate: one numbered 2 appears on page 2 and stays on the later pages.
        if (m.number > v.page) continue;
        const int x = Near(m.x), y = Near(m.y);
        if (m.icon >= 0 && m.icon < static_cast<int>(v.icons.size())) DrawIcon(canvas, v.icons[m.icon], x, y);
        if (m.label[0]) {
            // The label may fill its array without a closing NUL, so its length is bounded.
            std::string label(m.label, strnlen(m.label, sizeof m.label));
            ui::TextOut(canvas, x + kLabelRight, y - kLabelUp, foundation::PickLanguageText(label));
        }
    }
    // The page test matters for a briefing without pages, where kMsgBriefStart still sets page 0
    // and step 0.
    if (v.step < kAnimationSteps && v.page < PageCount(v)) {
        const assets::BriefingPage& page = b.pages[static_cast<size_t>(v.page)];
        const int count = std::clamp(page.highlightCount, 0, assets::kMaxPageHighlights);
        for (int h : HighlightHalfSizes(v.step))
            for (int i = 0; i < count; ++i) {
                const int marker = page.highlights[i];
                if (marker < 0 || marker >= static_cast<int>(b.markers.size())) continue;
                const assets::BriefingMarker& m = b.markers[static_cast<size_t>(marker)];
                Brackets(canvas, Near(m.x), Near(m.y), h);
            }
    }
}

void Paint(BriefView& v) {
    DrawMap(v);
    ui::Canvas canvas = ui::BeginPaint(&v.surface, v.window);
    platform::Rect r = platform::WindowRect(v.window);
    for (int y = 0; y < r.height; ++y) {
        // Nearest-pixel scaling: in a window 200 high, row 150 shows map row 150 * 100 / 200 = 75.
        // A height of 0 never reaches the division.
        const int my = y * kMapHeight / r.height;
        for (int x = 0; x < r.width; ++x) {
            const uint32_t p = v.map.pixels[static_cast<size_t>(my) * kMapWidth + x * kMapWidth / r.width];
            ui::SetPixel(canvas, x, y, {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }
    ui::EndPaint(&v.surface, v.window);
}

// Restarts both the animation and the five seconds, so a page reached by hand also gets its full
// time. It neither changes `advancing` nor tells the parent; callers do that where needed.
void ShowPage(BriefView& v, int page) {
    v.page = page;
    v.step = 0;
    v.pageStart = platform::TickCount();
    platform::InvalidateWindow(v.window);
}

// The page is turned before the step is counted, so a new page reaches step 1 within the same
// tick. The last page also gets its full time before the stop is reported. The change from step 7
// to 8 still repaints, which removes the last brackets.
void Tick(BriefView& v) {
    if (v.advancing && platform::TickCount() - v.pageStart > kBriefPageMs) {
        if (v.page + 1 < PageCount(v)) {
            ShowPage(v, v.page + 1);
            Notify(v, kMsgBriefPage, v.page);
        } else {
            v.advancing = false;
            v.step = kAnimationSteps;
            platform::InvalidateWindow(v.window);
            Notify(v, kMsgBriefStop, 0);
        }
    }
    if (v.step < kAnimationSteps) {
        ++v.step;
        platform::InvalidateWindow(v.window);
    }
}

intptr_t BriefViewProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    BriefView* v = State(window);
    switch (message) {
        case platform::kMsgCreate: {
            auto* state = new BriefView;
            state->window = window;
            for (int i = 0; i < kMapStars; ++i) {
                // A Rand() of 32767 would give 160, one past the last column, hence the limit.
                state->starX[i] = std::min(platform::Rand() * kMapWidth / 32767, kMapWidth - 1);
                state->starY[i] = std::min(platform::Rand() * kMapHeight / 32767, kMapHeight - 1);
            }
            state->own.markerCapacity = 100;
            state->briefing = &state->own;
            LoadIcons(*state);
            ui::SetUserData(window, state);
            platform::SetTimer(window, kBriefTimerId, kBriefTimerMs);
            return 0;
        }
        case platform::kMsgDestroy:
            platform::KillTimer(window, kBriefTimerId);
            delete v;
            ui::SetUserData(window, nullptr);
            return 0;
        case platform::kMsgPaint:
            if (v) Paint(*v);
            return 0;
        case platform::kMsgTimer:
            if (v && static_cast<uint32_t>(wParam) == kBriefTimerId) Tick(*v);
            return 0;
        default:
            break;
    }
    // The messages below need the state; those above must also work without it.
    if (!v) return 0;
    switch (message) {
        case kMsgBriefStop:
            v->advancing = false;
            return 0;
        case kMsgBriefStart:
            v->advancing = true;
            ShowPage(*v, 0);
            Notify(*v, kMsgBriefPage, 0);
            return 0;
        case kMsgBriefNext:
            // The answer tells the sender whether the page moved, so no kMsgBriefPage is sent.
            if (v->page + 1 >= PageCount(*v)) return 0;
            ShowPage(*v, v->page + 1);
            return 1;
        case kMsgBriefPrevious:
            ShowPage(*v, std::max(v->page - 1, 0));
            return 0;
        case kMsgBriefFirst:
            ShowPage(*v, 0);
            return 0;
        case kMsgBriefSet: {
            const auto* given = reinterpret_cast<const assets::Briefing*>(lParam);
            v->own = {};
            v->own.markerCapacity = 100;
            v->briefing = given ? given : &v->own;
            v->page = 0;
            // The new briefing opens on page 0 without brackets; kMsgBriefStart sets the
            // presentation going.
            v->step = kAnimationSteps;
            platform::InvalidateWindow(window);
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

// The squares first build up inwards, then vanish from the outside. Step 1 gives 42, step 2 gives
// 42 and 36, step 3 adds 30; step 4 gives all five from 42 to 18, step 5 starts at 36, and step 7
// leaves 24 and 18.
std::vector<int> HighlightHalfSizes(int step) {
    std::vector<int> halves;
    if (step >= 1 && step <= 3)
        for (int i = 0; i < step; ++i) halves.push_back(kLargestHalf - kHalfStep * i);
    else if (step >= 4 && step < kAnimationSteps)
        for (int h = kLargestHalf - kHalfStep * (step - 4); h >= kSmallestHalf; h -= kHalfStep) halves.push_back(h);
    return halves;
}

std::string MarkerIconFile(int index) {
    char name[24];
    std::snprintf(name, sizeof name, "ico%d.iab", kFirstMarkerIcon + index);
    return name;
}

void RegisterBriefViewClass() { ui::RegisterWindowClass("BRIEFVIEW", BriefViewProc); }

int BriefViewPage(platform::WindowHandle window) {
    const BriefView* v = State(window);
    return v ? v->page : -1;
}

int BriefViewStep(platform::WindowHandle window) {
    const BriefView* v = State(window);
    return v ? v->step : -1;
}

}  // namespace frontend
