/*
 * Keeps the live table of service functions, which starts as a copy of the defaults; Seams hands
 * it out by reference, so a member changed through it holds for later calls until ResetSeams
 * copies the defaults back.
 */
#include "missions/seams.h"

#include <cstring>

#include "platform/log.h"

namespace missions {
namespace {

platform::FileHandle DefaultOpen(std::string_view name, int mode) {
    return platform::OpenFile(name, mode == kDataFileRead ? platform::FileMode::Read
                                                          : platform::FileMode::ReadWriteCreate);
}

platform::FileHandle DefaultOpenWithWarning(std::string_view name, int mode) {
    // Goes through the live table, so a replaced openDataFile is used here too.
    platform::FileHandle file = Seams().openDataFile(name, mode);
    if (file == platform::kInvalidFile) {
        platform::LogWarning("File <%.*s> not found", static_cast<int>(name.size()), name.data());
    }
    return file;
}

void DefaultClose(platform::FileHandle file) { platform::CloseFile(file); }
std::string DefaultMainFolder() { return std::string(); }
void DefaultSetAltFolder(std::string_view) {}
void DefaultShowError(const char* text) { platform::LogWarning("%s", text); }

void DefaultFatalError(const char* message, const char* source, int line) {
    platform::LogWarning("internal error in %s, line %d: %s", source, line, message ? message : "");
}

int DefaultLoadScenerySound(std::string_view) { return -1; }
void DefaultReleaseScenerySounds() {}
// The parameter is really a pointer, so sizeof(options) would not give the array's size.
void DefaultNewPilotOptions(int32_t options[28]) { std::memset(options, 0, 28 * sizeof(int32_t)); }

// Entries match MissionSeams by position. The first two share a signature, so swapping them would
// still compile, and the warning opener would then call itself.
constexpr MissionSeams kDefaults = {
    DefaultOpen,           DefaultOpenWithWarning,   DefaultClose,
    DefaultMainFolder,     DefaultSetAltFolder,      DefaultShowError,
    DefaultFatalError,     DefaultLoadScenerySound,  DefaultReleaseScenerySounds,
    DefaultNewPilotOptions,
};

MissionSeams gSeams = kDefaults;

}  // namespace

MissionSeams& Seams() { return gSeams; }

void ResetSeams() { gSeams = kDefaults; }

}  // namespace missions
