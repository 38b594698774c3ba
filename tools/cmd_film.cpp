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
#include "tools/film_export.h"
#include "tools/tool.h"

namespace {

// Replays recorded films without a window and reports on them, compares them, draws them or times
// them. Before opens the game's folders and packed store, then the chosen verb loads the film and
// hands it to sim::ReplayFilm, whose ReplayResult supplies the ticks, times and record counts
// printed. Render and timedemo differ from the others in passing a SimHost, through which frames
// are drawn during the replay. Their option callbacks run ahead of them and leave checked values
// in the call.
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
        "drawing them (the first picture is then of tick N), --to N stops after tick N; with\n"
        "an s (--from 12s, --to 20.5s) they are mission seconds instead, the frames outside\n"
        "them replayed undrawn. --gif OUT.gif writes the frames as an animated GIF in the\n"
        "game's palette, each with its own time; --video OUT.mp4 pipes them at 25 frames a\n"
        "second into ffmpeg (which must be on PATH); --scale N enlarges them N times (1 ... 8).\n"
        "The pictures carry the film player's overlay (the elapsed time, or the subtitles);\n"
        "--as-flown draws them as the mission showed them when it was flown.\n"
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
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // be taken for a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
            // The escape is six characters and a terminating zero, which fits in eight.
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

// The counts and times come from replaying the whole film, not from a header, so a long film takes
// a while. A film without its end record is still shown, but marked as not complete.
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
        // Tags without records are left out. Since the first one printed may be any tag, a flag
        // decides about the comma instead of the index.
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

// Makes two separate comparisons, the records and, when there is a digest, the world, and reports
// both before it returns. The result is 0 only when neither differs and the film has its end
// record. A file that cannot be read or is no film is a usage error instead.
int Verify(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    sim::ReplayResult r;
    if (!sim::ReplayFilm(film, &r)) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    std::vector<uint8_t> digest;
    // The digest is optional. Without one that can be read, only the records are compared, and the
    // closing line then leaves out "world for world". No reason is asked for, hence the null.
    bool haveDigest = platform::FileExists(args[0] + ".digest") && Load(args[0] + ".digest", &digest, nullptr);
    sim::DigestDifference world;
    if (haveDigest) world = sim::CompareDigests(digest, r.digest);
    // A negative tick means that no record differs.
    int32_t tick = sim::FirstDifferingTick(film, r.read, r.reRecording, r.written);
    if (tick >= 0)
        std::printf("%s: the replay differs from the film at tick %d (of %d)\n", args[0].c_str(), tick, r.ticks);
    if (world.found)
        std::printf("%s: the replayed world differs from the film's at %s\n", args[0].c_str(),
                    sim::DescribeDifference(world).c_str());
    if (tick >= 0 || world.found) return 1;
    // Agreement up to the last tick is not enough: a film cut short fails too, with a message of
    // its own.
    if (r.recordsByTag[sim::kFilmTagEnd] == 0) {
        std::printf("%s: the replay agrees for %d ticks, but the film ends without its end record\n",
                    args[0].c_str(), r.ticks);
        return 1;
    }
    std::printf("%s: replays exactly%s: %d ticks, %lld ms\n", args[0].c_str(),
                haveDigest ? ", world for world" : "", r.ticks, static_cast<long long>(r.missionTime));
    // A negative missionOverTick means that the mission did not end during the replay. An early
    // end is only a note and does not change the result.
    if (r.missionOverTick >= 0 && r.missionOverTick < r.ticks)
        std::printf("note: the replay's mission ended at tick %d, before the film's last tick\n", r.missionOverTick);
    return 0;
}

// A tick (1 ... 10^8) or, with an "s" after it, mission seconds (0 ... 10^6, with decimals).
struct FilmPoint {
    // False by default, so an empty FilmPoint also stands for an option that was not given.
    bool valid = false;
    // Says which of the two values below counts: ms when true, tick when false.
    bool seconds = false;
    long tick = 0;
    int64_t ms = 0;
};

FilmPoint ParsePoint(const std::string& text) {
    FilmPoint p;
    if (text.empty()) return p;
    char* end = nullptr;
    if (text.back() == 's') {
        const std::string number = text.substr(0, text.size() - 1);
        double v = std::strtod(number.c_str(), &end);
        // Written as a negated range so that NaN, which strtod accepts as a number and which fails
        // every comparison, is refused as well.
        if (number.empty() || *end != '\0' || !(v >= 0 && v <= 1e6)) return p;
        p.valid = p.seconds = true;
        // Adding a half before the cut rounds to the nearest millisecond: 20.5 gives 20500.5,
        // which is cut to 20500.
        p.ms = static_cast<int64_t>(v * 1000 + 0.5);
        return p;
    }
    long n = std::strtol(text.c_str(), &end, 10);
    // Any text after the digits is refused. A number too large for long comes back from strtol as
    // the largest long, which is over the limit too.
    if (*end != '\0' || n < 1 || n > 100000000) return p;
    p.valid = true;
    p.tick = n;
    return p;
}

// "--frames DIR", "--gif OUT", "--video OUT", "--every N" (1 ... 100000), "--scale N"
// (1 ... 8), "--from" and "--to" (FilmPoint), "--as-flown".
int RenderOptions(tool::Args& args, tool::Call* call) {
    // Gives -1 for anything that is not a whole number in the range, which is clear of the real
    // values because the ranges used here start at 1.
    auto number = [](const std::string& text, long low, long high) {
        char* end = nullptr;
        long n = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0' && n >= low && n <= high ? n : -1;
    };
    if (tool::TakeFlag(args, "--as-flown")) call->options["--as-flown"] = "";
    // Stops one short of the end so that each option has a value after it. An option that comes
    // last without one stays in the arguments, where only FILE is expected. After a pair is
    // erased, i stays put, because the next argument has moved into its place.
    for (size_t i = 0; i + 1 < args.size();) {
        if (args[i] == "--frames" || args[i] == "--gif" || args[i] == "--video") {
            // Values are kept as text and read again in Render. They are checked here, so Render
            // can convert them without checks of its own.
            call->options[args[i]] = args[i + 1];
        } else if (args[i] == "--every") {
            if (number(args[i + 1], 1, 100000) < 0)
                return tool::UsageError(kName, "--every must be a whole number from 1 to 100000");
            call->options["--every"] = args[i + 1];
        } else if (args[i] == "--scale") {
            if (number(args[i + 1], 1, 8) < 0) return tool::UsageError(kName, "--scale must be a whole number from 1 to 8");
            call->options["--scale"] = args[i + 1];
        } else if (args[i] == "--from" || args[i] == "--to") {
            if (!ParsePoint(args[i + 1]).valid)
                return tool::UsageError(kName, args[i] + " takes a tick from 1 to 100000000, or seconds as in 12.5s");
            call->options[args[i]] = args[i + 1];
        } else {
            ++i;
            continue;
        }
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    }
    return tool::kGoOn;
}

constexpr const char* kRenderArity = "render takes FILE and --frames DIR, --gif OUT.gif or --video OUT.mp4";

// Fits ExportFrame to the form the frame host calls. The context must be the FrameExport given to
// FrameSinkHost, and the mission time tells the export when the frame belongs.
void ExportSink(const render::FrameBuffer& fb, const sim::Universe& u, void* context) {
    tool::ExportFrame(static_cast<tool::FrameExport*>(context), fb, u.missionTime);
}

// Checks how the options go together first, then loads the film, then makes the output, so a
// mistake in the command leaves no folder or export behind. The frames are written during
// ReplayFilm, through the host, and the messages at the end only sum up.
int Render(const tool::Call& call) {
    const tool::Args& args = call.args;
    const std::string folder = call.Option("--frames");
    const std::string gif = call.Option("--gif");
    const std::string video = call.Option("--video");
    const long every = call.Has("--every") ? std::strtol(call.Option("--every").c_str(), nullptr, 10) : 1;
    const int scale = call.Has("--scale") ? static_cast<int>(std::strtol(call.Option("--scale").c_str(), nullptr, 10)) : 1;
    // Without --from the drawing starts at tick 1, whereas a missing --to stays invalid and sets
    // no end.
    const FilmPoint from = call.Has("--from") ? ParsePoint(call.Option("--from")) : FilmPoint{true, false, 1, 0};
    const FilmPoint to = call.Has("--to") ? ParsePoint(call.Option("--to")) : FilmPoint{};
    const bool exporting = !gif.empty() || !video.empty();
    // True both when no output is named and when --frames is combined with an export, so exactly
    // one kind passes. --gif and --video may be used together, since they count as one kind.
    if (folder.empty() == !exporting) return tool::UsageError(kName, kRenderArity);
    if (call.Has("--scale") && !exporting) return tool::UsageError(kName, "--scale is for --gif and --video");
    // Points are compared only when both are ticks or both are seconds. A tick against a time
    // cannot be put in order before the replay. Equal points are allowed.
    if (to.valid && to.seconds == from.seconds && (to.seconds ? to.ms < from.ms : to.tick < from.tick))
        return tool::UsageError(kName, "--to comes after --from");
    std::vector<uint8_t> film;
    std::string why;
    if (!Load(args[0], &film, &why)) return tool::UsageError(kName, why);
    if (!folder.empty() && !platform::CreateFolders(folder)) return tool::Failure(kName, "cannot make the folder " + folder);
    hud::LoadViewData();
    // Ticks bound the replay itself; seconds choose the frames drawn, the others replayed undrawn.
    tool::FrameChoice choice;
    choice.asFlown = call.Has("--as-flown");
    if (from.seconds) choice.fromMs = from.ms;
    if (to.valid && to.seconds) choice.toMs = to.ms;
    // With seconds this is 0 and the choice of frames holds back the early ones instead. For
    // --from 100 --to 20s, paintFrom is 100, maxTicks is 0 and toMs is 20000.
    const int32_t paintFrom = from.seconds ? 0 : static_cast<int32_t>(from.tick);
    // 0 sets no limit, so a film with no --to, or with one in seconds, is replayed to its end.
    const int32_t maxTicks = to.valid && !to.seconds ? static_cast<int32_t>(to.tick) : 0;
    tool::FrameExport out;
    // The export has to be open before the replay, because frames reach it while the film runs.
    if (exporting && !tool::StartExport(&out, gif, video, tool::FrameWidth(), tool::FrameHeight(), scale, &why))
        return tool::Failure(kName, why);
    const sim::SimHost host = exporting ? tool::FrameSinkHost(ExportSink, &out, static_cast<int>(every), choice)
                                        : tool::FramePicturesHost(folder, static_cast<int>(every), choice);
    sim::ReplayResult r;
    const bool replayed = sim::ReplayFilm(film, &r, maxTicks, host, paintFrom, false);
    // Done before either result is looked at, so a started export is brought to its end even when
    // the replay failed.
    const bool finished = !exporting || tool::FinishExport(&out, &why);
    if (!replayed) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    if (!finished) return tool::Failure(kName, why);
    std::string where = folder;
    // With both exports the message names both files, but the frame count printed is that of the
    // GIF.
    if (exporting) {
        where = gif.empty() ? video : video.empty() ? gif : gif + " and " + video;
        std::printf("%s: %d ticks replayed, %d frames of %dx%d in %s\n", args[0].c_str(), r.ticks,
                    gif.empty() ? out.videoFrames : out.gifFrames, tool::FrameWidth() * out.scale,
                    tool::FrameHeight() * out.scale, where.c_str());
    } else if (from.tick > 1 || from.seconds) {
        std::printf("%s: %d ticks replayed, frames from %s on in %s\n", args[0].c_str(), r.ticks,
                    from.seconds ? (std::to_string(from.ms) + " ms").c_str() : ("tick " + std::to_string(from.tick)).c_str(),
                    folder.c_str());
    } else {
        std::printf("%s: %d ticks replayed, frames in %s\n", args[0].c_str(), r.ticks, folder.c_str());
    }
    return 0;
}

// "--nodraw"; without it the frames are drawn, as when the film was flown.
int TimedemoOptions(tool::Args& args, tool::Call* call) {
    if (tool::TakeFlag(args, "--nodraw")) call->options["--nodraw"] = "";
    return tool::kGoOn;
}

// The view data and the film are loaded before the clock starts, so the time covers the replay
// alone, with drawing unless --nodraw is given.
int Timedemo(const tool::Call& call) {
    const tool::Args& args = call.args;
    // Left as it is for --nodraw; otherwise it is replaced by the host that draws the frames.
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
    // The world digest is for verify: the game's own film player makes none.
    bool ok = sim::ReplayFilm(film, &r, 0, host, 0, false);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return tool::UsageError(kName, args[0] + " is not a film (no scenery record)");
    // Mission seconds for each real second: a film of 60 s replayed in 0.5 s gives 120. A clock
    // too coarse to show any time gives 0 instead of a division by zero.
    double speed = seconds > 0 ? (r.missionTime / 1000.0) / seconds : 0;
    std::printf("ticks: %d  frames: %lld  simulated: %.1f s  wall: %.3f s  speed: %.0fx real time  tick: %.1f us\n",
                r.ticks, static_cast<long long>(r.recordsByTag[sim::kFilmTagFrame]), r.missionTime / 1000.0, seconds,
                speed, r.ticks > 0 ? seconds * 1e6 / r.ticks : 0.0);
    return 0;
}

// Runs ahead of every verb, since all of them replay and need the object files in place first.
// Without arguments there is nothing to replay, so the folders are left alone.
int Before(tool::Args& args, tool::Call*) {
    if (args.empty()) return tool::kGoOn;
    // A film replays in the world it was flown in: the game's own object files.
    foundation::InitFolders();
    foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto");
    return tool::kGoOn;
}

// Each verb takes exactly one argument, the film. The option callbacks of timedemo and render
// therefore have to remove whatever they recognise, and anything left over counts against that
// limit.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "film info FILE [--json]", "info takes one film"},
              {"verify", 1, 1, false, Verify, "film verify FILE", "verify takes one film"},
              {"timedemo", 1, 1, false, Timedemo, "film timedemo FILE [--nodraw]", "timedemo takes one film",
               TimedemoOptions},
              {"render", 1, 1, false, Render, "film render FILE (--frames DIR | --gif OUT.gif | --video OUT.mp4) [--every N] [--from N|Ss] [--to N|Ss] [--scale N] [--as-flown]", kRenderArity,
               RenderOptions}},
    .about = kAbout,
    .noVerb = "a verb is needed: info, verify, timedemo or render",
    .unknownVerb = "unknown verb '%s'",
    .before = Before,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "combat films: info, verify, timedemo, render", kVerbs);
