// orvex-tool content: builds the game's data folder from the sources under content/.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tools/content/build.h"
#include "tools/content/missions.h"
#include "tools/tool.h"

namespace {

// Builds the game's data files in memory, adds the compiled missions, packs everything into one
// store and writes the results. Build drives it all: it takes the options out of the arguments,
// and what remains must be the output folder. The map of files, from name to bytes, is shared by
// the content step, the mission step, the packer and the --loose output, so its order of filling
// matters. Names that become paths pass StaysInside before they are written.
constexpr const char* kName = "content";

constexpr const char* kAbout =
        "Makes every data file of the game from the sources (default: the project's content/\n"
        "folder) and packs them, with the .wav files of --sounds, into OUTDIR/orvex.sto.\n"
        "The missions (SOURCES/missions) are compiled too: the quick-mission sceneries go into\n"
        "the store, the single missions and the campaign into OUTDIR/missions/.\n"
        "--film-sceneries DIR  writes the sceneries the campaign's films are recorded from.\n"
        "--loose DIR  also writes each file into DIR, to look at them one by one.\n"
        "--report     lists each object file with its class and facet counts.\n"
        "The same sources give the same bytes.\n";

// An empty folder gives the bare name, and a slash already there is not doubled: "out" and "out/"
// both lead to "out/orvex.sto".
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Takes the first use of the flag and its value out of the arguments. False means either that the
// flag is absent or that it has no value, and only *bad tells the two apart. A second use stays
// behind, and the argument count in Build then refuses it.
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

// Lookup handed to BuildMissions, with the map of files as its context, which must be exactly that
// type. It goes through all names because the map is ordered with regard to case and the match is
// not. The pointer leads into the map itself, so it holds only while that entry exists.
const std::vector<uint8_t>* FindBuilt(const std::string& name, const void* context) {
    const auto& files = *static_cast<const std::map<std::string, std::vector<uint8_t>>*>(context);
    for (const auto& [n, bytes] : files)
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
            return &bytes;
    return nullptr;
}

// True when `name` stays below the folder it is joined to: relative, no "." or ".." part.
bool StaysInside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The test is <= so that a slash at the end is seen as an empty last part. For "a/" start
    // becomes 2, the size, and the empty part is refused; for "a/b" start becomes 4 and the loop
    // ends with true.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Writes files named by paths relative to `folder`, making their subfolders.
bool WriteAll(const std::string& folder, const std::map<std::string, std::vector<uint8_t>>& files, std::string* why) {
    // Stops at the first failure with *why filled in. Files written before it stay.
    for (const auto& [name, bytes] : files) {
        if (!StaysInside(name)) {
            *why = "refusing to write '" + name + "' outside " + folder;
            return false;
        }
        std::string path = Join(folder, name);
        // The folder is cut from the joined path, so one call makes both the target folder and the
        // name's own subfolders.
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && !EnsureFolder(path.substr(0, slash))) {
            *why = "cannot create " + path.substr(0, slash);
            return false;
        }
        if (!platform::ReplaceFileAtomically(path, bytes.data(), bytes.size())) {
            *why = "cannot write " + path;
            return false;
        }
    }
    return true;
}

// Everything is built and packed in memory before the output folder is touched, so a fault in the
// sources leaves earlier output as it was. Faults in the arguments or sources are usage errors,
// while failures in packing and writing are reported as Failure.
int Build(const tool::Call& call) {
    tool::Args args = call.args;
    content::BuildOptions options;
    options.sources = ORVEX_CONTENT_DIR;
    std::string loose;
    bool bad = false;
    TakeValue(args, "--sources", &options.sources, &bad);
    TakeValue(args, "--sounds", &options.sounds, &bad);
    TakeValue(args, "--loose", &loose, &bad);
    std::string filmSceneries;
    TakeValue(args, "--film-sceneries", &filmSceneries, &bad);
    bool report = tool::TakeFlag(args, "--report");
    if (bad) return tool::UsageError(kName, "an option lacks its folder (try --help)");
    // An unknown option also ends here, either as a surplus argument or by its leading dash.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return tool::UsageError(kName, "takes one output folder (try --help)");
    const std::string& out = args[0];

    std::map<std::string, std::vector<uint8_t>> files;
    content::BuildReport rep;
    std::string why;
    if (!content::BuildContent(options, &files, &rep, &why)) return tool::UsageError(kName, why);
    content::MissionFiles missionFiles;
    const std::string missionSources = Join(options.sources, "missions");
    // Sources without a missions folder are allowed: missionFiles stays empty and the later
    // WriteAll calls have nothing to write.
    if (platform::FolderExists(missionSources)) {
        if (!content::BuildMissions(missionSources, FindBuilt, &files, &missionFiles, &why))
            return tool::UsageError(kName, why);
        // Must come before PackContent to reach the store. A mission file replaces a built file of
        // the same name.
        for (const auto& [name, bytes] : missionFiles.store) files[name] = bytes;
    }
    std::vector<uint8_t> store;
    if (!content::PackContent(files, &store, &why)) return tool::Failure(kName, why);
    if (!EnsureFolder(out)) return tool::Failure(kName, "cannot create " + out);
    std::string path = Join(out, "orvex.sto");
    if (!platform::ReplaceFileAtomically(path, store.data(), store.size()))
        return tool::Failure(kName, "cannot write " + path);
    if (!WriteAll(out, missionFiles.loose, &why)) return tool::Failure(kName, why);
    // WriteAll gives a reason and EnsureFolder does not, so an empty reason means that the folder
    // could not be made.
    if (!filmSceneries.empty() && (!EnsureFolder(filmSceneries) || !WriteAll(filmSceneries, missionFiles.filmSceneries, &why)))
        return tool::Failure(kName, why.empty() ? "cannot create " + filmSceneries : why);
    if (!loose.empty()) {
        if (!EnsureFolder(loose)) return tool::Failure(kName, "cannot create " + loose);
        for (const auto& [name, bytes] : files) {
            if (!StaysInside(name)) return tool::Failure(kName, "refusing to write '" + name + "' outside " + loose);
            if (!platform::WriteWholeFile(Join(loose, name), bytes.data(), bytes.size()))
                return tool::Failure(kName, "cannot write " + Join(loose, name));
        }
    }
    // Printed last, so the lines appear only when everything was written.
    if (report)
        for (const std::string& line : rep.lines) std::printf("%s\n", line.c_str());
    return 0;
}

// The entry has no verb name, so the arguments go straight to Build. Any count is let through
// because options and their values are still among them, and Build checks what is left.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{nullptr, 0, tool::kAnyCount, false, Build,
               "content OUTDIR [--sources DIR] [--sounds DIR] [--loose DIR] [--report]\n"
               "                         [--film-sceneries DIR]"}},
    .about = kAbout,
};

ORVEX_TOOL_COMMAND(kName, "build the game's data files and the store from content/", kVerbs);

}  // namespace
