/*
 * Connects the seams to the real services. The Default functions forward to the foundation and
 * audio modules with the signatures that the pointers need, and kDefaults gathers them. gSeams
 * starts as a copy of that table and Seams() returns it by reference, so a replaced pointer stays
 * in force for later calls through it until ResetSeams copies the table back.
 */
#include "assets/seams.h"

#include <cstring>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "foundation/options.h"
#include "audio/mixer.h"

namespace assets {
namespace {

platform::FileHandle DefaultOpen(std::string_view name, int mode) {
    return foundation::OpenDataFile(name, mode);
}
platform::FileHandle DefaultOpenWithWarning(std::string_view name, int mode) {
    return foundation::OpenDataFileWithWarning(name, mode);
}
void DefaultClose(platform::FileHandle file) { foundation::CloseDataFile(file); }
std::string DefaultMainFolder() { return foundation::MainFolder(); }
void DefaultSetAltFolder(std::string_view folder) { foundation::SetAltFolder(folder); }
void DefaultShowError(const char* text) { foundation::ShowError(text ? text : ""); }
void DefaultFatalError(const char* message, const char* source, int line) {
    foundation::FatalError(message, source, line);
}

int DefaultLoadScenerySound(std::string_view fileName) {
    audio::SoundSample* sample = audio::LoadScenerySound(audio::gSoundMixer, fileName);
    return sample ? sample->index : -1;
}
void DefaultReleaseScenerySounds() { audio::ReleaseScenerySounds(audio::gSoundMixer); }

// A new pilot starts from preset 1 with the stored settings read over it.
void DefaultNewPilotOptions(int32_t options[28]) {
    foundation::Options o;
    foundation::PresetOptions(o, 1);
    foundation::LoadOptions(o);
    // The copy below takes the record as 28 consecutive 32-bit words, so a change of its size must
    // stop the build here.
    static_assert(sizeof(foundation::Options) == 28 * sizeof(int32_t));
    std::memcpy(options, &o, sizeof o);
}

// Positional: the order must follow MissionSeams, and the compiler would not notice the two open
// functions swapped.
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

}  // namespace assets
