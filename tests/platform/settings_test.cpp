#include <gtest/gtest.h>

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

TEST_F(Settings, MissingValuesCreateTheirSection) {
    std::string value = "untouched";
    EXPECT_FALSE(ReadSettingValue("QUALITY", "LIGHT", &value));
    EXPECT_EQ(value, "untouched");
    EXPECT_NE(FileText(SettingsFilePath()).find("[QUALITY]"), std::string::npos);
    EXPECT_TRUE(gWarnings.empty());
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
    // Nothing half-written is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ConfigFolder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Settings, ADamagedFileLoadsWhatItCanAndIsKept) {
    std::filesystem::create_directories(ConfigFolder());
    const std::string damaged =
        "junk before any section\n[QUALITY]\nLIGHT=20\n[broken\nno equals sign\n"
        "GOURAUD=0\nNAME=\"unterminated\n[TRAIN]\nDIF=4\n";
    std::ofstream(SettingsFilePath()) << damaged;
    std::string value;
    ASSERT_TRUE(ReadSettingValue("QUALITY", "LIGHT", &value));
    EXPECT_EQ(value, "20");
    // Lines after a broken section header belong to no section and are dropped.
    EXPECT_FALSE(ReadSettingValue("QUALITY", "GOURAUD", &value));
    ASSERT_TRUE(ReadSettingValue("TRAIN", "DIF", &value));
    EXPECT_EQ(value, "4");
    EXPECT_GE(gWarnings.size(), 3u);
    ASSERT_TRUE(WriteSettingValue("QUALITY", "LIGHT", "21"));
    EXPECT_EQ(FileText(SettingsFilePath() + ".damaged"), damaged);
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
