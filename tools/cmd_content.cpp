// orvex-tool content: builds the game's data folder from the sources under content/.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tools/content/build.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "content";

void Usage() {
    std::printf(
        "Usage: orvex-tool content OUTDIR [--sources DIR] [--sounds DIR] [--loose DIR] [--report]\n"
        "Makes every data file of the game from the sources (default: the project's content/\n"
        "folder) and packs them, with the .wav files of --sounds, into OUTDIR/orvex.sto.\n"
        "--loose DIR  also writes each file into DIR, to look at them one by one.\n"
        "--report     lists each object file with its class and facet counts.\n"
        "The same sources give the same bytes.\n");
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool TakeValue(tool::Args& args, const char* flag, std::string* value, bool* bad) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        if (i + 1 >= args.size()) {
            *bad = true;
            return false;
        }
        *value = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        return true;
    }
    return false;
}

bool EnsureFolder(const std::string& folder) {
    return platform::FolderExists(folder) || platform::CreateFolders(folder);
}

int Run(const tool::Args& in) {
    if (tool::WantsHelp(in)) {
        Usage();
        return 0;
    }
    tool::Args args = in;
    content::BuildOptions options;
    options.sources = ORVEX_CONTENT_DIR;
    std::string loose;
    bool bad = false;
    TakeValue(args, "--sources", &options.sources, &bad);
    TakeValue(args, "--sounds", &options.sounds, &bad);
    TakeValue(args, "--loose", &loose, &bad);
    bool report = tool::TakeFlag(args, "--report");
    if (bad) return tool::UsageError(kName, "an option lacks its folder (try --help)");
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return tool::UsageError(kName, "takes one output folder (try --help)");
    const std::string& out = args[0];

    std::map<std::string, std::vector<uint8_t>> files;
    content::BuildReport rep;
    std::string why;
    if (!content::BuildContent(options, &files, &rep, &why)) return tool::UsageError(kName, why);
    std::vector<uint8_t> store;
    if (!content::PackContent(files, &store, &why)) return tool::Failure(kName, why);
    if (!EnsureFolder(out)) return tool::Failure(kName, "cannot create " + out);
    std::string path = Join(out, "orvex.sto");
    if (!platform::ReplaceFileAtomically(path, store.data(), store.size()))
        return tool::Failure(kName, "cannot write " + path);
    if (!loose.empty()) {
        if (!EnsureFolder(loose)) return tool::Failure(kName, "cannot create " + loose);
        for (const auto& [name, bytes] : files)
            if (!platform::WriteWholeFile(Join(loose, name), bytes.data(), bytes.size()))
                return tool::Failure(kName, "cannot write " + Join(loose, name));
    }
    if (report)
        for (const std::string& line : rep.lines) std::printf("%s\n", line.c_str());
    return 0;
}

ORVEX_TOOL_COMMAND("content", "build the game's data files and the store from content/", Run);

}  // namespace
