// orvex-tool img: what an .IAB image holds.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/images.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

// Reads an .IAB file into palette indices, gathers its figures in one JSON object and prints them
// as JSON or text; the png verb is passed on to the shared image renderer. Before runs its checks
// on the raw arguments and leaves --json and --kind in the Call, where Info picks them up. The
// pixel kind comes from --kind if given, else from the image table by file name, else it is 0.
constexpr const char* kName = "img";
constexpr int kTransparent = 247;

// The image table's kind for a file name, and its row; -1 when the table has no such name.
int TableRow(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (int row = 0; row < assets::kImageTableRows; ++row) {
        if (platform::EqualNoCase(name, assets::ImageTable[row].fileName)) return row;
    }
    return -1;
}

// Accepts a whole decimal number from -1000000 to 1000000 and leaves out untouched otherwise.
// "12x" fails because end stops at the x; empty text needs its own test, as end then points at the
// terminator just as after a full number.
bool ParseInt(const std::string& text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    *out = int(v);
    return true;
}

int Info(const tool::Call& call) {
    const std::string& path = call.args[0];
    const bool json = call.json;
    const bool kindGiven = call.Has("--kind");
    int kind = 0;
    if (kindGiven) ParseInt(call.Option("--kind"), &kind);  // checked when it was taken
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxIabFileBytes, &problem)) return tool::UsageError(kName, problem);
    int row = TableRow(path);
    // The row is looked up even when --kind is given, since it is reported as well.
    if (!kindGiven) kind = row >= 0 ? assets::ImageTable[row].imageKind : 0;
    assets::IabImage image;
    std::string why;
    if (!assets::ReadIab(bytes.data(), bytes.size(), kind, &image, &why)) {
        return tool::UsageError(kName, path + ": " + why);
    }
    size_t count = size_t(image.width) * size_t(image.height);
    // The set is ordered, so its first and last items are the lowest and highest index used.
    std::set<int> colours;
    size_t transparent = 0;
    for (size_t i = 0; i < count; ++i) {
        colours.insert(image.pixels[i]);
        if (image.pixels[i] == kTransparent) ++transparent;
    }
    nlohmann::ordered_json d;
    d["file"] = path;
    d["bytes"] = bytes.size();
    d["width"] = image.width;
    d["height"] = image.height;
    d["kind"] = kind;
    d["table_row"] = row;
    // Four bytes come before the width * height pixels: a 10 x 10 image in a 110-byte file has 110
    // - 4 - 100 = 6 left over. The arithmetic is unsigned, so it relies on ReadIab having accepted
    // the length.
    d["trailing_bytes"] = bytes.size() - 4 - count;
    d["transparent_pixels"] = transparent;
    d["colours"] = colours.size();
    d["lowest"] = colours.empty() ? 0 : *colours.begin();
    d["highest"] = colours.empty() ? 0 : *colours.rbegin();
    if (json) {
        // The path goes in as typed and may not be UTF-8; the replace handler substitutes such
        // bytes where the default one would throw.
        std::printf(
            "%s\n",
            d.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("file: %s (%zu bytes)\n", path.c_str(), bytes.size());
    std::printf("size: %d x %d\n", image.width, image.height);
    if (row >= 0) {
        std::printf("kind: %d (image table row %d)\n", kind, row);
    } else {
        std::printf("kind: %d\n", kind);
    }
    std::printf("colours: %zu distinct, indices %d ... %d, %zu transparent pixels\n",
                colours.size(), d["lowest"].get<int>(), d["highest"].get<int>(), transparent);
    if (d["trailing_bytes"].get<size_t>() != 0) {
        std::printf("trailing bytes: %zu (ignored)\n", d["trailing_bytes"].get<size_t>());
    }
    return 0;
}

int Png(const tool::Call& call) { return tool::RenderImageToPng(kName, call.args); }

// "--json" and "--kind N" anywhere, unless the verb is png (which reads its own options).
int Before(tool::Args& args, tool::Call* call) {
    // Just the first argument is looked at, so png's options stay in args for RenderImageToPng.
    if (!args.empty() && args[0] == "png") return tool::kGoOn;
    call->json = tool::TakeFlag(args, "--json");
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--kind") continue;
        int kind = 0;
        // The same range as "img png" takes.
        if (i + 1 >= args.size() || !ParseInt(args[i + 1], &kind) || kind < 0 || kind > 255) {
            return tool::UsageError(kName, "--kind takes 0 ... 255");
        }
        // Kept as text and parsed again in Info; the range check above is why Info can ignore
        // ParseInt's result.
        call->options["--kind"] = args[i + 1];
        args.erase(args.begin() + i, args.begin() + i + 2);
        break;
    }
    return tool::kGoOn;
}

constexpr const char* kWrongArguments = "unexpected arguments for '%s' (try --help)";

const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "img info FILE [--kind N] [--json]", kWrongArguments},
              {"png", 0, tool::kAnyCount, false, Png}},
    .about = "Shows an .IAB image: its size, the file's length, and the palette indices it uses\n"
             "(247 is transparent). The kind decides how pixels are read (14: renderer colours,\n"
             "+10 on loading); without --kind it is the kind of the image table's row of that\n"
             "name, or 0.\n",
    .noVerb = "expected info FILE (try --help)",
    .unknownVerb = kWrongArguments,
    .before = Before,
    .moreUsage = tool::PrintImagePngUsage,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show an .IAB image or write it as PNG", kVerbs);
