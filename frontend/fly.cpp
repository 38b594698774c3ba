#include "frontend/fly.h"

#include <cstdio>
#include <memory>

#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "foundation/language.h"
#include "foundation/options.h"
#include "hud/draw_view.h"
#include "assets/scenery.h"
#include "audio/mixer.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "render/framebuffer.h"
#include "render/palette.h"
#include "sim/events.h"
#include "sim/frame.h"
#include "sim/master.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "ui/dialog.h"

namespace frontend {
namespace {

// The view window's surface; one view window at a time.
render::FrameBuffer gViewSurface;

intptr_t MainProc(platform::WindowHandle, uint32_t message, intptr_t, intptr_t) {
    if (message == sim::kMsgMissionOver || message == sim::kMsgAbandon) platform::PostQuit(0);
    return 0;
}

intptr_t ViewProc(platform::WindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }

platform::WindowHandle CreateViewWindow(sim::SimWindow& sw) {
    platform::Rect r = platform::WindowRect(sw.window);
    platform::WindowHandle view = platform::CreateWindow(
        "PAINTPLANE", sw.window, {0, 0, r.width, r.height - sim::kPanelHeight}, ViewProc, nullptr);
    render::FrameBufferDestroy(gViewSurface);
    // Without a surface the frames still do their work (RepaintViews), undrawn.
    if (view != platform::kNoWindow) render::FrameBufferCreate(gViewSurface, view, 0, 0);
    return view;
}

// A painted frame: the frame's work, the active view drawn and shown with the sun's tint,
// then the centre message's timers age, as FrameUpkeep does for undrawn frames.
void RepaintViews(sim::SimWindow& sw) {
    if (!sw.universe) return;
    sim::Universe& u = *sw.universe;
    if (!gViewSurface.pixels) {
        sim::FrameUpkeep(u);
        return;
    }
    sim::AdvanceFrame(u, u.activeView);
    hud::DrawView(u, gViewSurface, u.activeView);
    render::FrameBufferPresent(gViewSurface, u.views[u.activeView].sunTint);
    sim::AgeCentreMessage(u, u.frameTime);
}

}  // namespace

int FlyMission(const std::string& path, const MessageLoop& loop) {
    foundation::LoadLanguageIndex();
    foundation::InitFolders();
    foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");
    // Boxes are drawn as dialogs of the window system, in the controls' fonts.
    ui::LoadStockFonts();
    ui::InstallMessageBoxes();
    foundation::Options options;
    foundation::LoadOptions(options);
    foundation::ApplyOptions(options);
    render::BuildPalette(1.0, options.light);
    sim::ReadObjectTypeNames();
    sim::LoadPreloadedTypes();
    hud::LoadViewData();

    auto scenery = std::make_unique<assets::Scenery>();
    std::string why;
    bool loaded = assets::loadSceneryPath(platform::Utf8ToCp1252(path), *scenery, &why) ==
                  assets::SceneryLoad::Loaded;
    if (!loaded) {
        std::fprintf(stderr, "orvex: cannot fly %s%s%s\n", path.c_str(), why.empty() ? "" : ": ", why.c_str());
        return 1;
    }

    platform::WindowHandle main = platform::CreateWindow(
        "ORVEXMAIN", platform::kNoWindow, {0, 0, platform::kScreenWidth, platform::kScreenHeight}, MainProc, nullptr);
    audio::MixerInit(audio::gSoundMixer, main, 8, 16);
    audio::LoadStartupSounds(audio::gSoundMixer);
    sim::SimHost host;
    host.createViewWindow = CreateViewWindow;
    host.repaintViews = RepaintViews;
    platform::WindowHandle mission = sim::OpenMissionWindow(main, scenery.get(), host);
    int code = 0;
    if (sim::SimWindow* sw = sim::SimWindowOf(mission)) {
        // A scripted run leaves the player's last film ("camera.fli") alone.
        if (loop.leaveGameFolder && sw->universe) sw->universe->recorder.savesCameraFilm = false;
        sim::StartSimTimer(sw, sim::kDefaultTimerPeriod);
        code = loop.run(loop.context);
    } else {
        code = 1;
    }
    platform::DestroyWindow(main);
    assets::sceneryRelease(*scenery);
    render::FrameBufferDestroy(gViewSurface);
    audio::MixerShutdown(audio::gSoundMixer);
    sim::ReleaseAllObjectTypes();
    return code;
}

}  // namespace frontend
