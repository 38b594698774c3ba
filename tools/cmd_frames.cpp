// Frame pictures of a running simulation: a painted frame drawn by the game's own view frame
// and written as PNG, every Nth frame, for orvex-tool sim --frames and film render.
#include <cstdio>
#include <string>

#include "foundation/engine.h"
#include "foundation/options.h"
#include "hud/draw_view.h"
#include "platform/log.h"
#include "render/framebuffer.h"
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
    sim::DrawnFrame(u, [](sim::Universe& u, void*) {
        if (gPictures.folder.empty()) {
            if (render::FrameBuffer* fb = DrawingBuffer()) hud::DrawView(u, *fb, u.activeView);
            return;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", gPictures.painted - 1);
        std::string why;
        if (!hud::RenderViewToPng(u, u.activeView, kViewWidth, kViewHeight, gPictures.folder + name, &why))
            platform::LogWarning("%s", why.c_str());
    }, nullptr);
}

// The picture settings the game applies when a mission starts (read from the settings
// store, never written), so that the tools' frames are the game's. Only what changes the
// picture is taken: the simulation runs on the engine variables it had.
void UseGamePictureSettings() {
    const foundation::EngineVars kept = foundation::gEngine;
    foundation::Options options;
    foundation::LoadOptions(options);
    foundation::ApplyOptions(options);
    const foundation::EngineVars game = foundation::gEngine;
    foundation::gEngine = kept;
    foundation::EngineVars& e = foundation::gEngine;
    e.renderMode = game.renderMode;
    e.detailDistance1 = game.detailDistance1;
    e.detailDistance2 = game.detailDistance2;
    e.detailDistance3 = game.detailDistance3;
    for (int i = 0; i < 6; ++i) e.planetThresholds[i] = game.planetThresholds[i];
    e.textureQuality = game.textureQuality;
    e.gouraud = game.gouraud;
    e.fillSolid = game.fillSolid;
    e.milkyWay = game.milkyWay;
    e.constellations = game.constellations;
    e.engineGlow = game.engineGlow;
    e.internalView = game.internalView;
    e.light = game.light;
    e.debris = game.debris;
    e.sunBlind = game.sunBlind;
}

}  // namespace

namespace tool {

sim::SimHost FramePicturesHost(const std::string& folder, int every) {
    gPictures = Pictures{folder, every < 1 ? 1 : every, 0};
    UseGamePictureSettings();
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

sim::SimHost FrameDrawingHost() {
    gPictures = Pictures{};
    UseGamePictureSettings();
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

}  // namespace tool
