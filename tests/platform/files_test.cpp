/*
 * Exercises the file calls on real temporary folders and the code page conversions on byte
 * strings. Requests use either separator and any letter case, and must reach the entry as it is
 * spelt on disk. The tests that write get a folder of their own, so they need no order among
 * themselves. Set-up goes mostly through the standard library, which keeps it apart from the calls
 * being checked. Later tests cover atomic replacement, capped reads, the clean-up of old
 * temporaries, and how paths are shown and made absolute.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

using namespace platform;
using testing_support::TempFolder;

// Creates the parent folders first, since ofstream would fail without them and report nothing
// here. A file already there is truncated.
void Touch(const std::string& path, const std::string& content = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
}

TEST(Files, ComponentsResolveWithoutRegardToCase) {
    TempFolder dir;
    Touch(dir / "Missions/sim1.SCN", "scenery");
    struct Case {
        std::string request;
        bool opens;
    } cases[] = {
        {dir.path() + "\\missions\\SIM1.scn", true},
        {dir.path() + "/MISSIONS/sim1.scn", true},
        {dir.path() + "\\Missions//sim1.SCN", true},
        {dir.path() + "\\missions\\sim2.scn", false},
        {dir.path() + "\\missions", false},  // a folder is not a file
    };
    for (const Case& c : cases) {
        FileHandle f = OpenFile(c.request, FileMode::Read);
        EXPECT_EQ(f != kInvalidFile, c.opens) << c.request;
        if (f != kInvalidFile) {
            char buffer[16] = {};
            // "scenery" is 7 bytes long. The buffer is zeroed and larger than that, so the text
            // read is terminated for the string comparison.
            EXPECT_EQ(ReadFile(f, buffer, sizeof buffer), 7);
            EXPECT_STREQ(buffer, "scenery");
        }
        // Also reached with kInvalidFile in the refused cases, so closing an invalid handle has to
        // be harmless.
        CloseFile(f);
    }
}

TEST(Files, CreatingKeepsTheFoldersAsTheyAreOnDisk) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "Flis");
    // The folder on disk is "Flis". The new file must land there and not in a second folder
    // "flis", while its own name is taken as asked for.
    FileHandle f = OpenFile(dir.path() + "\\flis\\camera.fli", FileMode::ReadWriteCreate);
    ASSERT_NE(f, kInvalidFile);
    EXPECT_EQ(WriteFile(f, "abcdef", 6), 6);
    // After the write the position is 6, at the end, so the read needs the seek. From offset 2 the
    // next two bytes of "abcdef" are "cd".
    EXPECT_EQ(SeekFile(f, 2, SeekFrom::Start), 2);
    char two[2];
    EXPECT_EQ(ReadFile(f, two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "cd");
    // The position is now 4, and the size must not depend on it.
    EXPECT_EQ(FileSize(f), 6);
    CloseFile(f);
    EXPECT_TRUE(std::filesystem::exists(dir / "Flis/camera.fli"));
    // Both paths are resolved: "FLIS" and "flis" each lead to the folder "Flis", so the file is
    // renamed inside it.
    EXPECT_TRUE(RenameFile(dir.path() + "/FLIS/camera.fli", dir.path() + "/flis/other.fli"));
    EXPECT_TRUE(FileExists(dir.path() + "/flis/OTHER.FLI"));
    EXPECT_TRUE(DeleteFile(dir.path() + "/flis/other.fli"));
    EXPECT_FALSE(FileExists(dir.path() + "/flis/other.fli"));
}

TEST(Files, ListingMatchesPatternsWithoutRegardToCase) {
    TempFolder dir;
    for (const char* name : {"sim1.scn", "SIM2.SCN", "camp.bst", "notes.scn.txt"}) {
        Touch(dir / (std::string("missions/") + name));
    }
    // The name fits the pattern, but folders are not listed, so it must be missing from the
    // results below.
    std::filesystem::create_directories(dir / "missions/folder.scn");
    // Order counts in this comparison. 'S' is 83 and 's' is 115, so SIM2 comes first in byte
    // order, where sorting without case would put sim1 first. "notes.scn.txt" is left out because
    // the pattern has to cover the whole name.
    EXPECT_EQ(ListFolder(dir.path() + "\\MISSIONS", "*.scn"),
              (std::vector<std::string>{"SIM2.SCN", "sim1.scn"}));
    EXPECT_EQ(ListFolder(dir.path() + "/missions", "sim?.SCN").size(), 2u);
    EXPECT_TRUE(ListFolder(dir.path() + "/nothing", "*").empty());
}

TEST(Files, PatternMatching) {
    // A star can stand for several characters, but the pattern must use up the whole name: "a*b*c"
    // fails on "aXbY" because nothing is left for the final c.
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.scn", "A.SCN", true},   {"*.scn", "a.scnx", false}, {"*", "", true},
        {"a*b*c", "aXbYc", true},   {"a*b*c", "aXbY", false},  {"?.fli", "1.FLI", true},
        {"\xe9*", "\xc9t\xe9", true},  // e acute against E acute, Windows-1252
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchPatternNoCase(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

TEST(Files, ProgramFolderEndsWithABackslash) {
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // With the separator in place, a file name can be appended directly. The check below also
    // needs FolderExists to take a path that ends in one.
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(FolderExists(folder));
}

TEST(Text, CodePageRoundTrip) {
    std::string all;
    // Bytes 1 to 255, including the five that Windows-1252 leaves undefined, such as 0x81. Those
    // also need a UTF-8 form that converts back to the same byte.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");             // euro sign
    // A well formed character without an equivalent becomes '?', unlike the malformed bytes below,
    // which pass through unchanged.
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");                 // not in the code page
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a\xFF" "b");            // stray byte kept
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "\xC3");                      // truncated sequence kept
    // Overlong and out-of-range forms are stray bytes, never the character they spell.
    EXPECT_EQ(Utf8ToCp1252("a\xE0\x80\xA0" "b"), "a\xE0\x80\xA0" "b");        // a space in three bytes
    EXPECT_EQ(Utf8ToCp1252("\xF0\x80\x80\xAF"), "\xF0\x80\x80\xAF");       // a slash in four
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "\xED\xA0\x80");                 // a lone surrogate
    EXPECT_EQ(Utf8ToCp1252("\xF4\x90\x80\x80"), "\xF4\x90\x80\x80");       // past U+10FFFF
}

}  // namespace

namespace {

TEST(Files, AtomicReplaceKeepsTheContentOrTheRights) {
    testing_support::TempFolder dir;
    std::string path = dir / "roster.spt";
    ASSERT_TRUE(platform::ReplaceFileAtomically(path, "one", 3));
    // 0640 differs from the usual 0600 of a temporary and 0644 of a new file, so a replacement
    // that failed to copy the old rights would show.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_TRUE(platform::ReplaceFileAtomically(path, "two!", 4));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "two!");
    // The mask keeps the read, write and execute bits and drops set-id and sticky bits.
    EXPECT_EQ(static_cast<int>(std::filesystem::status(path).permissions()) & 0777, 0640);
}

// Reading a whole file never allocates for more than its cap and never waits on a FIFO.
TEST(Files, WholeReadsAreCappedAndTakeOnlyRegularFiles) {
    TempFolder dir;
    std::ofstream(dir / "small") << "abc";
    std::ofstream(dir / "huge") << "x";
    // 100 << 30 is 107374182400 bytes, which takes almost no disk space because no data is
    // written.
    std::filesystem::resize_file(dir / "huge", uint64_t(100) << 30);  // sparse
    // Nothing ever writes to it, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // The cap is inclusive: the 3 bytes of "small" pass at 3 and are refused at 2. OpenFile has no
    // cap, so "huge" opens although it cannot be read whole.
    struct Case {
        const char* name;
        int64_t cap;
        bool read;
        const char* why;
        bool opens;  // by OpenFile, for reading and for writing
    } cases[] = {
        {"small", 3, true, "", true},
        {"small", 2, false, "larger than", true},
        {"huge", kDefaultReadLimit, false, "larger than", true},
        {"fifo", kDefaultReadLimit, false, "not a regular file", false},
        {"folder", kDefaultReadLimit, false, "not a regular file", false},
        {"missing", kDefaultReadLimit, false, "no such file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        std::string why;
        EXPECT_EQ(ReadWholeFile(dir / c.name, &bytes, c.cap, &why), c.read);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        FileHandle file = OpenFile(dir / c.name, FileMode::Read);
        EXPECT_EQ(file != kInvalidFile, c.opens);
        CloseFile(file);
        if (std::string(c.name) == "missing") continue;  // ReadWriteCreate would make it
        // This must not truncate an existing file. "small" is opened here in the first case and
        // has to be still larger than 2 bytes in the second, and "huge" is tested once more after
        // the loop.
        file = OpenFile(dir / c.name, FileMode::ReadWriteCreate);
        EXPECT_EQ(file != kInvalidFile, c.opens);
        CloseFile(file);
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadWholeFile(dir / "huge", &bytes));  // the plain form has a cap too
}

// Only our own temporaries, and only old ones, are removed.
TEST(Files, StaleTemporariesAreRemoved) {
    TempFolder dir;
    // A temporary is the file's name, a dot and six characters. "young1" fits but is new,
    // "damaged" has seven characters, "Ab12C" has five, and "other.ini" is a different file.
    const char* names[] = {"settings.ini.Ab12Cd", "settings.ini.young1", "settings.ini.damaged",
                           "settings.ini.Ab12C", "other.ini.Ab12Cd", "settings.ini"};
    for (const char* name : names) std::ofstream(dir / name) << "x";
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const char* name : names)
        if (std::string(name) != "settings.ini.young1") std::filesystem::last_write_time(dir / name, old);
    // Asked for, or by the next atomic write of the same file.
    for (bool byWrite : {false, true}) {
        SCOPED_TRACE(byWrite ? "by the next write" : "asked for");
        // Made anew in each round, because the first round removes it. Writing sets its time to
        // now, so it must be aged again.
        std::ofstream(dir / "settings.ini.Ab12Cd") << "x";
        std::filesystem::last_write_time(dir / "settings.ini.Ab12Cd", old);
        if (byWrite)
            ASSERT_TRUE(ReplaceFileAtomically(dir / "settings.ini", "y", 1));
        else
            RemoveStaleTemporaries(dir / "settings.ini");
        EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini.Ab12Cd"));
        // "settings.ini" is as old as the temporary and must survive too, as must the fresh
        // "young1".
        for (const char* kept : {"settings.ini.young1", "settings.ini.damaged", "settings.ini.Ab12C", "other.ini.Ab12Cd",
                                 "settings.ini"})
            EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
    }
}

}  // namespace

namespace {

// Paths reach the user with '/' between their parts, however the program spelt them.
TEST(ShownPath, SeparatorsAreSlashesAndNeverDoubled) {
    // Runs of separators, mixed or not, shrink to one slash, and a trailing one is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"\\tmp\\game\\", "/tmp/game/"},
        {"/tmp/game\\flis\\camera.fli", "/tmp/game/flis/camera.fli"},
        {"/tmp//game\\\\x.scn", "/tmp/game/x.scn"},
        {"missions\\m01.scn", "missions/m01.scn"},
        {"", ""},
        {"caf\xE9\\a", "caf\xC3\xA9/a"},  // Windows-1252 in, UTF-8 out
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(platform::ShownPath(path), shown) << path;
}

// The folder is put in front as text and nothing is normalised, so "../b/a.fli" keeps its dots. An
// absolute path comes back unchanged.
TEST(FromCurrentFolder, RelativePathsAreTakenInTheCurrentFolder) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(platform::FromCurrentFolder("a.fli"), here + "/a.fli");
    EXPECT_EQ(platform::FromCurrentFolder("../b/a.fli"), here + "/../b/a.fli");
    EXPECT_EQ(platform::FromCurrentFolder("/abs/a.fli"), "/abs/a.fli");
    EXPECT_EQ(platform::FromCurrentFolder(""), "");
}

}  // namespace
