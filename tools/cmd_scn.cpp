// orvex-tool scn: sceneries between their readable JSON source and the .SCN file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/scenery.h"
#include "assets/scenery_json.h"
#include "assets/type_table.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sim/object_types.h"
#include "tools/tool.h"

namespace {

// Converts sceneries from JSON to .SCN bytes and back, and checks and summarises either form. The
// before hook runs ahead of the verbs and settles which object type table is registered, state
// that Check later looks up to name each group's type. Each verb then reads its input whole and
// fills a heap-held Scenery, which sceneryInit must prepare before a reader touches it.
constexpr const char* kName = "scn";

// The object type table --types names, read once for the run.
assets::TypeTableFile gTypeFile;
// A plain function over the global table. The row is not checked here, so callers must keep it
// from 0 to below rowCount; the pointer is good only while gTypeFile.names stays unchanged.
const char* TypeFileName(int row) { return gTypeFile.names[row].c_str(); }
int TypeFileClass(int row) { return gTypeFile.classes[row]; }
// Its address goes to SetObjectTypeNames, so it has static storage and is still there after
// LoadTypes returns.
assets::ObjectTypeNames gTypeTable;

// Registering the table is the last step, so when reading or parsing fails, why is set and the
// table registered earlier stays in use.
bool LoadTypes(const std::string& path, std::string* why) {
    std::vector<uint8_t> bytes;
    std::string unread;
    // The reader may leave no reason, in which case a general message with the path stands in, so
    // the user never sees an empty error.
    if (!platform::ReadWholeFile(path, &bytes, static_cast<int64_t>(assets::kMaxTypeTableBytes), &unread)) {
        *why = unread.empty() ? "cannot read " + path : unread;
        return false;
    }
    std::string problem;
    if (!assets::ParseTypeTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                &gTypeFile, &problem)) {
        *why = path + ": " + problem;
        return false;
    }
    gTypeTable = {static_cast<int>(gTypeFile.names.size()), TypeFileName, TypeFileClass, nullptr};
    assets::SetObjectTypeNames(&gTypeTable);
    return true;
}

// The first byte that is not blank decides: "\r\n  {" counts as JSON, while an empty or wholly
// blank file gives false and goes to the .SCN reader. A byte order mark before the brace also
// gives false.
bool LooksLikeJson(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
        return b == '{';
    }
    return false;
}

// Reads a .SCN as it is stored (markers unscaled, sound words kept).
bool ReadScn(const std::vector<uint8_t>& bytes, assets::Scenery* s, std::string* why) {
    assets::SceneryLoad r = assets::sceneryFromBytes(bytes.data(), bytes.size(), *s, why, {false, false});
    // Empty is a status apart from Loaded and counts as a failure, so it gets its message here.
    if (r == assets::SceneryLoad::Empty) *why = "the file holds no record";
    return r == assets::SceneryLoad::Loaded;
}

// The length is bounded by the field's size, so a name that fills its array with no closing zero
// is not read past the end. An 8-byte field holding "AB" and zeros gives "AB".
std::string Utf8(const char* field, size_t size) { return platform::Cp1252ToUtf8(std::string(field, strnlen(field, size))); }

int Check(const tool::Call& call) {
    const std::string& path = call.args[0];
    const bool json = call.json;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxSceneryFileBytes, &why)) return tool::UsageError(kName, why);
    auto s = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*s);
    bool source = LooksLikeJson(bytes);
    bool ok = source ? assets::SceneryFromJson(std::string(bytes.begin(), bytes.end()), s.get(), &why)
                     : ReadScn(bytes, s.get(), &why);
    // Run only after a successful .SCN read, so the reader's own message in why is kept when
    // reading failed. For JSON the verdict is that of SceneryFromJson alone.
    if (ok && !source) ok = assets::CheckSceneryReferences(*s, &why);
    if (!ok) return tool::UsageError(kName, path + ": " + why);
    int ships = 0;
    // Ships are counted over the groups: two groups of 3 and 4 ships give 7.
    for (int i = 0; i < s->groupCount; ++i) ships += s->groups[i].shipCount;
    if (json) {
        nlohmann::ordered_json j;
        j["file"] = platform::Cp1252ToUtf8(path);
        j["form"] = source ? "json" : "scn";
        j["version"] = source ? assets::kSceneryVersion : s->version;
        j["title"] = Utf8(s->title, sizeof s->title);
        j["groups"] = s->groupCount;
        j["ships"] = ships;
        j["playerSlots"] = s->playerSlotCount;
        j["events"] = s->eventCount;
        j["goals"] = s->goalCount;
        j["messages"] = s->messageCount;
        // A scenery may have no briefing. The JSON form then still carries both keys, with 0,
        // whereas the text form leaves its briefing line out.
        j["briefingMarkers"] = s->briefing ? s->briefing->markers.size() : 0;
        j["briefingPages"] = s->briefing ? s->briefing->pages.size() : 0;
        j["descriptionBytes"] = s->description.size();
        std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("%s: valid %s scenery, version %d\n", path.c_str(), source ? "JSON" : ".SCN",
                source ? assets::kSceneryVersion : s->version);
    std::printf("title: %s\n", Utf8(s->title, sizeof s->title).c_str());
    std::printf("groups: %d (%d ships), player slots: %d, events: %d, goals: %d, messages: %d\n", s->groupCount, ships,
                s->playerSlotCount, s->eventCount, s->goalCount, s->messageCount);
    for (int i = 0; i < s->groupCount; ++i) {
        const assets::Group& g = s->groups[i];
        const assets::ObjectTypeNames* table = assets::GetObjectTypeNames();
        // Three cases: a negative type is no object, a row inside the table gets its file name,
        // and the rest show the bare number. With a table of 40 rows, type 39 is named and type 40
        // prints as "row 40"; with no table registered, 0 and up print that way.
        std::string type = g.objectType < 0 ? "(none)"
                           : table && g.objectType < table->rowCount
                               ? platform::Cp1252ToUtf8(table->fileName(g.objectType))
                               : "row " + std::to_string(g.objectType);
        std::printf("  group %d \"%s\": %d x %s, side %d, %d waypoints\n", i, Utf8(g.name, sizeof g.name).c_str(),
                    g.shipCount, type.c_str(), g.side, g.waypointCount);
    }
    if (s->briefing) {
        std::printf("briefing: %zu markers, %zu pages\n", s->briefing->markers.size(), s->briefing->pages.size());
    }
    return 0;
}

// "--json" and "--types FILE" anywhere.
int Before(tool::Args& args, tool::Call* call) {
    call->json = tool::TakeFlag(args, "--json");
    sim::RegisterObjectTypeNames();  // the game's own table, unless --types names another
    // Only the first --types is taken, as the loop stops after it; another one would stay among
    // the arguments.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--types") continue;
        if (i + 1 >= args.size()) return tool::UsageError(kName, "--types needs a file");
        std::string why;
        if (!LoadTypes(args[i + 1], &why)) return tool::UsageError(kName, why);
        // Flag and value go together, after the value has been used, so that the verb sees only
        // its own arguments: {"--types", "t.txt", "a.scn"} leaves {"a.scn"}.
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    return tool::kGoOn;
}

int Compile(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(args[0], &bytes, assets::kMaxSceneryFileBytes, &why)) return tool::UsageError(kName, why);
    auto s = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*s);
    if (!assets::SceneryFromJson(std::string(bytes.begin(), bytes.end()), s.get(), &why)) {
        return tool::UsageError(kName, args[0] + ": " + why);
    }
    std::vector<uint8_t> out = assets::sceneryToBytes(*s);
    // The output path is first touched here, when the whole scenery has been parsed and encoded in
    // memory, so a faulty source leaves an existing file as it was. Bad input is reported as a
    // usage error, a failed write as a failure.
    if (!platform::ReplaceFileAtomically(args[1], out.data(), out.size())) {
        return tool::Failure(kName, "cannot write " + args[1]);
    }
    return 0;
}

int Decompile(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(args[0], &bytes, assets::kMaxSceneryFileBytes, &why)) return tool::UsageError(kName, why);
    auto s = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*s);
    if (!ReadScn(bytes, s.get(), &why)) return tool::UsageError(kName, args[0] + ": " + why);
    // Printed with fputs so that percent signs in the scenery's text are not taken as formats.
    // Nothing of the JSON goes out unless the read succeeded.
    std::fputs(assets::SceneryToJson(*s).c_str(), stdout);
    return 0;
}

constexpr const char* kWrongArguments = "unexpected arguments for '%s' (try --help)";

// The handlers index call.args without testing its size, so the counts in each row must match what
// they read: Compile uses args[0] and args[1], the others args[0]. The flag after the counts is
// true only for check, the one handler here that reads call.json.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"compile", 2, 2, false, Compile, "scn compile IN.json OUT.scn [--types FILE]", kWrongArguments},
              {"decompile", 1, 1, false, Decompile, "scn decompile IN.scn [--types FILE]   (JSON on stdout)",
               kWrongArguments},
              {"check", 1, 1, true, Check, "scn check FILE [--json] [--types FILE]", kWrongArguments}},
    .about = "Converts sceneries between the JSON source form (content/scenery/README.md) and .SCN.\n"
             "check validates a .SCN or a JSON source and prints a summary.\n"
             "--types FILE names the object type table: one object file name per line in row\n"
             "order, optionally followed by the row's object class; without it the game's own\n"
             "table is used.\n",
    .noVerb = "expected compile, decompile or check (try --help)",
    .unknownVerb = kWrongArguments,
    .before = Before,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "compile, decompile and check sceneries (.SCN)", kVerbs);
