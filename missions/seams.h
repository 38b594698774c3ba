// The services the mission files borrow from modules that live beside this folder or above
// it: the data-file layer (OpenDataFile, CloseDataFile, SetAltFolder, MainFolder), error
// reports (ShowError, FatalError), the sound mixer's scenery sounds and the settings that a
// new pilot starts with. Each is one function pointer with a stand-alone default, so
// start-up connects the real services here, in one place, and tests replace them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace missions {

// Modes of openDataFile, as the data-file layer numbers them.
constexpr int kDataFileRead = 2;       // an existing file, read only
constexpr int kDataFileReadWrite = 1;  // read and write, created when missing

struct MissionSeams {
    // OpenDataFile(name, mode): a handle at position 0, or platform::kInvalidFile.
    // Default: platform::OpenFile on the name as given.
    platform::FileHandle (*openDataFile)(std::string_view name, int mode);
    // OpenDataFileWithWarning: as openDataFile, and tells the user when it fails.
    // Default: openDataFile, then a warning on the log.
    platform::FileHandle (*openDataFileWithWarning)(std::string_view name, int mode);
    // CloseDataFile(handle). Default: platform::CloseFile.
    void (*closeDataFile)(platform::FileHandle file);
    // MainFolder(): the main data folder with its trailing backslash. Default: "" (the
    // current folder).
    std::string (*mainFolder)();
    // SetAltFolder(folder). Default: does nothing.
    void (*setAltFolder)(std::string_view folder);
    // ShowError(text): a recoverable problem told to the user. Default: the log.
    void (*showError)(const char* text);
    // FatalError(message, source, line): an internal inconsistency. Default: the log only
    // (the caller has already made the operation do nothing).
    void (*fatalError)(const char* message, const char* source, int line);
    // The mixer's LoadSound of a scenery's .wav, marked as a scenery sound: its index in the
    // sound table, or -1 when it cannot be loaded. Default: -1.
    int (*loadScenerySound)(std::string_view fileName);
    // The mixer's ReleaseScenerySounds. Default: does nothing.
    void (*releaseScenerySounds)();
    // The options of a new pilot: PresetOptions(1), then LoadOptions, as 28 words in the
    // order of the options record. Default: preset-free zeros.
    void (*newPilotOptions)(int32_t options[28]);
};

// The seams in force; change their members to connect a service.
MissionSeams& Seams();

// Puts every seam back to its default.
void ResetSeams();

}  // namespace missions
