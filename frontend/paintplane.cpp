#include "frontend/paintplane.h"

#include "foundation/language.h"
#include "hud/draw_view.h"
#include "hud/panel.h"
#include "platform/windows.h"
#include "render/framebuffer.h"
#include "sim/input.h"
#include "ui/dialog.h"

namespace frontend {
namespace {

ViewPane* PaneOf(platform::WindowHandle window) {
    if (!platform::IsWindow(window) || platform::WindowClass(window) != "PAINTPLANE") return nullptr;
    return static_cast<ViewPane*>(platform::WindowData(window));
}

hud::Panel* PanelOfPane(const ViewPane& pane) {
    if (!pane.universe) return nullptr;
    sim::SimWindow* sw = sim::SimWindowOf(pane.universe->window);
    return sw ? hud::PanelOf(sw->panelWindow) : nullptr;
}

// Whether the key reference is up; its own OK button may have closed it meanwhile.
bool KeyReferenceOpen(ViewPane& pane) {
    if (pane.keyReference != platform::kNoWindow && !ui::IsDialog(pane.keyReference))
        pane.keyReference = platform::kNoWindow;
    return pane.keyReference != platform::kNoWindow;
}

void CloseKeyReference(ViewPane& pane) {
    if (pane.keyReference == platform::kNoWindow) return;
    if (platform::IsWindow(pane.keyReference)) ui::EndDialog(pane.keyReference, 0);
    pane.keyReference = platform::kNoWindow;
}

intptr_t ViewProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t lParam) {
    ViewPane* pane = PaneOf(window);
    if (!pane) return 0;
    switch (message) {
        case platform::kMsgSize: SizeViewPane(*pane); return 0;
        case platform::kMsgPointerDown:
        case platform::kMsgPointerUp:
            ViewPaneTouch(*pane, message == platform::kMsgPointerDown, platform::PointX(lParam),
                          platform::PointY(lParam));
            return 0;
        case platform::kMsgSecondaryDoubleClick:
            if (platform::Capture() == window) platform::ReleaseCapture();
            return 0;
        case platform::kMsgDestroy:
            CloseKeyReference(*pane);
            if (platform::Capture() == window) platform::ReleaseCapture();
            render::FrameBufferDestroy(pane->surface);
            platform::SetWindowData(window, nullptr);
            delete pane;
            return 0;
        default: return 0;
    }
}

platform::WindowHandle CreateViewWindow(sim::SimWindow& sw) {
    platform::Rect r = platform::WindowRect(sw.window);
    auto* pane = new ViewPane;
    pane->universe = sw.universe.get();
    platform::WindowHandle view = platform::CreateWindow(
        "PAINTPLANE", sw.window, {0, 0, r.width, r.height - sim::kPanelHeight}, ViewProc, pane);
    if (view == platform::kNoWindow) {
        delete pane;
        return view;
    }
    pane->window = view;
    platform::SetWindowData(view, pane);
    // Without a surface the frames still do their work (RepaintViews), undrawn.
    SizeViewPane(*pane);
    // The universe is made after the panel: the player's controller reaches it from here on.
    if (hud::Panel* panel = hud::PanelOf(sw.panelWindow))
        if (sw.universe) sw.universe->panel = &panel->controls;
    return view;
}

platform::WindowHandle CreatePanelWindow(sim::SimWindow& sw) { return hud::CreatePanel(sw); }

// A painted frame: the active view drawn and shown with the sun's tint (DrawnFrame does the
// frame's work around it). The settings are not applied again here: the mission applied them
// at its start and no screen can change them while it runs, and a film's own options record
// (impact, difficulty, invulnerability) must hold for the whole replay.
void RepaintViews(sim::SimWindow& sw) {
    if (!sw.universe) return;
    sim::Universe& u = *sw.universe;
    ViewPane* pane = PaneOf(sw.viewWindows[0]);
    if (pane && KeyReferenceOpen(*pane) && !platform::KeyStates()[sim::kKeyF1]) {
        CloseKeyReference(*pane);
        platform::SetFocus(sw.window);
        if (platform::IsWindow(sw.panelWindow)) platform::InvalidateWindow(sw.panelWindow);
    }
    if (!pane || !pane->surface.pixels) {
        sim::FrameUpkeep(u);
        return;
    }
    sim::DrawnFrame(u, [](sim::Universe& u, void* context) {
        ViewPane& pane = *static_cast<ViewPane*>(context);
        hud::DrawView(u, pane.surface, u.activeView);
        render::FrameBufferPresent(pane.surface, u.views[u.activeView].sunTint);
        if (pane.touching) {
            ui::WindowSurface overlay;
            ui::Canvas canvas = ui::BeginPaint(&overlay, pane.window);
            hud::DrawViewKeypad(canvas);
            ui::EndPaint(&overlay, pane.window);
        }
        // The sheet stands over the view: the frame just drawn went over it.
        if (KeyReferenceOpen(pane)) platform::InvalidateWindow(pane.keyReference);
    }, pane);
}

// The key reference sheet in the interface language, over the mission while F1 stays down:
// modeless, so the mission and the keys go on meanwhile.
void ShowKeyReference(sim::SimWindow& sw) {
    ViewPane* pane = PaneOf(sw.viewWindows[0]);
    if (!pane || KeyReferenceOpen(*pane)) return;
    const ui::DialogTemplate* sheet = ui::FindDialogTemplate(ui::kKeysDialog + foundation::LanguageIndex());
    if (!sheet) return;
    pane->keyReference = ui::CreateDialog(sw.window, *sheet, ui::SplashDialogProc);
    platform::SetFocus(sw.window);
}

}  // namespace

void SizeViewPane(ViewPane& pane) {
    platform::Rect r = platform::WindowRect(pane.window);
    if (r.width <= 0 || r.height <= 0 || pane.surface.pixels) return;
    render::FrameBufferDestroy(pane.surface);
    render::FrameBufferCreate(pane.surface, pane.window, 0, 0);
}

void ViewPaneTouch(ViewPane& pane, bool down, int x, int y) {
    if (down) {
        platform::SetCapture(pane.window);
        pane.touching = true;
    } else {
        if (platform::Capture() == pane.window) platform::ReleaseCapture();
        pane.touching = false;
    }
    if (hud::Panel* panel = PanelOfPane(pane)) hud::ViewKeypadTouch(*panel, down, x, y);
}

ViewPane* ViewPaneOf(platform::WindowHandle window) { return PaneOf(window); }

sim::SimHost MissionHost() {
    sim::SimHost host;
    host.createViewWindow = CreateViewWindow;
    host.createPanel = CreatePanelWindow;
    host.repaintViews = RepaintViews;
    host.showKeyReference = ShowKeyReference;
    return host;
}

}  // namespace frontend
