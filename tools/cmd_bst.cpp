// orvex-tool bst: shows a campaign file (.BST).
#include <cstdio>

#include <nlohmann/json.hpp>

#include "assets/campaign.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "bst";

void Usage() {
    std::printf(
        "Usage: orvex-tool bst info FILE [--json]\n"
        "Shows a campaign: its title, entries (missions and films), description and folder.\n");
}

const char* KindName(assets::CampaignEntryKind kind) {
    switch (kind) {
        case assets::CampaignEntryKind::Film: return "film";
        case assets::CampaignEntryKind::Mission: return "mission";
        default: return "other";
    }
}

int Run(const tool::Args& input) {
    tool::Args args = input;
    if (tool::WantsHelp(args)) {
        Usage();
        return 0;
    }
    bool json = tool::TakeFlag(args, "--json");
    if (args.size() != 2 || args[0] != "info") return tool::UsageError(kName, "expected info FILE (try --help)");
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(args[1], &bytes)) return tool::UsageError(kName, "cannot read " + args[1]);
    assets::Campaign c;
    std::string why;
    if (!assets::ParseCampaign(bytes.data(), bytes.size(), &c, &why)) return tool::UsageError(kName, args[1] + ": " + why);
    using platform::Cp1252ToUtf8;
    if (json) {
        nlohmann::ordered_json j;
        j["title"] = Cp1252ToUtf8(c.title);
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const std::string& e : c.entries) {
            entries.push_back({{"name", Cp1252ToUtf8(e)}, {"kind", KindName(assets::ClassifyCampaignEntry(e))}});
        }
        j["entries"] = entries;
        j["description"] = Cp1252ToUtf8(c.description);
        j["folder"] = Cp1252ToUtf8(c.folder);
        std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("title: %s\nfolder: %s\nentries: %d\n", Cp1252ToUtf8(c.title).c_str(), Cp1252ToUtf8(c.folder).c_str(),
                c.entryCount);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        std::printf("  %zu  %-7s %s\n", i, KindName(assets::ClassifyCampaignEntry(c.entries[i])),
                    Cp1252ToUtf8(c.entries[i]).c_str());
    }
    std::printf("description: %s\n", c.description.empty() ? "(none)" : Cp1252ToUtf8(c.description).c_str());
    return 0;
}

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show a campaign file (.BST)", Run);
