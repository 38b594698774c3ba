// The services the mission files borrow from modules that live beside this folder or above
// it: the data-file layer (OpenDataFile, CloseDataFile, SetAltFolder, MainFolder), error
// reports (ShowError, FatalError), the sound mixer's scenery sounds and the settings that a
// new pilot starts with. Each is one function pointer whose default is the real service,
// so tests can replace any of them in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace assets {

// Modes of openDataFile, as the data-file layer numbers them.
constexpr int kDataFileRead = 2;       // an existing file, read only
constexpr int kDataFileReadWrite = 1;  // read and write, created when missing

struct MissionSeams {
    // OpenDataFile(name, mode): a handle at position 0, or platform::kInvalidFile.
    platform::FileHandle (*openDataFile)(std::string_view name, int mode);
    // OpenDataFileWithWarning: as openDataFile, and tells the user when it fails.
    platform::FileHandle (*openDataFileWithWarning)(std::string_view name, int mode);
    // CloseDataFile(handle).
    void (*closeDataFile)(platform::FileHandle file);
    // MainFolder(): the main data folder with its trailing backslash.
    std::string (*mainFolder)();
    // SetAltFolder(folder).
    void (*setAltFolder)(std::string_view folder);
    // ShowError(text): a recoverable problem told to the user.
    void (*showError)(const char* text);
    // FatalError(message, source, line): an internal inconsistency; when it returns (tests),
    // the caller has already made the operation do nothing.
    void (*fatalError)(const char* message, const char* source, int line);
    // The mixer's LoadSound of a scenery's .wav, marked as a scenery sound: its index in the
    // sound table, or -1 when it cannot be loaded.
    int (*loadScenerySound)(std::string_view fileName);
    // The mixer's ReleaseScenerySounds.
    void (*releaseScenerySounds)();
    // The options of a new pilot: PresetOptions(1), then LoadOptions, as 28 words in the
    // order of the options record.
    void (*newPilotOptions)(int32_t options[28]);
};

// The seams in force; change their members to connect a service.
MissionSeams& Seams();

// Puts every seam back to its default.
void ResetSeams();

}  // namespace assets
