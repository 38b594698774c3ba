// The game's entry point: the command line, then the game itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/fly.h"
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
        "  --fly SCENERY   fly a mission straight from its scenery (default: sim1.scn)\n"
        "  --scale N       window scale factor (default: the largest that fits)\n"
        "  --help          show this help and exit\n"
        "  --version       show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string configFolder;
    std::string scenery = "sim1.scn";
    int scale = 0;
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
        if (!std::strcmp(arg, "--fly") || !std::strcmp(arg, "--scale")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvex: %s needs a value\n", arg);
                return 2;
            }
            if (!std::strcmp(arg, "--fly")) {
                scenery = argv[++i];
            } else {
                char* end = nullptr;
                long value = std::strtol(argv[++i], &end, 10);
                if (*end != '\0' || value < 1 || value > 16) {
                    std::fprintf(stderr, "orvex: --scale takes a whole number from 1 to 16\n");
                    return 2;
                }
                scale = static_cast<int>(value);
            }
            continue;
        }
        if (!std::strcmp(arg, "-f") || !std::strcmp(arg, "-w") || !std::strcmp(arg, "-d")) continue;
        std::fprintf(stderr, "orvex: unknown option '%s' (try --help)\n", arg);
        return 2;
    }
    platform::SetConfigFolder(configFolder);
    // The menus and screens are still to come: the game flies a mission directly.
    return frontend::FlyMission(scenery, scale);
}
