// orvex-tool film: combat films replayed headless: what a film holds, whether it replays
// to the same recording, and how fast the simulation replays it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sim/film.h"
#include "sim/film_digest.h"
#include "hud/draw_view.h"
#include "platform/files.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "film";

constexpr const char* kAbout =
        "info replays the film headless and prints its scenery title, ticks, simulated time\n"
        "and records by tag. verify replays it and compares the replay's own recording with\n"
        "the film record by record (the view and pose records, which a replay writes for\n"
        "itself, are left out); on a difference it names the first tick that differs and\n"
        "exits 1. When FILE.digest lies beside the film (orvex-tool sim --film writes one), the\n"
        "replayed world is compared with it tick by tick too, and the first tick, object\n"
        "(slot, group and ship) and field that differ are named. timedemo replays it as fast as possible and prints ticks, frames and the\n"
        "speed as a multiple of real time (--nodraw: the simulation alone, without drawing\n"
        "the frames). render replays it and writes every Nth frame (default 1) of its active\n"
        "view as DIR/frame-NNNNN.png; --from N jumps ahead, replaying the ticks before N without\n"
        "drawing them (the first picture is then of tick N), --to N stops after tick N.\n"
        "A film replays in the world it was recorded in: the object files of the game's data\n"
        "folder (the tool's own folder, or the PATH MAIN-PATH setting).\n";

const char* TagName(int tag) {
    switch (tag) {
        case sim::kFilmTagScenery: return "scenery";
        case sim::kFilmTagView: return "view";
        case sim::kFilmTagTargetChange: return "target";
        case sim::kFilmTagEnd: return "end";
        case sim::kFilmTagPose: return "pose";
        case sim::kFilmTagFrame: return "frame";
        case sim::kFilmTagSubtitles: return "subtitles";
        case sim::kFilmTagOrder: return "order";
        case sim::kFilmTagOrientations: return "orientations";
        case sim::kFilmTagOptions: return "options";
        default: return "other";
    }
}

std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : platform::Cp1252ToUtf8(s)) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// False with *why saying what is wrong with the file.
bool Load(const std::string& path, std::vector<uint8_t>* film, std::string* why) {
    return platform::ReadWholeFile(path, film, sim::kMaxFilmBytes, why);
}

int Info(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    sim::ReplayResult r;
    if (!sim::ReplayFilm(film, &r)) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    bool ended = r.recordsByTag[sim::kFilmTagEnd] > 0;
    if (call.json) {
        std::printf("{\"title\": %s, \"ticks\": %d, \"simulatedMs\": %lld, \"complete\": %s, \"records\": {",
                    JsonText(r.title).c_str(), r.ticks, static_cast<long long>(r.missionTime), ended ? "true" : "false");
        bool first = true;
        for (int t = 0; t < sim::kFilmTagLimit; ++t) {
            if (!r.recordsByTag[t]) continue;
            std::printf("%s\"%d\": %lld", first ? "" : ", ", t, static_cast<long long>(r.recordsByTag[t]));
            first = false;
        }
        std::printf("}}\n");
        return 0;
    }
    std::printf("title:     %s\n", platform::Cp1252ToUtf8(r.title).c_str());
    std::printf("ticks:     %d\n", r.ticks);
    std::printf("simulated: %lld ms (%.1f s)\n", static_cast<long long>(r.missionTime), r.missionTime / 1000.0);
    std::printf("complete:  %s\n", ended ? "yes" : "no (the film ends early or is damaged)");
    std::printf("records:\n");
    for (int t = 0; t < sim::kFilmTagLimit; ++t)
        if (r.recordsByTag[t])
            std::printf("  %2d %-12s %lld\n", t, TagName(t), static_cast<long long>(r.recordsByTag[t]));
    return 0;
}

int Verify(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    sim::ReplayResult r;
    if (!sim::ReplayFilm(film, &r)) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    std::vector<uint8_t> digest;
    bool haveDigest = platform::FileExists(args[0] + ".digest") && Load(args[0] + ".digest", &digest, nullptr);
    sim::DigestDifference world;
    if (haveDigest) world = sim::CompareDigests(digest, r.digest);
    int32_t tick = sim::FirstDifferingTick(film, r.read, r.reRecording, r.written);
    if (tick >= 0)
        std::printf("%s: the replay differs from the film at tick %d (of %d)\n", args[0].c_str(), tick, r.ticks);
    if (world.found)
        std::printf("%s: the replayed world differs from the film's at %s\n", args[0].c_str(),
                    sim::DescribeDifference(world).c_str());
    if (tick >= 0 || world.found) return 1;
    if (r.recordsByTag[sim::kFilmTagEnd] == 0) {
        std::printf("%s: the replay agrees for %d ticks, but the film ends without its end record\n",
                    args[0].c_str(), r.ticks);
        return 1;
    }
    std::printf("%s: replays exactly%s: %d ticks, %lld ms\n", args[0].c_str(),
                haveDigest ? ", world for world" : "", r.ticks, static_cast<long long>(r.missionTime));
    if (r.missionOverTick >= 0 && r.missionOverTick < r.ticks)
        std::printf("note: the replay's mission ended at tick %d, before the film's last tick\n", r.missionOverTick);
    return 0;
}

// "--frames DIR", "--every N" (1 ... 100000), "--from N" and "--to N" (ticks, 1 ... 10^8).
int RenderOptions(tool::Args& args, tool::Call* call) {
    auto number = [](const std::string& text, long low, long high) {
        char* end = nullptr;
        long n = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0' && n >= low && n <= high ? n : -1;
    };
    for (size_t i = 0; i + 1 < args.size();) {
        if (args[i] == "--frames") {
            call->options["--frames"] = args[i + 1];
        } else if (args[i] == "--every") {
            if (number(args[i + 1], 1, 100000) < 0)
                return tool::UsageError(kName, "--every must be a whole number from 1 to 100000");
            call->options["--every"] = args[i + 1];
        } else if (args[i] == "--from" || args[i] == "--to") {
            if (number(args[i + 1], 1, 100000000) < 0)
                return tool::UsageError(kName, args[i] + " must be a tick from 1 to 100000000");
            call->options[args[i]] = args[i + 1];
        } else {
            ++i;
            continue;
        }
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    }
    return tool::kGoOn;
}

constexpr const char* kRenderArity = "render takes FILE --frames DIR";

int Render(const tool::Call& call) {
    const tool::Args& args = call.args;
    const std::string folder = call.Option("--frames");
    const long every = call.Has("--every") ? std::strtol(call.Option("--every").c_str(), nullptr, 10) : 1;
    const long from = call.Has("--from") ? std::strtol(call.Option("--from").c_str(), nullptr, 10) : 1;
    const long to = call.Has("--to") ? std::strtol(call.Option("--to").c_str(), nullptr, 10) : 0;
    if (folder.empty()) return tool::UsageError(kName, kRenderArity);
    if (to > 0 && to < from) return tool::UsageError(kName, "--to comes after --from");
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    if (!platform::CreateFolders(folder)) return tool::Failure(kName, "cannot make the folder " + folder);
    hud::LoadViewData();
    const sim::SimHost host = tool::FramePicturesHost(folder, static_cast<int>(every));
    sim::ReplayResult r;
    if (!sim::ReplayFilm(film, &r, static_cast<int32_t>(to), host, static_cast<int32_t>(from)))
        return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    if (from > 1)
        std::printf("%s: %d ticks replayed, frames from tick %ld on in %s\n", args[0].c_str(), r.ticks, from,
                    folder.c_str());
    else
        std::printf("%s: %d ticks replayed, frames in %s\n", args[0].c_str(), r.ticks, folder.c_str());
    return 0;
}

// "--nodraw"; without it the frames are drawn, as when the film was flown.
int TimedemoOptions(tool::Args& args, tool::Call* call) {
    if (tool::TakeFlag(args, "--nodraw")) call->options["--nodraw"] = "";
    return tool::kGoOn;
}

int Timedemo(const tool::Call& call) {
    const tool::Args& args = call.args;
    sim::SimHost host;
    if (!call.Has("--nodraw")) {
        hud::LoadViewData();
        host = tool::FrameDrawingHost();
    }
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    sim::ReplayResult r;
    auto start = std::chrono::steady_clock::now();
    bool ok = sim::ReplayFilm(film, &r, 0, host);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    double speed = seconds > 0 ? (r.missionTime / 1000.0) / seconds : 0;
    std::printf("ticks: %d  frames: %lld  simulated: %.1f s  wall: %.3f s  speed: %.0fx real time  tick: %.1f us\n",
                r.ticks, static_cast<long long>(r.recordsByTag[sim::kFilmTagFrame]), r.missionTime / 1000.0, seconds,
                speed, r.ticks > 0 ? seconds * 1e6 / r.ticks : 0.0);
    return 0;
}

int Before(tool::Args& args, tool::Call*) {
    if (args.empty()) return tool::kGoOn;
    // A film replays in the world it was flown in: the game's own object files.
    foundation::InitFolders();
    foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");
    return tool::kGoOn;
}

const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "film info FILE [--json]", "info takes one film"},
              {"verify", 1, 1, false, Verify, "film verify FILE", "verify takes one film"},
              {"timedemo", 1, 1, false, Timedemo, "film timedemo FILE [--nodraw]", "timedemo takes one film",
               TimedemoOptions},
              {"render", 1, 1, false, Render, "film render FILE --frames DIR [--every N] [--from N] [--to N]", kRenderArity,
               RenderOptions}},
    .about = kAbout,
    .noVerb = "a verb is needed: info, verify or timedemo",
    .unknownVerb = "unknown verb '%s'",
    .before = Before,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "combat films: info, verify, timedemo, render", kVerbs);
