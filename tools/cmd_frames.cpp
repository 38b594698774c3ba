// Frame pictures of a running simulation: a painted frame drawn by the game's own view frame
// and written as PNG, every Nth frame, for orvex-tool sim --frames and film render.
#include <cstdio>
#include <string>

#include "hud/draw_view.h"
#include "platform/log.h"
#include "sim/events.h"
#include "sim/master.h"
#include "sim/seams.h"
#include "tools/tool.h"

namespace {

// The 3D view window of a mission: the screen less the 100-pixel instrument panel.
constexpr int kViewWidth = 240;
constexpr int kViewHeight = 320 - sim::kPanelHeight;

struct Pictures {
    std::string folder;
    int every = 1;
    int painted = 0;
} gPictures;

void PaintAndKeep(sim::SimWindow& window) {
    if (!window.universe) return;
    sim::Universe& u = *window.universe;
    if (gPictures.painted++ % gPictures.every != 0) {
        sim::FrameUpkeep(u);
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", gPictures.painted - 1);
    std::string why;
    // Drawing the frame does its frame work; only the centre message is left to age.
    if (!hud::RenderViewToPng(u, u.activeView, kViewWidth, kViewHeight, gPictures.folder + name, &why))
        platform::LogWarning("%s", why.c_str());
    sim::AgeCentreMessage(u, u.frameTime);
}

}  // namespace

namespace tool {

void StartFramePictures(const std::string& folder, int every) {
    gPictures = Pictures{folder, every < 1 ? 1 : every, 0};
    sim::gServiceSeams.repaintViews = PaintAndKeep;
}

}  // namespace tool
