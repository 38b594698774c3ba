// orvex-tool settings: read and change the settings store from the shell.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/settings_store.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "settings";

// "--json" anywhere, "--config DIR" before the verb.
int Before(tool::Args& args, tool::Call* call) {
    call->json = tool::TakeFlag(args, "--json");
    std::string folder;
    // --config counts only as the first argument left, and only with a folder after it. --json has
    // been taken out by then, so "--json --config DIR list" works too. In any other position
    // --config stays among the arguments.
    if (args.size() >= 2 && args[0] == "--config") {
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    // Has to happen ahead of the verb: List, Get and Set name no folder of their own.
    platform::SetConfigFolder(folder);
    return tool::kGoOn;
}

int List(const tool::Call& call) {
    auto all = platform::AllSettings();
    if (call.json) {
        // Starting from an empty object makes an empty store print {} instead of null. The ordered
        // type keeps sections and names in the order AllSettings gives them.
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [section, values] : all) {
            // Assigning the object creates the section even when it holds no values. The reference
            // must not outlive this pass, since adding the next section can move the earlier ones.
            auto& s = out[platform::Cp1252ToUtf8(section)] = nlohmann::ordered_json::object();
            for (const auto& [name, value] : values) {
                s[platform::Cp1252ToUtf8(name)] = platform::Cp1252ToUtf8(value);
            }
        }
        std::printf("%s\n", out.dump(2).c_str());
    } else {
        for (const auto& [section, values] : all) {
            std::printf("[%s]\n", platform::Cp1252ToUtf8(section).c_str());
            for (const auto& [name, value] : values) {
                std::printf("%s=%s\n", platform::Cp1252ToUtf8(name).c_str(),
                            platform::Cp1252ToUtf8(value).c_str());
            }
        }
    }
    return 0;
}

int Get(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::string value;
    if (!platform::ReadSettingValue(platform::Utf8ToCp1252(args[0]), platform::Utf8ToCp1252(args[1]),
                                    &value)) {
        // Status 1 with no output lets a script tell a missing value from an empty one, which
        // prints a blank line and returns 0.
        return 1;
    }
    std::printf("%s\n", platform::Cp1252ToUtf8(value).c_str());
    return 0;
}

int Set(const tool::Call& call) {
    const tool::Args& args = call.args;
    if (!platform::WriteSettingValue(platform::Utf8ToCp1252(args[0]), platform::Utf8ToCp1252(args[1]),
                                     platform::Utf8ToCp1252(args[2]))) {
        return tool::Failure(kName, "cannot write " + platform::SettingsFilePath());
    }
    return 0;
}

constexpr const char* kWrongArguments = "unexpected arguments for '%s' (try --help)";

// The two numbers are the least and most arguments a verb takes, so Get and Set index args without
// checking. The flag after them is true just for list, the one verb here that reads call.json.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"list", 0, 0, true, List, "settings [--config DIR] list [--json]", kWrongArguments},
              {"get", 2, 2, false, Get, "settings [--config DIR] get SECTION NAME", kWrongArguments},
              {"set", 3, 3, false, Set, "settings [--config DIR] set SECTION NAME VALUE", kWrongArguments}},
    .about = "Lists, reads or writes the game's settings (a missing value prints nothing and\n"
             "exits 1).\n",
    .noVerb = "expected list, get or set (try --help)",
    .unknownVerb = kWrongArguments,
    .before = Before,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "read and change the settings store", kVerbs);
