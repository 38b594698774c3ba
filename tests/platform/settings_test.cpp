#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/settings_store.h"
#include "test_support.h"

namespace {

using namespace platform;
using testing_support::TempFolder;

std::vector<std::string> gWarnings;
void Capture(const char* line) { gWarnings.push_back(line); }

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        gWarnings.clear();
        SetLogSink(Capture);
        SetConfigFolder(dir.path() + "/orvex");
    }
    void TearDown() override {
        SetSettingsWriteHook(nullptr);
        SetLogSink(nullptr);
    }
    TempFolder dir;
};

// Reading never writes: a missing value, a missing section or a whole missing file leave
// the disk as it was, comments and unknown lines included.
TEST_F(Settings, ReadingNeverWrites) {
    const char* texts[] = {nullptr, "", "; the user's note\n[MISC]\nHUD=2\n\n\n", "[]\nodd line\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "no file");
        std::filesystem::remove_all(dir.path() + "/orvex");
        SetConfigFolder(dir.path() + "/orvex");
        if (text) {
            std::filesystem::create_directories(ConfigFolder());
            std::ofstream(SettingsFilePath()) << text;
        }
        std::string value = "untouched";
        EXPECT_FALSE(ReadSettingValue("QUALITY", "LIGHT", &value));
        EXPECT_FALSE(ReadSettingValue("MISC", "LIGHT", &value));
        EXPECT_EQ(value, "untouched");
        AllSettings();
        if (text) {
            EXPECT_EQ(FileText(SettingsFilePath()), text);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ConfigFolder()), {}), 1);
        } else {
            EXPECT_FALSE(std::filesystem::exists(ConfigFolder()));
        }
    }
}

// A settings file far too large, or one that is no regular file, gives the defaults and is
// never replaced; nothing waits on a FIFO.
TEST_F(Settings, AFileThatCannotBeReadIsLeftAlone) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "100 GB");
        std::filesystem::remove_all(dir.path() + "/orvex");
        SetConfigFolder(dir.path() + "/orvex");
        std::filesystem::create_directories(ConfigFolder());
        if (fifo) {
            ASSERT_EQ(::mkfifo(SettingsFilePath().c_str(), 0600), 0);
        } else {
            std::ofstream(SettingsFilePath()) << "[MISC]\nHUD=2\n";
            std::filesystem::resize_file(SettingsFilePath(), uint64_t(100) << 30);  // sparse
        }
        std::string value;
        EXPECT_FALSE(ReadSettingValue("MISC", "HUD", &value));
        EXPECT_FALSE(WriteSettingValue("MISC", "HUD", "3"));
        if (fifo) {
            EXPECT_TRUE(std::filesystem::is_fifo(SettingsFilePath()));
        } else {
            EXPECT_EQ(std::filesystem::file_size(SettingsFilePath()), uint64_t(100) << 30);
        }
        EXPECT_FALSE(gWarnings.empty());
    }
}

// A write changes its own line only: comments, blank lines, other values and lines that
// cannot be read stay as they were.
TEST_F(Settings, AWriteChangesOnlyItsLine) {
    struct Case {
        const char* before;
        const char* section;
        const char* name;
        const char* value;
        const char* after;
    } cases[] = {
        {"; note\n[MISC]\nHUD=2\n", "MISC", "HUD", "3", "; note\n[MISC]\nHUD=3\n"},
        {"; note\n[MISC]\nHUD=2\n\n[B]\n", "misc", "LANG", "1", "; note\n[MISC]\nHUD=2\nLANG=1\n\n[B]\n"},
        {"[MISC]\nHUD=2\n", "QUALITY", "LIGHT", "15", "[MISC]\nHUD=2\n\n[QUALITY]\nLIGHT=15\n"},
        {"", "QUALITY", "LIGHT", "15", "[QUALITY]\nLIGHT=15\n"},
        {"[A]\nodd\nx=1\n", "A", "x", "2", "[A]\n; unreadable: odd\nx=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::filesystem::remove_all(dir.path() + "/orvex");
        SetConfigFolder(dir.path() + "/orvex");
        std::filesystem::create_directories(ConfigFolder());
        std::ofstream(SettingsFilePath()) << c.before;
        ASSERT_TRUE(WriteSettingValue(c.section, c.name, c.value));
        EXPECT_EQ(FileText(SettingsFilePath()), c.after);
    }
}

// Two programs writing the same file: each write reads the file again under the lock, so
// neither loses the other's value.
TEST_F(Settings, TwoWritersLoseNothing) {
    ASSERT_TRUE(WriteSettingValue("MISC", "A", "1"));
    std::filesystem::create_directories(dir.path() + "/other");
    // The second store stands for another program: the same file behind a link.
    std::filesystem::create_symlink(SettingsFilePath(), dir.path() + "/other/settings.ini");
    std::string value;
    ASSERT_TRUE(ReadSettingValue("MISC", "A", &value));  // this program has loaded
    SetConfigFolder(dir.path() + "/other");
    ASSERT_TRUE(WriteSettingValue("MISC", "B", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/other/settings.ini")) << "the link stays a link";
    SetConfigFolder(dir.path() + "/orvex");
    ASSERT_TRUE(WriteSettingValue("MISC", "C", "3"));
    EXPECT_EQ(FileText(SettingsFilePath()), "[MISC]\nA=1\nB=2\nC=3\n");
    ASSERT_TRUE(ReadSettingValue("MISC", "B", &value));
    EXPECT_EQ(value, "2");
}

TEST_F(Settings, ValuesSurviveAReload) {
    const std::pair<const char*, const char*> values[] = {
        {"LIGHT", "15"},
        {"MAIN-PATH", "C:\\Juegos\\Orvex\\"},
        {"NAME", "  spaced \"quoted\"\nsecond line  "},
        {"PILOT", "Pe\xf1" "a"},  // Windows-1252 n tilde
        {"EMPTY", ""},
    };
    for (auto [name, value] : values) ASSERT_TRUE(WriteSettingValue("Misc", name, value));
    SetConfigFolder(dir.path() + "/orvex");  // drop the loaded copy
    for (auto [name, value] : values) {
        std::string read;
        ASSERT_TRUE(ReadSettingValue("MISC", name, &read)) << name;
        EXPECT_EQ(read, value) << name;
    }
    EXPECT_TRUE(gWarnings.empty());
}

bool Interrupt() { return false; }

TEST_F(Settings, AnInterruptedWriteLeavesTheOldFile) {
    ASSERT_TRUE(WriteSettingValue("QUALITY", "LIGHT", "15"));
    std::string before = FileText(SettingsFilePath());
    SetSettingsWriteHook(Interrupt);
    EXPECT_FALSE(WriteSettingValue("QUALITY", "LIGHT", "99"));
    SetSettingsWriteHook(nullptr);
    EXPECT_EQ(FileText(SettingsFilePath()), before);
    // Nothing half-written is left beside it (the lock file aside).
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ConfigFolder())) {
        if (entry.path().filename() != "settings.ini.lock") ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Settings, ADamagedFileLoadsWhatItCanAndIsKept) {
    std::filesystem::create_directories(ConfigFolder());
    const std::string damaged =
        "junk before any section\n[QUALITY]\nLIGHT=20\n[broken\nno equals sign\n"
        "GOURAUD=0\nNAME=\"unterminated\n[TRAIN]\nDIF=4\n[]\nLOST=1\n";
    std::ofstream(SettingsFilePath()) << damaged;
    std::string value;
    ASSERT_TRUE(ReadSettingValue("QUALITY", "LIGHT", &value));
    EXPECT_EQ(value, "20");
    // A header without its bracket still names its section.
    ASSERT_TRUE(ReadSettingValue("broken", "GOURAUD", &value));
    EXPECT_EQ(value, "0");
    ASSERT_TRUE(ReadSettingValue("TRAIN", "DIF", &value));
    EXPECT_EQ(value, "4");
    EXPECT_GE(gWarnings.size(), 3u);
    ASSERT_TRUE(WriteSettingValue("QUALITY", "LIGHT", "21"));
    EXPECT_EQ(FileText(SettingsFilePath() + ".damaged"), damaged);
    // What could not be read stays in the file as comments, for the user to mend.
    std::string now = FileText(SettingsFilePath());
    for (const char* line : {"; unreadable: junk before any section\n",
                             "; unreadable: []\n; unreadable: LOST=1\n", "[broken]\n; unreadable: no equals sign\nGOURAUD=0\n", "LIGHT=21"})
        EXPECT_NE(now.find(line), std::string::npos) << line;
}

// The damaged original is never lost: each distinct damaged file gets a copy of its own, and
// when none can be written the file is not replaced.
TEST_F(Settings, ADamagedOriginalIsKeptBeforeAnyReplace) {
    struct Case {
        const char* what;
        int blockedNames;          // .damaged, .damaged.1 ... taken by folders first
        bool earlierCopy;          // an older, different damaged copy is in .damaged
        bool written;
        const char* copyName;      // where the original lands
    } cases[] = {
        {"first damage", 0, false, true, ".damaged"},
        {"a second damage keeps the first copy", 0, true, true, ".damaged.1"},
        {"a folder of that name", 1, false, true, ".damaged.1"},
        {"no name can be written", 100, false, false, nullptr},
    };
    const std::string original = "[QUALITY]\nLIGHT=20\nbroken line\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() + "/orvex");
        SetConfigFolder(dir.path() + "/orvex");
        std::filesystem::create_directories(ConfigFolder());
        std::ofstream(SettingsFilePath()) << original;
        for (int n = 0; n < c.blockedNames; ++n)
            std::filesystem::create_directory(SettingsFilePath() + ".damaged" + (n ? "." + std::to_string(n) : ""));
        if (c.earlierCopy) std::ofstream(SettingsFilePath() + ".damaged") << "an older damage\n";
        EXPECT_EQ(WriteSettingValue("QUALITY", "LIGHT", "21"), c.written);
        if (c.written) {
            EXPECT_EQ(FileText(SettingsFilePath() + c.copyName), original);
            EXPECT_NE(FileText(SettingsFilePath()).find("LIGHT=21"), std::string::npos);
        } else {
            EXPECT_EQ(FileText(SettingsFilePath()), original);
        }
        if (c.earlierCopy) {
            EXPECT_EQ(FileText(SettingsFilePath() + ".damaged"), "an older damage\n");
        }
        // A second write of the same damaged file adds no further copy.
        if (c.written) {
            ASSERT_TRUE(WriteSettingValue("QUALITY", "LIGHT", "22"));
            EXPECT_FALSE(std::filesystem::exists(SettingsFilePath() + ".damaged." +
                                                 std::to_string(c.earlierCopy || c.blockedNames ? 2 : 1)));
        }
    }
}

TEST_F(Settings, AFolderThatCannotBeMadeGivesDefaultsForTheRun) {
    std::ofstream(dir / "blocker") << "a file where the folder should go";
    SetConfigFolder(dir.path() + "/blocker/orvex");
    std::string value;
    EXPECT_FALSE(ReadSettingValue("QUALITY", "LIGHT", &value));
    EXPECT_FALSE(WriteSettingValue("QUALITY", "LIGHT", "15"));  // not saved ...
    ASSERT_TRUE(ReadSettingValue("QUALITY", "LIGHT", &value));  // ... but kept for the run
    EXPECT_EQ(value, "15");
    EXPECT_FALSE(gWarnings.empty());
}

TEST_F(Settings, ParserTable) {
    struct Case {
        const char* text;
        size_t sections;
        bool damaged;
    } cases[] = {
        {"", 0, false},
        {"; comment\n\n[A]\nx=1\r\n", 1, false},
        {"[A]\n[a]\nx=1\n", 1, false},  // section names ignore case
        {"[]\nx=1\n", 0, true},
        {"[A]\n=1\n", 1, true},
        {"[A]\nx=\"\\q\"\n", 1, true},
        {"\xff\xfe[A]\n", 0, true},
    };
    for (const Case& c : cases) {
        bool damaged = false;
        auto sections = ParseSettings(c.text, "test", &damaged);
        EXPECT_EQ(sections.size(), c.sections) << c.text;
        EXPECT_EQ(damaged, c.damaged) << c.text;
    }
}

}  // namespace
