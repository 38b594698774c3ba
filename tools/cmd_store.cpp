// orvex-tool store: build, list, extract from and check packed stores ("orvex.sto").
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "foundation/store_format.h"
#include "foundation/store_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "store";

// Only the forward slash separates: "art/ok.iab" gives "ok.iab", while a path that ends in a slash
// gives an empty name, which is left to ValidStoreName.
std::string FileName(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The entry's name for a terminal: control bytes and the backslash as escapes.
std::string Printable(const std::string& cp1252) {
    std::string out;
    for (unsigned char c : cp1252) {
        // The backslash is escaped as well, so that a name containing the four characters \x0A
        // cannot be mistaken for one containing a line feed. The first prints as \x5Cx0A, the
        // second as \x0A.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            // An escape takes four characters and the closing zero, which fits in the eight bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return platform::Cp1252ToUtf8(out);
}

// The last part of an entry's name, the only part extraction writes; empty when nothing of
// it can be a file name.
std::string LastNamePart(const std::string& name) {
    // Cuts at both slashes and at the colon, so "data\ok.iab" and "C:ok.iab" both give "ok.iab".
    // An entry called "..\.." ends in ".." and gives an empty result.
    size_t cut = name.find_last_of("/\\:");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..") return {};
    for (unsigned char c : last)
        if (c < 0x20 || c == 0x7F) return {};
    return last;
}

// The store file opened with its directory; an error line and false when it is unusable.
struct OpenStore {
    // Owned by this struct and closed by its destructor on each way out of a verb. A copy of the
    // struct would close the same handle twice, and a reader made from the handle must not be used
    // after the struct is gone.
    platform::FileHandle file = platform::kInvalidFile;
    std::vector<foundation::StoreDirectoryEntry> entries;
    std::string problem;  // damage of the directory itself
    ~OpenStore() { platform::CloseFile(file); }
};

// Tells two kinds of trouble apart. A file that cannot be opened or has no readable directory
// gives false and an error. A directory that is damaged but still readable gives true, with the
// damage noted in store->problem for the caller to report.
bool Open(const std::string& path, OpenStore* store, std::string* error) {
    store->file = platform::OpenFile(platform::Utf8ToCp1252(path), platform::FileMode::Read);
    if (store->file == platform::kInvalidFile) {
        *error = "cannot open " + path;
        return false;
    }
    std::string problem;
    if (!foundation::ReadStoreDirectory(foundation::FileStoreReader(store->file), &store->entries,
                                        &problem)) {
        *error = path + ": " + problem;
        return false;
    }
    store->problem = problem;
    return true;
}

// Reads all the inputs and builds the whole store in memory before OUT is touched, so a bad name
// or an unreadable file leaves an existing store as it was.
int Create(const tool::Call& call) {
    const tool::Args& args = call.args;
    foundation::StoreWriteOptions options;
    // The flags switch features off, so their presence is negated: without flags, both compression
    // and runs are in use.
    options.compress = !call.Has("--stored");
    options.useRuns = !call.Has("--no-runs");
    std::vector<foundation::StoreFile> files;
    for (size_t i = 1; i < args.size(); ++i) {
        foundation::StoreFile file;
        // Only the last part of the path is stored, so the folders given on the command line do
        // not reach the store.
        file.name = platform::Utf8ToCp1252(FileName(args[i]));
        std::string why;
        // The name is checked before the file is read, and the message shows the path as typed,
        // not the shortened name.
        if (!foundation::ValidStoreName(file.name, &why)) {
            return tool::UsageError(kName, args[i] + ": " + why);
        }
        if (!platform::ReadWholeFile(platform::Utf8ToCp1252(args[i]), &file.data)) {
            return tool::UsageError(kName, "cannot read " + args[i]);
        }
        files.push_back(std::move(file));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!foundation::BuildStore(files, &bytes, &error, options)) return tool::UsageError(kName, error);
    if (!platform::ReplaceFileAtomically(platform::Utf8ToCp1252(args[0]), bytes.data(), bytes.size())) {
        return tool::Failure(kName, "cannot write " + args[0]);
    }
    return 0;
}

// Decodes every entry, because the size and the packed length come from the decoder's report.
// Damage is shown in the listing but does not change the exit status; Check is the verb that
// returns 1 for it.
int List(const tool::Call& call) {
    const tool::Args& args = call.args;
    const bool json = call.json;
    OpenStore store;
    std::string error;
    if (!Open(args[0], &store, &error)) return tool::UsageError(kName, error);
    // One decoder on the heap serves all the entries in turn.
    auto decoder = std::make_unique<foundation::StoreDecoder>();
    auto read = foundation::FileStoreReader(store.file);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    if (!json) std::printf("%-32s %10s %10s %10s\n", "name", "offset", "size", "packed");
    for (const auto& entry : store.entries) {
        // The empty last argument means no sink: the entry is decoded for its report and the bytes
        // are dropped.
        foundation::EntryReport r = foundation::DecodeStoreEntry(*decoder, read, entry.offset, {});
        bool ok = r.status == foundation::EntryStatus::Ok;
        // JSON output escapes control characters and backslashes itself, so it gets the plain
        // name. Escaping twice would change the name a reader gets back.
        std::string name = json ? platform::Cp1252ToUtf8(entry.name) : Printable(entry.name);
        if (json) {
            nlohmann::ordered_json e = {{"name", name}, {"offset", entry.offset}, {"size", r.size}};
            // The packed size runs from the entry's offset to where decoding ended: offset 100 and
            // end 350 give 250. For an entry that did not decode the field is null and "damage"
            // says why.
            e["packed"] = ok ? nlohmann::ordered_json(r.end - entry.offset) : nlohmann::ordered_json();
            if (!ok) e["damage"] = r.problem;
            if (!entry.nameProblem.empty()) e["nameProblem"] = entry.nameProblem;
            out.push_back(e);
        } else if (ok) {
            std::printf("%-32s %10u %10d %10llu\n", name.c_str(), entry.offset, r.size,
                        static_cast<unsigned long long>(r.end - entry.offset));
        } else {
            std::printf("%-32s %10u %10d %10s  (%s)\n", name.c_str(), entry.offset, r.size, "?",
                        r.problem.c_str());
        }
    }
    if (json) std::printf("%s\n", out.dump(2).c_str());
    // Goes to stderr so that the JSON on stdout stays parseable.
    if (!store.problem.empty()) std::fprintf(stderr, "orvex-tool store: %s: %s\n", args[0].c_str(), store.problem.c_str());
    return 0;
}

int Extract(const tool::Call& call) {
    const tool::Args& args = call.args;
    OpenStore store;
    std::string error;
    if (!Open(args[0], &store, &error)) return tool::UsageError(kName, error);
    std::string wanted = platform::Utf8ToCp1252(args[1]);
    // The first entry whose name matches decides the outcome: each path after the comparison
    // returns, so later entries of the same name are not tried.
    for (const auto& entry : store.entries) {
        if (!platform::EqualNoCase(entry.name, wanted)) continue;
        std::vector<uint8_t> bytes;
        auto decoder = std::make_unique<foundation::StoreDecoder>();
        foundation::EntryReport r = foundation::DecodeStoreEntry(
            *decoder, foundation::FileStoreReader(store.file), entry.offset,
            [&](const uint8_t* data, int size) {
                // Gathers the decoded pieces in memory. Damage found in a late block is thus known
                // before anything is written, and no half file is left behind.
                bytes.insert(bytes.end(), data, data + size);
                return true;
            });
        if (r.status == foundation::EntryStatus::Damaged) {
            return tool::Failure(kName, args[1] + " is damaged: " + r.problem);
        }
        // With OUT given, the stored name plays no part in where the file goes. Otherwise
        // LastNamePart strips all folders, so an entry called "..\..\x.scn" is written as x.scn in
        // the current folder.
        std::string out = args.size() == 3 ? args[2] : platform::Cp1252ToUtf8(LastNamePart(entry.name));
        if (out.empty()) return tool::Failure(kName, Printable(entry.name) + " is no file name: give OUT");
        if (!platform::ReplaceFileAtomically(platform::Utf8ToCp1252(out), bytes.data(), bytes.size())) {
            return tool::Failure(kName, "cannot write " + out);
        }
        return 0;
    }
    return tool::Failure(kName, "no entry named " + args[1] + " in " + args[0]);
}

// Tests every entry instead of stopping at the first bad one, so a single run reports all the
// damage.
int Check(const tool::Call& call) {
    const tool::Args& args = call.args;
    OpenStore store;
    std::string error;
    if (!Open(args[0], &store, &error)) return tool::UsageError(kName, error);
    auto decoder = std::make_unique<foundation::StoreDecoder>();
    auto read = foundation::FileStoreReader(store.file);
    int damaged = 0;
    for (const auto& entry : store.entries) {
        foundation::EntryReport r = foundation::DecodeStoreEntry(*decoder, read, entry.offset, {});
        bool badName = !entry.nameProblem.empty();
        if (badName) std::printf("%s: %s\n", Printable(entry.name).c_str(), entry.nameProblem.c_str());
        if (r.status != foundation::EntryStatus::Ok)
            std::printf("%s: %s\n", Printable(entry.name).c_str(), r.problem.c_str());
        // An entry with a bad name and damaged data prints two lines but counts once.
        if (badName || r.status != foundation::EntryStatus::Ok) ++damaged;
    }
    if (!store.problem.empty()) {
        // Damage to the directory counts as one more, so a store with no entries can still report
        // "0 entries, 1 damaged" and exit with 1.
        ++damaged;
        std::printf("directory: %s\n", store.problem.c_str());
    }
    std::printf("%zu entries, %d damaged\n", store.entries.size(), damaged);
    return damaged > 0 ? 1 : 0;
}

// "--json", "--stored" and "--no-runs" anywhere.
int Before(tool::Args& args, tool::Call* call) {
    call->json = tool::TakeFlag(args, "--json");
    // The flags are taken out of args, since Create would otherwise treat them as file names.
    // Create finds them again through call.Has, for which the key alone matters.
    for (const char* flag : {"--stored", "--no-runs"})
        if (tool::TakeFlag(args, flag)) call->options[flag] = "";
    return tool::kGoOn;
}

const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"create", 2, tool::kAnyCount, false, Create, "store create OUT FILE... [--stored] [--no-runs]",
               "create needs OUT and at least one FILE"},
              {"list", 1, 1, true, List, "store list STORE [--json]", "list needs one STORE"},
              {"extract", 2, 3, false, Extract, "store extract STORE NAME [OUT]", "extract needs STORE NAME [OUT]"},
              {"check", 1, 1, false, Check, "store check STORE", "check needs one STORE"}},
    .about = "create packs the files under their own names (1 to 127 bytes, compared without\n"
             "regard to case); --stored writes every block uncompressed, --no-runs escapes zero\n"
             "bytes without repeated runs. list shows name, offset, size and packed size.\n"
             "extract writes the first entry of that name (any case) to OUT (default: the last\n"
             "part of the entry's name, in the current folder). check decodes every entry and\n"
             "names each damaged one or one whose name is not a plain file name (exit 1).\n",
    .noVerb = "expected create, list, extract or check (try --help)",
    .unknownVerb = "unknown action '%s' (try --help)",
    .before = Before,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "build, list, extract from and check packed stores", kVerbs);
