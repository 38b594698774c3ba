// orvex-tool sim: a scenery flown headless to its end by the computer pilots, with the
// outcome printed. The run is deterministic: the same scenery gives the same printout.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "assets/scenery.h"
#include "audio/mixer.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "hud/draw_view.h"
#include "sim/headless_run.h"
#include "sim/input_script.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "sim";

constexpr const char* kAbout =
        "Flies the scenery (a .SCN file, or a name in the game folder such as\n"
        "missions\\m1.scn) with every ship under its computer pilot, the player's slot too,\n"
        "at full speed on a virtual clock, until the mission ends or N seconds of mission\n"
        "time have passed (default 600). Prints the result, the four debriefing counters,\n"
        "per group the ships alive, destroyed and gone (landed or jumped out, every wave\n"
        "counted), and the simulated time. --input flies the player's slot from an input\n"
        "script instead (a text of ticks and keys: sim/input_script.h), ending at its stop.\n"
        "--frames writes the active view of every Nth tick (default 1) as DIR/frame-NNNNN.png.\n"
        "--wav writes what the sound device played during the run (22,050 Hz, 8-bit mono).\n"
        "--film writes the combat film of the run (the\n"
        "player's last film, camera.fli, is left alone); orvex-tool film verify replays it.\n"
        "--digest writes beside the film OUT.fli.digest, a digest of the world per tick, with\n"
        "which film verify names the first tick, object and field where a replay differs.\n"
        "Object files and sounds come from the game folder (the tool's own folder and its\n"
        "orvex.sto).\n";

// Any value other than 0 and 1 reads as "undecided". Both printers also give the number itself, so
// the exact value is not lost.
const char* ResultName(int32_t result) {
    switch (result) {
        case 0: return "failed";
        case 1: return "won";
        default: return "undecided";
    }
}

// strnlen stops at the field's size, because a name that fills its whole array has no closing zero
// to stop at.
std::string Utf8(const char* text, size_t size) { return platform::Cp1252ToUtf8(std::string(text, strnlen(text, size))); }

// A private, empty settings folder: the run neither depends on nor changes the user's settings.
// It goes when the run ends; a stop by a signal removes it too (CreateTemporaryFolder).
struct PrivateSettings {
    // Empty when no folder could be made. The constructor then leaves the settings folder as it
    // was, and the destructor has nothing to remove.
    std::string folder;
    PrivateSettings() {
        folder = platform::CreateTemporaryFolder("orvex-sim");
        if (!folder.empty()) platform::SetConfigFolder(folder);
    }
    ~PrivateSettings() {
        // Without this test the deletes below would hit the settings file of whatever folder is in
        // force, which is then not a private one.
        if (folder.empty()) return;
        // SettingsFilePath() still points into the private folder here, as long as nothing else
        // calls SetConfigFolder during the run. The store and its lock file go first, then the
        // folder that held them.
        platform::DeleteFile(platform::SettingsFilePath());
        platform::DeleteFile(platform::SettingsFilePath() + ".lock");
        platform::DeleteFolder(folder);
    }
};

// Turns each load outcome into one message that names the path as the user typed it. For a damaged
// scenery the loader's own detail is kept: "bad count" becomes "x.scn is a damaged scenery: bad
// count". On the other failures the loader's text is replaced.
bool LoadScenery(const std::string& path, assets::Scenery* scenery, std::string* why) {
    assets::SceneryLoad load = assets::loadSceneryPath(platform::Utf8ToCp1252(path), *scenery, why);
    switch (load) {
        case assets::SceneryLoad::Loaded: return true;
        case assets::SceneryLoad::CannotOpen: *why = "cannot open " + path; return false;
        case assets::SceneryLoad::Empty: *why = path + " holds no record"; return false;
        case assets::SceneryLoad::NotScenery: *why = path + " is not a scenery"; return false;
        case assets::SceneryLoad::Invalid:
            *why = path + " is a damaged scenery" + (why->empty() ? "" : ": " + *why);
            return false;
    }
    // Reached only by a value that none of the cases names; without it control would run off the
    // end of the function.
    return false;
}

// Pairs the scenery's groups with the result's by index, so r.groups must be no longer than
// s.groups and the scenery must not have been released yet.
void PrintText(const assets::Scenery& s, const sim::HeadlessRunResult& r) {
    std::printf("result: %s (%d)\n", ResultName(r.missionResult), r.missionResult);
    // abandoned is looked at only for a mission that ended, stopped only for one that did not.
    // When none of the three is set, the run used up its time.
    std::printf("ended: %s\n", r.ended ? (r.abandoned ? "yes, abandoned" : "yes")
                                : r.stopped ? "no, the input script stopped" : "no, time limit");
    std::printf("time: %d ms, %d frames\n", r.missionTime, r.frames);
    std::printf("counters: player kills %d, group kills %d, enemy losses %d, friendly losses %d\n",
                r.playerKills, r.groupKills, r.enemyLosses, r.friendlyLosses);
    for (size_t g = 0; g < r.groups.size(); ++g)
        std::printf("group %zu \"%s\" side %d: alive %d, destroyed %d, gone %d\n", g,
                    Utf8(s.groups[g].name, sizeof s.groups[g].name).c_str(), s.groups[g].side,
                    r.groups[g].alive, r.groups[g].destroyed, r.groups[g].gone);
}

void PrintJson(const assets::Scenery& s, const sim::HeadlessRunResult& r) {
    nlohmann::ordered_json j;
    j["result"] = ResultName(r.missionResult);
    j["missionResult"] = r.missionResult;
    j["ended"] = r.ended;
    j["abandoned"] = r.abandoned;
    j["stopped"] = r.stopped;
    j["missionTime"] = r.missionTime;
    j["frames"] = r.frames;
    j["playerKills"] = r.playerKills;
    j["groupKills"] = r.groupKills;
    j["enemyLosses"] = r.enemyLosses;
    j["friendlyLosses"] = r.friendlyLosses;
    // Set up as an array beforehand, so that a result without groups prints [] and not null.
    j["groups"] = nlohmann::ordered_json::array();
    for (size_t g = 0; g < r.groups.size(); ++g)
        j["groups"].push_back({{"index", g},
                               {"name", Utf8(s.groups[g].name, sizeof s.groups[g].name)},
                               {"side", s.groups[g].side},
                               {"alive", r.groups[g].alive},
                               {"destroyed", r.groups[g].destroyed},
                               {"gone", r.groups[g].gone}});
    // With the replace handler, a byte sequence that is not valid UTF-8 is printed as a
    // replacement character. The default handler would throw in the middle of the output.
    std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

// Reads its own options: they may stand before or after the scenery.
int Fly(const tool::Call& call) {
    tool::Args args = call.args;
    bool json = call.json;
    long seconds = 600;
    std::string path, filmPath, scriptPath, wavPath, framesDir;
    long every = 1;
    bool digest = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--seconds") {
            if (i + 1 >= args.size()) return tool::UsageError(kName, "--seconds needs a number");
            char* end = nullptr;
            seconds = std::strtol(args[i + 1].c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12x" leaves end on the x and
            // is refused. An empty text leaves end on the closing zero and needs its own test. The
            // upper limit keeps the later conversion to milliseconds in range: 2,000,000 * 1000 is
            // 2,000,000,000, below the int32_t limit of 2,147,483,647.
            if (args[i + 1].empty() || *end != '\0' || seconds < 1 || seconds > 2000000)
                return tool::UsageError(kName, "--seconds must be a whole number from 1 to 2000000");
            ++i;
        } else if (a == "--frames") {
            if (i + 1 >= args.size()) return tool::UsageError(kName, "--frames needs a folder");
            // Takes the next argument as it stands, even one that begins with a dash. --wav,
            // --input and --film do the same.
            framesDir = args[++i];
        } else if (a == "--every") {
            char* end = nullptr;
            // With no argument after --every, end stays null and every becomes 0. The test below
            // checks the count first, so end is not dereferenced in that case.
            every = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : 0;
            if (i + 1 >= args.size() || args[i + 1].empty() || *end != '\0' || every < 1 || every > 100000)
                return tool::UsageError(kName, "--every must be a whole number from 1 to 100000");
            ++i;
        } else if (a == "--wav") {
            if (i + 1 >= args.size()) return tool::UsageError(kName, "--wav needs a file name");
            wavPath = args[++i];
        } else if (a == "--input") {
            if (i + 1 >= args.size()) return tool::UsageError(kName, "--input needs a script file");
            scriptPath = args[++i];
        } else if (a == "--digest") {
            digest = true;
        } else if (a == "--film") {
            if (i + 1 >= args.size()) return tool::UsageError(kName, "--film needs a file name");
            filmPath = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return tool::UsageError(kName, "unknown option " + a);
        } else if (path.empty()) {
            // An empty argument also lands here and leaves path empty, so it counts as no scenery
            // given.
            path = a;
        } else {
            return tool::UsageError(kName, "one scenery at a time");
        }
    }
    if (path.empty()) return tool::UsageError(kName, "no scenery given (see --help)");
    // Tested after the loop, since --film may stand after --digest. Up to this point nothing
    // outside the function has been touched, so a mistake in the options has no side effects.
    if (digest && filmPath.empty()) return tool::UsageError(kName, "--digest goes with --film");

    // Comes before the set-up below so that those steps already see the private folder. As a local
    // object it is cleaned up on every return from here on, the error returns included.
    PrivateSettings settings;
    platform::headless::EchoMessageBoxes(true);
    // Replaces the whole global, so it has to stay ahead of the set-up steps: whatever they put
    // into gEngine would be lost if the reset came later.
    foundation::gEngine = foundation::EngineVars{};
    foundation::InitFolders();
    // The path is built from MainFolder(), so InitFolders has to come first.
    foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");

    auto scenery = std::make_unique<assets::Scenery>();
    std::string why;
    if (!LoadScenery(path, scenery.get(), &why)) return tool::UsageError(kName, why);

    // Declared outside the if because options.script keeps a pointer to it, which must stay valid
    // until RunMissionHeadless returns.
    sim::InputScript script;
    if (!scriptPath.empty()) {
        std::vector<uint8_t> text;
        if (!platform::ReadWholeFile(scriptPath, &text, sim::kMaxInputScriptBytes, &why)) return tool::UsageError(kName, why);
        if (!sim::ParseInputScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                   &script, &why))
            return tool::UsageError(kName, scriptPath + ": " + why);
    }

    sim::HeadlessRunOptions options;
    // The range check on --seconds guarantees that this product fits into int32_t.
    options.maxMilliseconds = static_cast<int32_t>(seconds * 1000);
    options.keepFilm = !filmPath.empty();
    if (!scriptPath.empty()) {
        options.script = &script;
        // With a script the computer pilot lets go of the player's slot; the other ships keep
        // theirs.
        options.pilotForPlayer = false;
    }
    if (!wavPath.empty()) {
        // The mixer as start-up sets it up, playing into the headless device.
        audio::MixerInit(audio::gSoundMixer, platform::kNoWindow, 8, 16);
        audio::LoadStartupSounds(audio::gSoundMixer);
        // Switched on before the run starts, so that the sound is recorded from the first tick.
        platform::headless::CaptureAudio(true);
    }
    if (!framesDir.empty()) {
        if (!platform::CreateFolders(framesDir)) return tool::Failure(kName, "cannot make the folder " + framesDir);
        // Needed only when pictures are asked for, so a plain run does without it.
        hud::LoadViewData();
        options.host = tool::FramePicturesHost(framesDir, static_cast<int>(every));
    }
    sim::HeadlessRunResult result;
    if (!sim::RunMissionHeadless(scenery.get(), options, &result))
        return tool::Failure(kName, "the simulation window could not be opened");
    if (!wavPath.empty()) {
        // The mixer is shut down before the recording is written, so it adds nothing more to it.
        audio::MixerShutdown(audio::gSoundMixer);
        if (!platform::headless::WriteAudioWav(wavPath)) return tool::Failure(kName, "cannot write " + wavPath);
    }
    // The files are written before the outcome is printed, so a run whose film, digest or sound
    // could not be saved reports the failure and prints no result.
    if (!filmPath.empty() && !platform::WriteWholeFile(filmPath, result.film.data(), result.film.size()))
        return tool::Failure(kName, "cannot write " + filmPath);
    // The digest's name is the film's with an ending added: run.fli gives run.fli.digest. The
    // clean-up below relies on the same rule.
    if (!filmPath.empty() && digest &&
        !platform::WriteWholeFile(filmPath + ".digest", result.digest.data(), result.digest.size()))
        return tool::Failure(kName, "cannot write " + filmPath + ".digest");
    // A digest of an earlier film of that name would not fit this one.
    if (!filmPath.empty() && !digest && platform::FileExists(filmPath + ".digest"))
        platform::DeleteFile(filmPath + ".digest");
    if (json)
        PrintJson(*scenery, result);
    else
        PrintText(*scenery, result);
    // The printers read group names and sides from the scenery, so it is released only after them.
    assets::sceneryRelease(*scenery);
    foundation::ClosePackedStore();
    return 0;
}

// The single entry has no verb name, so the arguments go straight to Fly. It accepts any count
// from 0 up, because Fly sorts options from the scenery itself and reports a missing or second
// one.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{nullptr, 0, tool::kAnyCount, true, Fly,
               "sim SCENERY [--seconds N] [--input SCRIPT] [--film OUT.fli [--digest]]\n"
               "                              [--wav OUT.wav] [--frames DIR [--every N]] [--json]"}},
    .about = kAbout,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "fly a scenery headless with computer pilots and print the outcome", kVerbs);
