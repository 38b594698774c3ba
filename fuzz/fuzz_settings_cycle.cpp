// The settings file loaded, written and loaded again, from arbitrary bytes on disk: a write
// always reads back, the rewritten file reads whole, and a damaged original is kept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/settings_store.h"

namespace {
void Silent(const char*) {}

// Made once and removed at exit; held past the static destructors the exit runs first.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-fuzz-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* kept = new std::string(pattern);
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return kept;
    }();
    return *folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    const std::string folder = Folder();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    {
        std::ofstream out(folder + "/settings.ini", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::SetConfigFolder(folder);
    bool damaged = false;
    platform::ParseSettings(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &damaged);
    if (!platform::WriteSettingValue("FUZZ", "KEY", "v a\"lue\n")) __builtin_trap();
    if (damaged && !std::filesystem::exists(folder + "/settings.ini.damaged")) __builtin_trap();
    platform::SetConfigFolder(folder);  // load again from the disk
    std::string value;
    if (!platform::ReadSettingValue("fuzz", "key", &value) || value != "v a\"lue\n") __builtin_trap();
    std::ifstream in(folder + "/settings.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool again = false;
    platform::ParseSettings(text, "fuzz", &again);
    if (again) __builtin_trap();
    return 0;
}
