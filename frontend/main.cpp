// The game's entry point: the command line, then the game itself, in its desktop window or
// driven by a script on the headless backend.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/fly.h"
#include "frontend/game_keys.h"
#include "frontend/main_window.h"
#include "frontend/script_run.h"
#include "frontend/start_film.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/screenshot.h"
#include "platform/sdl.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace {

// The text goes to standard output, while the error messages in main go to standard error, so help
// can be piped. The exit codes it promises are set in main: a new option needs a branch there as
// well as a line here.
void PrintHelp() {
    std::printf(
        "Usage: orvex [options] [SCENERY.scn | FILM.fli]\n"
        "A space combat flight simulator: it opens at its main menu, at the briefing of\n"
        "SCENERY.scn when one is named, plays the combat film FILM.fli and then shows the\n"
        "menu (paths from the current folder), or flies one mission straight away with --fly.\n"
        "\n"
        "Options:\n"
        "  --fly SCENERY     fly this mission at once, without the menus: a .scn file, or\n"
        "                    a name in the game folder such as sim1.scn\n"
        "  --scale N         the window's first size, N times 240 x 320 (1 to 16; default:\n"
        "                    the largest that fits the desktop); resizing keeps whole steps\n"
        "  --fullscreen      start full screen (the full-screen key, F10 by default, toggles)\n"
        "  --data DIR        read the game's data (orvex.sto ...) from DIR (else the setting\n"
        "                    PATH MAIN-PATH, else beside the program, else ../share/orvex)\n"
        "  --config DIR      keep settings.ini in DIR (else $ORVEX_CONFIG_DIR, else\n"
        "                    $XDG_CONFIG_HOME/orvex or ~/.config/orvex); its [KEYS] and\n"
        "                    [PAD] sections rebind the desktop keys and the game controller\n"
        "  --headless        run without a window or sound card, on a virtual clock;\n"
        "                    needs --script\n"
        "  --script FILE     with --headless: play the input script FILE, lines of\n"
        "                    '<ms> down|up|tap KEY', '<ms> text STRING',\n"
        "                    '<ms> pointer down|move|up X Y', '<ms> shot NAME', '<ms> quit';\n"
        "                    a malformed line is reported with its number (exit 2)\n"
        "  --shots DIR       where the script's shot NAME writes DIR/NAME.png\n"
        "  -f, -w            write the frame transfer mode 2 (-f) or 1 (-w) into the\n"
        "                    settings ([QUALITY] MODEBLT; -w wins when both are given)\n"
        "  -d                the abandon key (Escape) ends the program instead of going\n"
        "                    back to the menu\n"
        "  --help            show this help and exit\n"
        "  --version         show the version and exit\n"
        "\n"
        "The roster (pilots.spt), the last mission's film (flis/camera.fli) and saved films\n"
        "are kept in $XDG_DATA_HOME/orvex (~/.local/share/orvex), or in the game's folder\n"
        "when it is writable and already holds them.\n"
        "\n"
        "In the window: F10 full screen, F12 a screenshot into the pictures folder,\n"
        "Insert, Page Up, Page Down, keypad 1, 3, 0 the handheld's buttons 1 to 6;\n"
        "the README lists every key and the game controller's buttons.\n");
}

// Takes the argument after argv[*i] as the option's value and moves *i onto it, so the loop in
// main does not read the value again as an option. With "--scale 3" at i = 1, value becomes "3"
// and i becomes 2. When the option is the last argument it reports that and returns 2, leaving *i
// and *value alone. The value is not looked at: a following "--fly" would be taken as the value
// too.
int WithValue(int argc, char** argv, int* i, std::string* value) {
    if (*i + 1 >= argc) {
        std::fprintf(stderr, "orvex: %s needs a value\n", argv[*i]);
        return 2;
    }
    *value = argv[++*i];
    return 0;
}

constexpr int kTitleString = 35;  // the main window's title, Spanish entry

// Adapts SDL's message loop to the function type of frontend::MessageLoop, whose context pointer
// it has no use for.
int RunSdl(void*) { return platform::sdl::RunMessageLoop(); }

// A name must be longer than its extension, so plain ".fli" is not a film and main takes it as a
// scenery to brief. The case of the extension does not matter: "Camera.FLI" is a film.
bool IsFilmName(const char* arg) {
    size_t n = std::strlen(arg);
    return arg[0] != '-' && n > 4 && platform::EqualNoCase(std::string_view(arg + n - 4), ".fli");
}

}  // namespace

// Exit code 2 means the command line or the script was refused, 1 that the folder for shots or the
// window could not be made, and otherwise the code is that of RunGame or FlyMission.
int main(int argc, char** argv) {
    std::string configFolder, scriptPath, shotsFolder;
    std::string scenery, brief, dataFolder, film;
    // 0 stands for no --scale given; the option itself accepts 1 to 16.
    int scale = 0;
    bool headless = false, fullScreen = false, modeF = false, modeW = false, endAfterFilm = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        // Help and version answer as soon as they are met, so wrong arguments after them are not
        // reported, while wrong ones before them are.
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            PrintHelp();
            return 0;
        }
        if (!std::strcmp(arg, "--version")) {
            std::printf("orvex %s\n", ORVEX_VERSION);
            return 0;
        }
        if (!std::strcmp(arg, "--headless")) {
            headless = true;
        } else if (!std::strcmp(arg, "--fullscreen")) {
            fullScreen = true;
        } else if (!std::strcmp(arg, "--config") || !std::strcmp(arg, "--fly") || !std::strcmp(arg, "--script") ||
                   !std::strcmp(arg, "--data") ||
                   !std::strcmp(arg, "--shots") || !std::strcmp(arg, "--scale")) {
            // The index has moved on after this call, but arg still points at the option's name,
            // which the comparisons below rely on.
            if (WithValue(argc, argv, &i, &value)) return 2;
            if (!std::strcmp(arg, "--config")) configFolder = value;
            else if (!std::strcmp(arg, "--fly")) scenery = value;
            else if (!std::strcmp(arg, "--data")) dataFolder = platform::FromCurrentFolder(value);
            else if (!std::strcmp(arg, "--script")) scriptPath = value;
            else if (!std::strcmp(arg, "--shots")) shotsFolder = value;
            else {
                char* end = nullptr;
                long n = std::strtol(value.c_str(), &end, 10);
                // Text after the digits stops strtol early, so "3x" fails on *end. An empty value
                // ends at once with n = 0 and fails the range, as does a number too large for
                // long, which strtol returns as its limit.
                if (*end != '\0' || n < 1 || n > 16) {
                    std::fprintf(stderr, "orvex: --scale takes a whole number from 1 to 16\n");
                    return 2;
                }
                scale = static_cast<int>(n);
            }
        } else if (!std::strcmp(arg, "-f") || !std::strcmp(arg, "-w")) {
            (arg[1] == 'f' ? modeF : modeW) = true;
        } else if (!std::strcmp(arg, "-d")) {
            endAfterFilm = true;
        } else if (IsFilmName(arg)) {
            if (!film.empty()) {
                std::fprintf(stderr, "orvex: one film at a time (%s and %s)\n", film.c_str(), arg);
                return 2;
            }
            film = arg;
        } else if (arg[0] != '-' && brief.empty()) {
            brief = arg;  // a scenery to brief at once
        } else {
            // A second scenery name ends up here too, because brief is already filled.
            std::fprintf(stderr, "orvex: unknown option '%s' (try --help)\n", arg);
            return 2;
        }
    }
    if (!film.empty() && !scenery.empty()) {
        std::fprintf(stderr, "orvex: a film and --fly do not go together\n");
        return 2;
    }
    // The two flags must be equal: a script without --headless is refused just like --headless
    // without a script.
    if (headless != !scriptPath.empty()) {
        std::fprintf(stderr, "orvex: --headless and --script go together\n");
        return 2;
    }
    // Set before the first setting is written or read, so that the -f and -w values below and the
    // desktop controls use the folder chosen with --config.
    platform::SetConfigFolder(configFolder);
    // -w is written last, so it wins when both are given.
    if (modeF) platform::WriteSettingValue("QUALITY", "MODEBLT", "2");
    if (modeW) platform::WriteSettingValue("QUALITY", "MODEBLT", "1");

    if (headless) {
        std::vector<uint8_t> bytes;
        std::string problem;
        // The size limit keeps a wrong file name, such as a large data file, from being read whole
        // as a script.
        if (!platform::ReadWholeFile(scriptPath, &bytes, frontend::kMaxProgramScriptBytes, &problem)) {
            std::fprintf(stderr, "orvex: cannot read the script: %s\n", problem.c_str());
            return 2;
        }
        frontend::ProgramScript script;
        std::string why;
        if (!frontend::ParseProgramScript(std::string(bytes.begin(), bytes.end()), &script, &why)) {
            std::fprintf(stderr, "orvex: %s: %s\n", scriptPath.c_str(), why.c_str());
            return 2;
        }
        // Checked before the game starts, so a script does not run up to its first shot only to
        // find no folder for it.
        if (script.hasShots && shotsFolder.empty()) {
            std::fprintf(stderr, "orvex: %s takes shots: name their folder with --shots\n", scriptPath.c_str());
            return 2;
        }
        if (!shotsFolder.empty() && !platform::FolderExists(shotsFolder) && !platform::CreateFolders(shotsFolder)) {
            std::fprintf(stderr, "orvex: cannot make the folder %s\n", shotsFolder.c_str());
            return 1;
        }
        // The run points at script, and the loop made from run points at run; both are locals of
        // this block and outlive the call that uses them.
        frontend::ScriptRun run;
        run.script = &script;
        run.shotsFolder = shotsFolder;
        frontend::GameStart start;
        start.endAfterFilm = endAfterFilm;
        start.folders.dataFolder = platform::Utf8ToCp1252(dataFolder);
        // The film path stays UTF-8, while the data folder and the scenery to brief are converted
        // to Windows-1252 for the game. An empty name stays empty, as FromCurrentFolder could turn
        // it into the folder itself.
        start.film = film.empty() ? "" : platform::FromCurrentFolder(film);
        start.brief = brief.empty() ? "" : platform::Utf8ToCp1252(platform::FromCurrentFolder(brief));
        int code = scenery.empty() ? frontend::RunGame(start, frontend::ScriptLoop(&run))
                                   : frontend::FlyMission(scenery, frontend::ScriptLoop(&run), start.folders);
        // A script error is printed after the game has returned, but the exit code stays the one
        // the game gave.
        if (!run.error.empty()) std::fprintf(stderr, "orvex: %s: %s\n", scriptPath.c_str(), run.error.c_str());
        return code;
    }

    frontend::DesktopControls controls = frontend::ReadDesktopControls();
    // A problem in the key or controller settings is logged as a warning and the game starts all
    // the same.
    for (const std::string& problem : controls.problems) platform::LogWarning("%s", problem.c_str());
    platform::sdl::StartOptions window;
    window.scale = scale;
    window.fullScreen = fullScreen;
    window.keys = controls.keys;
    window.pad = controls.pad;
    frontend::GameStart start;
    start.endAfterFilm = endAfterFilm;
    start.folders.dataFolder = platform::Utf8ToCp1252(dataFolder);
    start.film = film.empty() ? "" : platform::FromCurrentFolder(film);
    start.brief = brief.empty() ? "" : platform::Utf8ToCp1252(platform::FromCurrentFolder(brief));
    // The folders come first because the next lines need them: UserFolder for the screenshots,
    // then the language index, and from that index the window's title. The title must be known
    // before the window is opened by Start.
    foundation::InitFolders(start.folders);
    window.screenshotFolder = platform::PicturesFolder(platform::NativePath(foundation::UserFolder() + "screenshots"));
    foundation::LoadLanguageIndex();
    // Game texts are Windows-1252 and the desktop window's title is UTF-8, hence the conversion.
    window.title = platform::Cp1252ToUtf8(foundation::LanguageText(kTitleString));
    // Without a window there is nothing to stop, so this returns before the Stop below.
    if (!platform::sdl::Start(window)) return 1;
    const frontend::MessageLoop loop{RunSdl, nullptr};
    int code = scenery.empty() ? frontend::RunGame(start, loop) : frontend::FlyMission(scenery, loop, start.folders);
    // The window system is stopped after the game has returned, since the game's own shutdown
    // still works with its windows.
    platform::sdl::Stop();
    return code;
}
