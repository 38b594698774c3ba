/*
 * Brings up the game's folders, data, palette and sound, and flies one scenery from load to exit
 * code. FlyMission runs the shared steps in order, opens the mission under a bare main window and
 * hands control to the caller's loop. The end of the mission reaches MainProc, which posts the
 * quit that lets the loop return; ShutDown then takes things down.
 */
#include "frontend/fly.h"

#include <cstdio>
#include <memory>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "foundation/engine.h"
#include "foundation/language.h"
#include "foundation/options.h"
#include "frontend/paintplane.h"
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
#include "ui/font.h"

namespace frontend {
namespace {

intptr_t MainProc(platform::WindowHandle, uint32_t message, intptr_t, intptr_t) {
    // Both a finished and an abandoned mission quit with code 0.
    if (message == sim::kMsgMissionOver || message == sim::kMsgAbandon) platform::PostQuit(0);
    return 0;
}

}  // namespace

bool DataFolderFound() {
    std::string missing;
    if (foundation::CheckDataFolder(&missing)) {
        // A save of the last film killed half-way left its temporary beside it.
        platform::RemoveStaleTemporaries(foundation::FilmsFolder() + "camera.fli");
        return true;
    }
    std::fprintf(stderr, "orvex: %s\n", missing.c_str());
    foundation::ShowError(missing);
    return false;
}

// The order matters: the store's path comes from the folders just set, and the data check comes
// last because its failure is reported in a box, which needs the fonts and message boxes
// installed.
bool OpenGameData(const foundation::FolderChoice& folders, bool leaveGameFolder, const StartSteps& steps) {
    auto trace = [&](const char* step) {
        if (steps.trace) steps.trace->push_back(step);
    };
    trace("folders");
    foundation::FolderChoice choice = folders;
    // A scripted run overrides the caller's choice of a portable folder.
    if (leaveGameFolder) choice.portable = false;
    foundation::InitFolders(choice);
    trace("store");
    foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");
    if (steps.beforeFonts) {
        trace("image buttons");
        steps.beforeFonts();
    }
    // Boxes are drawn as dialogs of the window system, in the controls' fonts.
    ui::LoadStockFonts();
    ui::InstallMessageBoxes();
    return DataFolderFound();
}

void LoadSharedData() {
    sim::ReadObjectTypeNames();
    sim::LoadPreloadedTypes();
    hud::LoadViewData();
}

// With `apply` false the options are still read, but just their light value is used, for the
// palette.
void BuildOptionsPalette(bool apply) {
    foundation::Options options;
    foundation::LoadOptions(options);
    if (apply) foundation::ApplyOptions(options);
    render::BuildPalette(1.0, options.light);
}

void StartSound(platform::WindowHandle main) {
    audio::MixerInit(audio::gSoundMixer, main, 8, 16);
    audio::LoadStartupSounds(audio::gSoundMixer);
}

// The window is destroyed first, while the mixer that was started on it and the scenery its
// mission was given still exist.
void ShutDown(platform::WindowHandle main, assets::Scenery* scenery) {
    if (platform::IsWindow(main)) platform::DestroyWindow(main);
    audio::MixerShutdown(audio::gSoundMixer);
    platform::ConfineCursor({});
    if (scenery) assets::sceneryRelease(*scenery);
    sim::ReleaseAllObjectTypes();
}

int FlyMission(const std::string& path, const MessageLoop& loop, const foundation::FolderChoice& folders) {
    foundation::LoadLanguageIndex();
    if (!OpenGameData(folders, loop.leaveGameFolder, {})) return 1;
    BuildOptionsPalette(true);
    LoadSharedData();

    // Declared outside the mission so that it outlives the window using it; ShutDown empties it
    // before the pointer frees it.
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
    StartSound(main);
    platform::WindowHandle mission = sim::OpenMissionWindow(main, scenery.get(), MissionHost());
    int code = 0;
    // Without a simulation window the loop is not run, since nothing would post its quit; the
    // shutdown steps are still taken.
    if (sim::SimWindow* sw = sim::SimWindowOf(mission)) {
        sim::StartSimTimer(sw, sim::kDefaultTimerPeriod);
        code = loop.run(loop.context);
    } else {
        code = 1;
    }
    ShutDown(main, scenery.get());
    return code;
}

}  // namespace frontend
