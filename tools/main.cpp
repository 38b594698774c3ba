// orvex-tool: the command-line tools for the game's files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/headless.h"
#include "tools/tool.h"

namespace tool {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

Registrar::Registrar(const char* name, const char* summary, CommandFn run) {
    Commands().push_back({name, summary, run});
}

int UsageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "orvex-tool %s: %s\n", command, message.c_str());
    return 2;
}

int Failure(const char* command, const std::string& message) {
    std::fprintf(stderr, "orvex-tool %s: %s\n", command, message.c_str());
    return 1;
}

bool WantsHelp(const Args& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end();
}

bool TakeFlag(Args& args, const char* flag) {
    auto end = std::remove(args.begin(), args.end(), std::string(flag));
    bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

}  // namespace tool

namespace {

void PrintHelp() {
    std::printf("Usage: orvex-tool <command> [arguments]   (orvex-tool <command> --help)\n\n"
                "Commands:\n");
    auto commands = tool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const tool::Command& a, const tool::Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : commands) std::printf("  %-10s %s\n", c.name, c.summary);
    std::printf("\nOptions:\n  --help     show this help\n  --version  show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("orvex-tool %s\n", ORVEX_VERSION);
        return 0;
    }
    // Tools run on the headless backend; a failure shown in a box also reaches stderr.
    platform::headless::EchoMessageBoxes(true);
    for (const auto& c : tool::Commands()) {
        if (first == c.name) return c.run(tool::Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "orvex-tool: unknown command '%s' (try --help)\n", first.c_str());
    return 2;
}
