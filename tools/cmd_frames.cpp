// Frame pictures of a running simulation: a painted frame drawn by the game's own view frame
// and written as PNG, every Nth frame, for orvex-tool sim --frames and film render.
#include <cstdio>
#include <string>

#include "hud/draw_view.h"
#include "platform/log.h"
#include "render/framebuffer.h"
#include "sim/events.h"
#include "sim/frame.h"
#include "sim/master.h"
#include "tools/tool.h"

namespace {

// The 3D view window of a mission: the screen less the 100-pixel instrument panel.
constexpr int kViewWidth = 240;
constexpr int kViewHeight = 320 - sim::kPanelHeight;

struct Pictures {
    std::string folder;  // empty: frames are drawn and not written
    int every = 1;
    int painted = 0;
} gPictures;

render::FrameBuffer* DrawingBuffer() {
    static render::FrameBuffer* fb = [] {
        auto* made = new render::FrameBuffer;
        if (!render::FrameBufferCreate(*made, platform::kNoWindow, kViewWidth, kViewHeight)) {
            delete made;
            return static_cast<render::FrameBuffer*>(nullptr);
        }
        return made;
    }();
    return fb;
}

void PaintAndKeep(sim::SimWindow& window) {
    if (!window.universe) return;
    sim::Universe& u = *window.universe;
    if (gPictures.painted++ % gPictures.every != 0) {
        sim::FrameUpkeep(u);
        return;
    }
    // The frame's work, its picture, then the centre message ages, as in FrameUpkeep.
    sim::AdvanceFrame(u, u.activeView);
    if (gPictures.folder.empty()) {
        if (render::FrameBuffer* fb = DrawingBuffer()) hud::DrawView(u, *fb, u.activeView);
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", gPictures.painted - 1);
        std::string why;
        if (!hud::RenderViewToPng(u, u.activeView, kViewWidth, kViewHeight, gPictures.folder + name, &why))
            platform::LogWarning("%s", why.c_str());
    }
    sim::AgeCentreMessage(u, u.frameTime);
}

}  // namespace

namespace tool {

sim::SimHost FramePicturesHost(const std::string& folder, int every) {
    gPictures = Pictures{folder, every < 1 ? 1 : every, 0};
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

sim::SimHost FrameDrawingHost() {
    gPictures = Pictures{};
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

}  // namespace tool
