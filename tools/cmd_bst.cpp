// orvex-tool bst: shows a campaign file (.BST).
#include <cstdio>

#include <nlohmann/json.hpp>

#include "assets/campaign.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

// Reads one campaign file, parses it and prints it as plain text or as JSON. TakeJson runs before
// the verb is looked up and leaves its answer in the call, where Info finds it. Texts are held in
// code page 1252 and turned into UTF-8 only when printed.
constexpr const char* kName = "bst";

const char* KindName(assets::CampaignEntryKind kind) {
    switch (kind) {
        case assets::CampaignEntryKind::Film: return "film";
        case assets::CampaignEntryKind::Mission: return "mission";
        default: return "other";
    }
}

int TakeJson(tool::Args& args, tool::Call* call) {
    call->json = tool::TakeFlag(args, "--json");
    return tool::kGoOn;
}

int Info(const tool::Call& call) {
    const std::string& path = call.args[0];
    std::vector<uint8_t> bytes;
    std::string why;
    // The size limit bounds what is read. A file that cannot be read and one that cannot be parsed
    // both end as a usage error carrying the reason.
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxCampaignFileBytes, &why)) return tool::UsageError(kName, why);
    assets::Campaign c;
    if (!assets::ParseCampaign(bytes.data(), bytes.size(), &c, &why)) return tool::UsageError(kName, path + ": " + why);
    using platform::Cp1252ToUtf8;
    if (call.json) {
        nlohmann::ordered_json j;
        j["title"] = Cp1252ToUtf8(c.title);
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const std::string& e : c.entries) {
            // The kind is worked out from the entry's text alone, in both forms of output.
            entries.push_back({{"name", Cp1252ToUtf8(e)}, {"kind", KindName(assets::ClassifyCampaignEntry(e))}});
        }
        j["entries"] = entries;
        j["description"] = Cp1252ToUtf8(c.description);
        j["folder"] = Cp1252ToUtf8(c.folder);
        // The replace handler puts a substitute character for invalid UTF-8, where dump would
        // otherwise throw. The ordered type keeps the keys in the order they were set.
        std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("title: %s\nfolder: %s\nentries: %d\n", Cp1252ToUtf8(c.title).c_str(), Cp1252ToUtf8(c.folder).c_str(),
                c.entryCount);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        // Seven columns fit "mission", the longest kind, so the entry names line up.
        std::printf("  %zu  %-7s %s\n", i, KindName(assets::ClassifyCampaignEntry(c.entries[i])),
                    Cp1252ToUtf8(c.entries[i]).c_str());
    }
    std::printf("description: %s\n", c.description.empty() ? "(none)" : Cp1252ToUtf8(c.description).c_str());
    return 0;
}

const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "bst info FILE [--json]", "expected info FILE (try --help)"}},
    .about = "Shows a campaign: its title, entries (missions and films), description and folder.\n",
    .noVerb = "expected info FILE (try --help)",
    .unknownVerb = "expected info FILE (try --help)",
    .before = TakeJson,  // "--json" may stand before the verb too
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show a campaign file (.BST)", kVerbs);
