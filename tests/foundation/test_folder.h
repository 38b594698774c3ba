// A fresh folder for one test, removed with everything in it afterwards; also points the
// settings store at a folder of its own so no test sees another's settings, or makes the
// folder the data-file layer's main folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/settings_store.h"
#include "platform/text.h"

class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TestFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }  // native, no trailing '/'
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A TestFolder that is also the settings store's folder for the test's life.
class SettingsFolder : public TestFolder {
public:
    SettingsFolder() { platform::SetConfigFolder(path()); }
    ~SettingsFolder() { platform::SetConfigFolder(path() + "/gone"); }
};

// A TestFolder that is also the data-file layer's main folder (through MAIN-PATH, with a
// trailing '/') and the player's folder for the test's life, with a settings store of its own. Call Use() again to
// point both elsewhere (a folder that does not exist, the game folder).
class MainDataFolder : public TestFolder {
public:
    MainDataFolder() { Use(path() + "/"); }
    ~MainDataFolder() { foundation::ResetDataFiles(); }
    void Use(const std::string& folder) {
        foundation::ResetDataFiles();
        foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(folder));
        foundation::FolderChoice choice;
        choice.userFolder = folder;
        foundation::InitFolders(choice);
    }

private:
    SettingsFolder settings_;
};
