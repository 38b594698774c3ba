// A fresh folder for one test, removed with everything in it afterwards; also points the
// settings store at a folder of its own so no test sees another's settings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/settings_store.h"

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
