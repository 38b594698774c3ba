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

constexpr const char* kName = "img";
constexpr int kTransparent = 247;

void Usage() {
    std::printf(
        "Usage: orvex-tool img info FILE [--kind N] [--json]\n"
        "Shows an .IAB image: its size, the file's length, and the palette indices it uses\n"
        "(247 is transparent). The kind decides how pixels are read (14: renderer colours,\n"
        "+10 on loading); without --kind it is the kind of the image table's row of that\n"
        "name, or 0.\n");
    tool::PrintRenderUsage();
}

// The image table's kind for a file name, and its row; -1 when the table has no such name.
int TableRow(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (int row = 0; row < assets::kImageTableRows; ++row) {
        if (platform::EqualNoCase(name, assets::ImageTable[row].fileName)) return row;
    }
    return -1;
}

bool ParseInt(const std::string& text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    *out = int(v);
    return true;
}

int Info(const std::string& path, int kind, bool kindGiven, bool json) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, &bytes))
        return tool::UsageError(kName, "cannot read " + path);
    int row = TableRow(path);
    if (!kindGiven) kind = row >= 0 ? assets::ImageTable[row].imageKind : 0;
    assets::IabImage image;
    std::string why;
    if (!assets::ReadIab(bytes.data(), bytes.size(), kind, &image, &why)) {
        return tool::UsageError(kName, path + ": " + why);
    }
    size_t count = size_t(image.width) * size_t(image.height);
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
    d["trailing_bytes"] = bytes.size() - 4 - count;
    d["transparent_pixels"] = transparent;
    d["colours"] = colours.size();
    d["lowest"] = colours.empty() ? 0 : *colours.begin();
    d["highest"] = colours.empty() ? 0 : *colours.rbegin();
    if (json) {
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

int Run(const tool::Args& input) {
    tool::Args args = input;
    if (tool::WantsHelp(args)) {
        Usage();
        return 0;
    }
    if (!args.empty() && args[0] == "png") {
        return tool::RenderImageToPng(kName, tool::Args(args.begin() + 1, args.end()));
    }
    bool json = tool::TakeFlag(args, "--json");
    int kind = 0;
    bool kindGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--kind") continue;
        if (i + 1 >= args.size() || !ParseInt(args[i + 1], &kind)) {
            return tool::UsageError(kName, "--kind needs a number");
        }
        kindGiven = true;
        args.erase(args.begin() + i, args.begin() + i + 2);
        break;
    }
    if (args.empty()) return tool::UsageError(kName, "expected info FILE (try --help)");
    if (args[0] == "info" && args.size() == 2) return Info(args[1], kind, kindGiven, json);
    return tool::UsageError(kName, "unexpected arguments for '" + args[0] + "' (try --help)");
}

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show an .IAB image or write it as PNG", Run);
