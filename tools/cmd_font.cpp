// orvex-tool font: bakes the glyph sheets of the controls' and the panel's fonts, and shows
// what a sheet holds.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "tools/content/fonts.h"
#include "tools/tool.h"
#include "ui/font.h"

namespace {

// Offers two verbs through kVerbs: bake turns each entry of ui::kFontFaces into a serialized sheet
// on disk, and info reads one sheet and prints its measures as text or JSON. The two are tied by
// the file format: Bake writes what ui::SerializeFont returns, and Info reads with ui::ParseFont.
// Both return 0 on success and otherwise what tool::UsageError or tool::Failure gives.
constexpr const char* kName = "font";

// The file names are spelled out here while Bake loops over ui::kFontFaces, so a new or renamed
// face needs this text changed too.
void MoreUsage() {
    std::printf(
        "bake writes one glyph sheet per font the system draws with (control.fnt,\n"
        "tahoma10.fnt, arial22b.fnt) into OUTDIR, from the Liberation fonts in DIR\n"
        "(default %s). info shows a sheet's cell, baseline and characters.\n",
        content::kFontSourceFolder);
}

// An empty folder gives the bare name, and a trailing slash is not doubled: "out" and "out/" both
// give "out/control.fnt". The empty test comes first because back() needs a character.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

int Bake(const tool::Call& call) {
    tool::Args args = call.args;
    std::string from = content::kFontSourceFolder;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--from") continue;
        if (i + 1 >= args.size()) return tool::UsageError(kName, "--from needs a folder");
        from = args[i + 1];
        // Takes out the option with its value so that the output folder is left alone: for "OUT
        // --from DIR", i is 1 and items 1 and 2 go. A second --from stays and fails the size check
        // below.
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        break;
    }
    if (args.size() != 1) return tool::UsageError(kName, "bake takes one output folder");
    const std::string& out = args[0];
    if (!platform::FolderExists(out) && !platform::CreateFolders(out)) {
        return tool::Failure(kName, "cannot make the folder " + out);
    }
    // The first face that fails ends the run; sheets written before it stay in the folder.
    for (const ui::FontFace& face : ui::kFontFaces) {
        ui::Font font;
        std::string why;
        if (!content::BakeFont(Join(from, content::FontSourceFile(face)), face, &font, &why)) {
            return tool::Failure(kName, why);
        }
        std::vector<uint8_t> bytes = ui::SerializeFont(font);
        if (!platform::WriteWholeFile(Join(out, face.file), bytes.data(), bytes.size())) {
            return tool::Failure(kName, "cannot write " + Join(out, face.file));
        }
    }
    return 0;
}

int Info(const tool::Call& call) {
    const tool::Args& args = call.args;
    const bool json = call.json;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(args[0], &bytes, ui::kMaxFontFileBytes, &why)) return tool::UsageError(kName, why);
    ui::Font font;
    if (!ui::ParseFont(bytes.data(), bytes.size(), &font)) {
        return tool::UsageError(kName, args[0] + " is not a glyph sheet");
    }
    int drawn = 0;
    // An advance of 0 marks a character the sheet does not draw.
    for (int c = ui::kFirstFontChar; c < 256; ++c) drawn += font.glyphs[c].advance > 0;
    int sample = ui::TextWidth(font, "The quick brown fox");
    if (json) {
        nlohmann::json j = {{"height", font.height},
                            {"ascent", font.ascent},
                            {"characters", drawn},
                            {"bits", font.bits.size()},
                            {"sampleWidth", sample}};
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf(
            "cell %d rows, baseline %d rows down, %d characters, %zu bytes of bits;\n"
            "\"The quick brown fox\" is %d pixels wide\n",
            font.height, font.ascent, drawn, font.bits.size(), sample);
    }
    return 0;
}

const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"bake", 0, tool::kAnyCount, false, Bake, "font bake OUTDIR [--from DIR]"},
              {"info", 1, 1, true, Info, "font info FILE [--json]", "info takes one file"}},
    .noVerb = "expected bake or info (try --help)",
    .unknownVerb = "unknown verb %s",
    .moreUsage = MoreUsage,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "bakes and shows the glyph sheets of the controls' fonts", kVerbs);
