// orvex-tool roster: shows a pilot roster (pilots.spt).
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "assets/roster.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

// Reads a roster file whole, parses it and prints its pilots, either as text lines or as one JSON
// object. The table at the end ties the steps together: its before hook takes the flag out of the
// arguments into the call, and the verb's handler picks it up there. A file that cannot be read or
// parsed ends as a usage error before any pilot is printed.
constexpr const char* kName = "roster";

int TakeJson(tool::Args& args, tool::Call* call) {
    call->json = tool::TakeFlag(args, "--json");
    return tool::kGoOn;
}

int Info(const tool::Call& call) {
    const std::string& path = call.args[0];
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxRosterFileBytes, &why)) return tool::UsageError(kName, why);
    auto roster = std::make_unique<assets::Roster>();
    if (!assets::ParseRoster(bytes.data(), bytes.size(), roster.get(), &why)) {
        return tool::UsageError(kName, path + ": " + why);
    }
    using platform::Cp1252ToUtf8;
    if (call.json) {
        // Made as an explicit array so that a roster without pilots prints [] and not null; the
        // ordered type keeps the keys in the order they are added.
        nlohmann::ordered_json pilots = nlohmann::ordered_json::array();
        for (int i = 0; i < roster->pilotCount; ++i) {
            const assets::Pilot& p = roster->pilots[i];
            nlohmann::ordered_json j;
            j["name"] = Cp1252ToUtf8(p.name);
            j["points"] = p.points;
            j["victories"] = p.victories;
            j["timesShotDown"] = p.timesShotDown;
            j["campaignFile"] = Cp1252ToUtf8(p.campaignFile);
            j["campaignPosition"] = p.campaignPosition;
            j["campaignReached"] = p.campaignReached;
            j["reserved"] = p.reserved;
            j["options"] = std::vector<int32_t>(p.options, p.options + assets::kPilotOptionWords);
            pilots.push_back(j);
        }
        nlohmann::ordered_json out;
        out["pilotCount"] = roster->pilotCount;
        out["pilots"] = pilots;
        // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8, where the
        // default handler would throw.
        std::printf("%s\n", out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("pilots: %d\n", roster->pilotCount);
    for (int i = 0; i < roster->pilotCount; ++i) {
        const assets::Pilot& p = roster->pilots[i];
        std::printf("  %d  %s: %d points, %d victories, shot down %d, campaign %s at %d (reached %d)\n", i,
                    Cp1252ToUtf8(p.name).c_str(), p.points, p.victories, p.timesShotDown,
                    Cp1252ToUtf8(p.campaignFile).c_str(), p.campaignPosition, p.campaignReached);
    }
    return 0;
}

// Info reads args[0] without testing the count, so the argument limits in this row must keep at
// least one.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "roster info FILE [--json]", "expected info FILE (try --help)"}},
    .about = "Shows every pilot of a roster: name, points, victories, times shot down, campaign.\n",
    .noVerb = "expected info FILE (try --help)",
    .unknownVerb = "expected info FILE (try --help)",
    .before = TakeJson,  // "--json" may stand before the verb too
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show a pilot roster (pilots.spt)", kVerbs);
