#include "frontend/paintplane.h"

#include "hud/draw_view.h"
#include "platform/windows.h"
#include "render/framebuffer.h"
#include "sim/events.h"
#include "sim/frame.h"

namespace frontend {
namespace {

intptr_t ViewProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    if (message == platform::kMsgDestroy) {
        auto* surface = static_cast<render::FrameBuffer*>(platform::WindowData(window));
        if (surface) render::FrameBufferDestroy(*surface);
        delete surface;
        platform::SetWindowData(window, nullptr);
    }
    return 0;
}

platform::WindowHandle CreateViewWindow(sim::SimWindow& sw) {
    platform::Rect r = platform::WindowRect(sw.window);
    platform::WindowHandle view = platform::CreateWindow(
        "PAINTPLANE", sw.window, {0, 0, r.width, r.height - sim::kPanelHeight}, ViewProc, nullptr);
    if (view == platform::kNoWindow) return view;
    // Without a surface the frames still do their work (RepaintViews), undrawn.
    auto* surface = new render::FrameBuffer;
    if (render::FrameBufferCreate(*surface, view, 0, 0)) {
        platform::SetWindowData(view, surface);
    } else {
        delete surface;
    }
    return view;
}

// A painted frame: the frame's work, the active view drawn and shown with the sun's tint,
// then the centre message's timers age, as FrameUpkeep does for undrawn frames.
void RepaintViews(sim::SimWindow& sw) {
    if (!sw.universe) return;
    sim::Universe& u = *sw.universe;
    auto* surface = platform::IsWindow(sw.viewWindows[0])
                        ? static_cast<render::FrameBuffer*>(platform::WindowData(sw.viewWindows[0]))
                        : nullptr;
    if (!surface || !surface->pixels) {
        sim::FrameUpkeep(u);
        return;
    }
    sim::AdvanceFrame(u, u.activeView);
    hud::DrawView(u, *surface, u.activeView);
    render::FrameBufferPresent(*surface, u.views[u.activeView].sunTint);
    sim::AgeCentreMessage(u, u.frameTime);
}

}  // namespace

sim::SimHost MissionHost() {
    sim::SimHost host;
    host.createViewWindow = CreateViewWindow;
    host.repaintViews = RepaintViews;
    return host;
}

}  // namespace frontend
