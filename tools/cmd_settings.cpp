// orvex-tool settings: read and change the settings store from the shell.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/settings_store.h"
#include "platform/text.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "settings";

void Usage() {
    std::printf(
        "Usage: orvex-tool settings [--config DIR] list [--json]\n"
        "       orvex-tool settings [--config DIR] get SECTION NAME\n"
        "       orvex-tool settings [--config DIR] set SECTION NAME VALUE\n"
        "Lists, reads or writes the game's settings (a missing value prints nothing and\n"
        "exits 1).\n");
}

int Run(const tool::Args& input) {
    tool::Args args = input;
    if (tool::WantsHelp(args)) {
        Usage();
        return 0;
    }
    bool json = tool::TakeFlag(args, "--json");
    std::string folder;
    if (args.size() >= 2 && args[0] == "--config") {
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    platform::SetConfigFolder(folder);
    if (args.empty()) return tool::UsageError(kName, "expected list, get or set (try --help)");
    const std::string& verb = args[0];
    if (verb == "list" && args.size() == 1) {
        auto all = platform::AllSettings();
        if (json) {
            nlohmann::ordered_json out = nlohmann::ordered_json::object();
            for (const auto& [section, values] : all) {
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
    if (verb == "get" && args.size() == 3) {
        std::string value;
        if (!platform::ReadSettingValue(platform::Utf8ToCp1252(args[1]),
                                        platform::Utf8ToCp1252(args[2]), &value)) {
            return 1;
        }
        std::printf("%s\n", platform::Cp1252ToUtf8(value).c_str());
        return 0;
    }
    if (verb == "set" && args.size() == 4) {
        if (!platform::WriteSettingValue(platform::Utf8ToCp1252(args[1]),
                                         platform::Utf8ToCp1252(args[2]),
                                         platform::Utf8ToCp1252(args[3]))) {
            return tool::Failure(kName, "cannot write " + platform::SettingsFilePath());
        }
        return 0;
    }
    return tool::UsageError(kName, "unexpected arguments for '" + verb + "' (try --help)");
}

}  // namespace

ORVEX_TOOL_COMMAND(kName, "read and change the settings store", Run);
