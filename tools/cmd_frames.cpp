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
    tool::FrameChoice choice;
    tool::FrameSink sink = nullptr;  // given every frame drawn instead of a PNG
    void* context = nullptr;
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

bool Chosen(const sim::Universe& u) {
    const tool::FrameChoice& c = gPictures.choice;
    return (c.fromMs < 0 || u.missionTime >= c.fromMs) && (c.toMs < 0 || u.missionTime <= c.toMs);
}

void PaintAndKeep(sim::SimWindow& window) {
    if (!window.universe) return;
    sim::Universe& u = *window.universe;
    if (!Chosen(u) || gPictures.painted++ % gPictures.every != 0) {
        sim::FrameUpkeep(u);
        return;
    }
    sim::DrawnFrame(u, [](sim::Universe& u, void*) {
        // As flown: without what the film player draws over a film (its time, subtitles).
        const int32_t playing = u.playingFilm;
        if (gPictures.choice.asFlown) u.playingFilm = 0;
        if (gPictures.sink) {
            if (render::FrameBuffer* fb = DrawingBuffer()) {
                hud::DrawView(u, *fb, u.activeView);
                gPictures.sink(*fb, u, gPictures.context);
            }
        } else if (gPictures.folder.empty()) {
            if (render::FrameBuffer* fb = DrawingBuffer()) hud::DrawView(u, *fb, u.activeView);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", gPictures.painted - 1);
            std::string why;
            if (!hud::RenderViewToPng(u, u.activeView, kViewWidth, kViewHeight, gPictures.folder + name, &why))
                platform::LogWarning("%s", why.c_str());
        }
        u.playingFilm = playing;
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

sim::SimHost FramePicturesHost(const std::string& folder, int every, const FrameChoice& choice) {
    gPictures = Pictures{folder, every < 1 ? 1 : every, 0, choice};
    UseGamePictureSettings();
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

sim::SimHost FrameSinkHost(FrameSink sink, void* context, int every, const FrameChoice& choice) {
    gPictures = Pictures{{}, every < 1 ? 1 : every, 0, choice, sink, context};
    UseGamePictureSettings();
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

int FrameWidth() { return kViewWidth; }
int FrameHeight() { return kViewHeight; }

sim::SimHost FrameDrawingHost() {
    gPictures = Pictures{};
    UseGamePictureSettings();
    sim::SimHost host;
    host.repaintViews = PaintAndKeep;
    return host;
}

}  // namespace tool
