// The game's entry point: the command line, then the game itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/settings_store.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: orvex [options]\n"
        "A space combat flight simulator.\n"
        "\n"
        "Options:\n"
        "  -f, -w          frame transfer mode 1 or 2 (kept in the settings)\n"
        "  -d              end the program when a film ends\n"
        "  --config DIR    keep the settings in DIR instead of ~/.config/orvex\n"
        "  --help          show this help and exit\n"
        "  --version       show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string configFolder;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            PrintHelp();
            return 0;
        }
        if (!std::strcmp(arg, "--version")) {
            std::printf("orvex %s\n", ORVEX_VERSION);
            return 0;
        }
        if (!std::strcmp(arg, "--config")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvex: --config needs a folder\n");
                return 2;
            }
            configFolder = argv[++i];
            continue;
        }
        if (!std::strcmp(arg, "-f") || !std::strcmp(arg, "-w") || !std::strcmp(arg, "-d")) continue;
        std::fprintf(stderr, "orvex: unknown option '%s' (try --help)\n", arg);
        return 2;
    }
    platform::SetConfigFolder(configFolder);
    std::printf(
        "orvex: the game window is not built yet.\n"
        "Meanwhile orvex-tool works on the game's files; run 'orvex-tool --help' to see what it "
        "can do.\n");
    return 0;
}
