/*
 * Checks where screenshots go and what they are called. The folder is chosen from environment
 * variables, a configuration file and the home folder, all pointed at a temporary home and
 * restored afterwards. Saving is tested with a fixed time, so that name collisions can be forced,
 * and one picture is read back from disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/screenshot.h"
#include "test_support.h"

namespace {

using namespace platform;
using testing_support::TempFolder;

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    // Remembers the old value, then sets the new one. An empty value removes the variable. The old
    // text is copied because setenv may invalidate the pointer getenv returned.
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value.empty()) ::unsetenv(name);
        else ::setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        // Undone newest first: a variable changed from A to B to C has A and B saved, and A must
        // be the last one put back.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first, it->second->c_str(), 1);
            else ::unsetenv(it->first);
        }
    }

private:
    // Names are kept as bare pointers and must outlive the object, as literals do. No value means
    // the variable was not set.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Screenshot, PicturesFolderInOrderOfPreference) {
    TempFolder home;
    ASSERT_TRUE(CreateFolders(home / "config"));
    struct Case {
        const char* what;
        std::string pictures;   // $XDG_PICTURES_DIR
        std::string userDirs;   // the user-dirs.dirs line, or "" for no file
        bool homePictures;      // ~/Pictures exists
        std::string expect;
    };
    // Each case takes away the source that won before it, while the weaker ones stay where
    // possible to show they are passed over.
    const Case cases[] = {
        {"the variable", "/some/where", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", true, "/some/where"},
        {"user-dirs.dirs", "", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", true, home / "Bilder"},
        {"~/Pictures", "", "", true, home / "Pictures"},
        {"the fallback", "", "", false, "/game/"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.Set("HOME", home.path());
        env.Set("XDG_CONFIG_HOME", home / "config");
        env.Set("XDG_PICTURES_DIR", c.pictures);
        // The home folder is shared by all cases, so what the previous one left must go first.
        DeleteFile(home / "config/user-dirs.dirs");
        if (!c.userDirs.empty()) std::ofstream(home / "config/user-dirs.dirs") << "# made by a test\n" << c.userDirs << "\n";
        DeleteFolder(home / "Pictures");
        if (c.homePictures) {
            ASSERT_TRUE(CreateFolders(home / "Pictures"));
        }
        EXPECT_EQ(PicturesFolder("/game/"), c.expect) << c.what;
    }
}

TEST(Screenshot, NamedByTheTimeAndNeverOverwritten) {
    headless::Reset();
    TempFolder folder;
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 21;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(ScreenshotName(t), "orvex-2026-12-21-03-04-05.png");
    // Neither level exists yet, so saving has to create both.
    std::string inside = folder / "new/pictures";
    EXPECT_EQ(SaveScreenshot(inside, t), inside + "/orvex-2026-12-21-03-04-05.png");
    EXPECT_EQ(SaveScreenshot(inside, t), inside + "/orvex-2026-12-21-03-04-05-2.png");
    EXPECT_EQ(SaveScreenshot(inside, t), inside + "/orvex-2026-12-21-03-04-05-3.png");
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(inside + "/orvex-2026-12-21-03-04-05-2.png", &rgb, &w, &h));
    EXPECT_EQ(w, kScreenWidth);
    EXPECT_EQ(h, kScreenHeight);
    std::ofstream(folder / "file") << "not a folder";
    EXPECT_EQ(SaveScreenshot(folder / "file", t), "");
    EXPECT_EQ(SaveScreenshot("", t), "");
}

}  // namespace
