// The settings store: string values by section and name, kept in one text file of
// sections ("[QUALITY]", "name=value" lines) in the user's configuration folder. It stands
// in for the handheld's registry key "Software\Orvex"; section and value names are matched
// without regard to case.
//
// The file is loaded once, on first use; reading never writes. Each write takes a lock beside
// the file (flock on "settings.ini.lock"), reads the file again, changes only that value's
// line (comments and unreadable lines stay) and replaces the file atomically; a symbolic link
// stays a link, its target is written. A damaged or unreadable file never stops the program:
// what can be read is used, the rest reads as the callers' defaults, and before a damaged file
// is first replaced a whole copy is kept under a name of its own ("settings.ini.damaged",
// ".damaged.1" ...); when no copy can be kept the file is not replaced.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Chooses the configuration folder before first use: `folder` if not empty (the --config
// option), else $ORVEX_CONFIG_DIR, else $XDG_CONFIG_HOME/orvex, else ~/.config/orvex.
// Switching folders drops what was loaded from the previous one.
void SetConfigFolder(std::string_view folder);

// The folder in use (UTF-8, native form).
std::string ConfigFolder();

// The full path of the settings file (UTF-8, native form).
std::string SettingsFilePath();

// Reads a value (Windows-1252 text). False when it is missing.
bool ReadSettingValue(std::string_view section, std::string_view name, std::string* value);

// Stores a value and writes it into the file. False when the file could not be written (or
// a damaged original could not be kept); the value is still kept for the rest of the run.
bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value);

// Every section with its values in file order, for tools.
using SettingsSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::vector<SettingsSection> AllSettings();

// Reads the text of a settings file. Lines that cannot be read are skipped with a warning
// naming `fileName` and the line, and set *damaged.
std::vector<SettingsSection> ParseSettings(std::string_view utf8, std::string_view fileName,
                                           bool* damaged);

// Test hook: runs between writing the new file and renaming it over the old one;
// returning false abandons the write, as a crash at that point would.
void SetSettingsWriteHook(bool (*beforeRename)());

}  // namespace platform
