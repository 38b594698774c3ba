/*
 * Opens film files in a simulation window in place of the current screen. The chooser and the help
 * film both go through PlayFilm, and the help film then adds its panel mode and captions to the
 * window PlayFilm has stored in the session.
 */
#include "frontend/film_screens.h"

#include "foundation/data_files.h"
#include "foundation/strings.h"
#include "frontend/paintplane.h"
#include "hud/film_overlay.h"
#include "hud/panel.h"
#include "platform/files.h"
#include "sim/master.h"
#include "ui/file_dialog.h"

namespace frontend {
namespace {

constexpr int kFilmFilterText = 450;
constexpr size_t kFilmNameMax = 128;

}  // namespace

bool PlayFilm(GameSession& s, const std::string& path) {
    // The session is cleared before the film window is opened, so a false result does not bring
    // the earlier screen back.
    ClearForSimWindow(s);
    platform::WindowHandle film = sim::OpenFilmWindow(s.mainWindow, path, MissionHost());
    sim::SimWindow* sw = sim::SimWindowOf(film);
    if (!sw) return false;
    ShowSimWindow(s, film, sw, 1);
    return true;
}

void PlayHelpFilm(GameSession& s, const std::string& path) {
    if (!PlayFilm(s, path)) return;
    sim::SimWindow* sw = sim::SimWindowOf(s.simWindow);
    hud::Panel* panel = sw ? hud::PanelOf(sw->panelWindow) : nullptr;
    // A film that could not be read has been reported and ends: no captions for it.
    if (!panel || !sw->filmReader) return;
    panel->helpMode = 1;
    hud::LoadCaptions(path, &panel->captions);
}

void ChooseAndPlayFilm(GameSession& s) {
    ui::FileDialog dialog;
    dialog.filter = foundation::LanguageText(kFilmFilterText);
    // The player's own films; until there are some, the game's.
    dialog.folder = foundation::FilmsFolder();
    // The folder is picked by whether it holds a "*.fli" file now, so the first film saved there
    // switches the dialog over.
    if (platform::ListFolder(dialog.folder, "*.fli").empty()) dialog.folder = foundation::MainFolder() + "flis\\";
    dialog.defaultExtension = "fli";
    dialog.maxLength = kFilmNameMax;
    dialog.flags = ui::OFN_PATHMUSTEXIST | ui::OFN_FILEMUSTEXIST;
    if (!ui::GetOpenFileName(s.mainWindow, &dialog)) return;
    PlayFilm(s, dialog.file);
}

}  // namespace frontend
