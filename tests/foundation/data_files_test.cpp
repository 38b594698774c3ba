#include "foundation/data_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/store_writer.h"
#include "platform/dialogs.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/text.h"
#include "store_support.h"
#include "test_folder.h"

namespace foundation {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

void QuietLog(const char*) {}

std::string ReadAll(platform::FileHandle file) {
    std::string out;
    char buffer[4096];
    int64_t n;
    while ((n = platform::ReadFile(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}

void WriteText(const std::string& native, const std::string& text) {
    fs::create_directories(fs::path(native).parent_path());
    ASSERT_TRUE(platform::WriteWholeFile(platform::Utf8ToCp1252(native), text.data(), text.size()));
}

// An entry of "good", the same with a wrong signature, and one whose tree breaks off.
struct Kinds {
    Bytes good, badSignature, cutTree;
};
Kinds EntryKinds() {
    Kinds k;
    k.good = EncodeStoreEntry(FromText("good"));
    k.badSignature = k.good;
    k.badSignature[0] = 0x00;
    k.cutTree = {0x23, 0x37, 0x03, 0, 0, 0, 0x01, 0x00};
    return k;
}

// A main folder of its own (through MAIN-PATH) with a store of `files` in it.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetLogSink(QuietLog);
        platform::headless::Reset();
        ResetDataFiles();
        ASSERT_TRUE(WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(main_.path())));
        InitFolders();
    }
    void TearDown() override {
        ResetDataFiles();
        platform::SetLogSink(nullptr);
    }
    void OpenStore(const std::vector<StoreFile>& files, bool duplicates = false) {
        StoreWriteOptions options;
        options.allowDuplicates = duplicates;
        Bytes store;
        std::string error;
        ASSERT_TRUE(BuildStore(files, &store, &error, options)) << error;
        WriteStoreBytes(store);
    }
    // A store of entries as given (their encoded bytes, damaged or not), in that order.
    void WriteRawStore(const std::vector<std::pair<std::string, Bytes>>& entries) {
        WriteStoreBytes(store_test::Assemble(entries));
    }
    void WriteStoreBytes(const Bytes& store) {
        ASSERT_TRUE(platform::WriteWholeFile(platform::Utf8ToCp1252(main_ / "orvex.sto"), store.data(), store.size()));
        ASSERT_EQ(OpenPackedStore(MainFolder() + "orvex.sto"), 1);
    }
    // Opens, reads whole and closes; "<none>" when it does not open.
    std::string Fetch(std::string_view name, int mode = kModeRead) {
        platform::FileHandle file = OpenDataFile(name, mode);
        if (file == platform::kInvalidFile) return "<none>";
        std::string text = ReadAll(file);
        CloseDataFile(file);
        return text;
    }

    SettingsFolder settings_;
    TestFolder main_;
};

TEST_F(DataFiles, FoldersComeFromTheSettingOrTheProgram) {
    EXPECT_EQ(MainFolder(), platform::Utf8ToCp1252(main_.path()) + "\\");
    ASSERT_TRUE(WriteSetting("PATH", "MAIN-PATH", "/data/orvex/"));
    InitFolders();
    EXPECT_EQ(MainFolder(), "/data/orvex/");
    ASSERT_TRUE(WriteSetting("PATH", "MAIN-PATH", ""));
    InitFolders();
    EXPECT_EQ(MainFolder(), platform::ProgramFolder());
    EXPECT_EQ(MainFolder().back(), '\\');
}

// The player's files go into the game folder only when it is a portable copy: writable and
// already holding them; else into the user's data home, and never for a run that forbids it.
TEST_F(DataFiles, ThePlayersFolderIsTheDataHomeUnlessTheGameFolderIsAPortableCopy) {
    const std::string game = main_.path() + "/";
    const std::string home = main_.path() + "/home";
    struct Case {
        const char* what;
        const char* holds;  // a file made in the game folder first, or ""
        bool writable, portable;
        std::string dataHome, expected;
    };
    const Case cases[] = {
        {"a fresh game folder", "", true, true, home, home + "/orvex/"},
        {"holding a roster", "pilots.spt", true, true, home, game},
        {"holding the last film", "flis/camera.fli", true, true, home + "/", game},
        {"holding a roster, read only", "pilots.spt", false, true, home, home + "/orvex/"},
        {"holding a roster, portable forbidden", "pilots.spt", true, false, home, home + "/orvex/"},
        {"holding only another film", "flis/fleet.fli", true, true, home, home + "/orvex/"},
        {"no data home", "", true, true, "", game},
        {"no data home, portable forbidden", "", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(main_ / "pilots.spt", ignored);
        fs::remove_all(main_ / "flis", ignored);
        if (*c.holds) {
            fs::create_directories(fs::path(main_ / c.holds).parent_path());
            WriteText(main_ / c.holds, "x");
        }
        fs::permissions(main_.path(), c.writable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
        const bool root = ::geteuid() == 0;  // root writes anywhere: the read-only case cannot be made
        if (!(root && !c.writable)) {
            EXPECT_EQ(ChooseUserFolder(game, c.dataHome, c.portable), c.expected);
        }
        fs::permissions(main_.path(), fs::perms::owner_all);
    }
    InitFolders();
    EXPECT_EQ(FilmsFolder(), UserFolder() + "flis\\");
}

// The player's files are written where UserFolder says, the folders on the way made first.
TEST_F(DataFiles, UserFilePathMakesItsFoldersOrSaysItCannot) {
    FolderChoice choice;
    choice.userFolder = main_.path() + "/user";
    InitFolders(choice);
    EXPECT_EQ(UserFolder(), main_.path() + "/user\\");
    const std::string film = UserFilePath("flis\\camera.fli");
    EXPECT_EQ(film, main_.path() + "/user\\flis\\camera.fli");
    EXPECT_TRUE(fs::is_directory(main_ / "user/flis"));
    EXPECT_EQ(fs::status(main_ / "user").permissions() & fs::perms::all, fs::perms::owner_all);
    WriteText(main_ / "file", "x");
    choice.userFolder = main_.path() + "/file/user/";
    InitFolders(choice);
    EXPECT_EQ(UserFilePath("pilots.spt"), "");
    EXPECT_EQ(UserFilePath(""), "");
}

// An installed game finds its data in share/orvex beside the program's bin folder; --data
// comes before the setting.
TEST_F(DataFiles, TheDataFolderIsChosenByTheCommandLineThenTheSetting) {
    ASSERT_TRUE(WriteSetting("PATH", "MAIN-PATH", "/data/orvex"));
    FolderChoice choice;
    choice.dataFolder = "/given/";
    InitFolders(choice);
    EXPECT_EQ(MainFolder(), "/given/");
    choice.dataFolder = "/given";
    InitFolders(choice);
    EXPECT_EQ(MainFolder(), "/given\\");
    InitFolders();
    EXPECT_EQ(MainFolder(), "/data/orvex\\");
}

TEST_F(DataFiles, StoreLookupIgnoresCaseAndTheFirstEntryWins) {
    OpenStore({{"ship.spo", FromText("first")}, {"SHIP.SPO", FromText("second")},
               {"other.bin", FromText("x")}}, true);
    ASSERT_EQ(StoreDirectory().size(), 3u);
    EXPECT_EQ(FindInStore("Ship.Spo"), StoreDirectory()[0].offset);
    EXPECT_EQ(FindInStore("missing"), 0u);
    EXPECT_EQ(Fetch("SHIP.SPO"), "first");
    EXPECT_EQ(Fetch("objects\\ship.SPO"), "first");  // only the file part is looked up
}

TEST_F(DataFiles, StoreCopiesNeverTouchTheRequestedPath) {
    OpenStore({{"A.TXT", FromText("from the store")}});
    WriteText(main_ / "A.TXT", "the user's own file");
    EXPECT_EQ(Fetch("A.TXT"), "from the store");
    std::vector<uint8_t> mine;
    ASSERT_TRUE(platform::ReadWholeFile(platform::Utf8ToCp1252(main_ / "A.TXT"), &mine));
    EXPECT_EQ(std::string(mine.begin(), mine.end()), "the user's own file");
    // The copy lives in a folder of this run's own, which only this user may enter.
    ASSERT_FALSE(TemporaryFolder().empty());
    fs::perms perms = fs::status(platform::Cp1252ToUtf8(TemporaryFolder())).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // Read-write opens never ask the store.
    EXPECT_EQ(Fetch("A.TXT", kModeReadWrite), "the user's own file");
}

TEST_F(DataFiles, NamesWithAFolderOfTheirOwnAreUsedAsTheyStand) {
    OpenStore({{"A.TXT", FromText("packed")}});
    WriteText(main_ / "sub/loose.txt", "loose");
    std::string absolute = platform::Utf8ToCp1252(main_ / "sub/loose.txt");
    EXPECT_EQ(Fetch(absolute), "loose");
    // Not prefixed with the main folder, but the store is still asked for the file part.
    EXPECT_EQ(Fetch("\\nowhere\\A.TXT"), "packed");
    EXPECT_EQ(Fetch("X:\\A.TXT"), "packed");
}

TEST_F(DataFiles, OnlyTheLastCopyIsRemembered) {
    OpenStore({{"A.TXT", FromText("aaa")}, {"B.TXT", FromText("bbb")}});
    platform::FileHandle a = OpenDataFile("A.TXT", kModeRead);
    ASSERT_NE(a, platform::kInvalidFile);
    std::string copyA = PendingTemporary();
    platform::FileHandle b = OpenDataFile("B.TXT", kModeRead);
    ASSERT_NE(b, platform::kInvalidFile);
    std::string copyB = PendingTemporary();
    ASSERT_NE(copyA, copyB);
    EXPECT_TRUE(platform::FileExists(copyA));
    EXPECT_TRUE(platform::FileExists(copyB));

    CloseDataFile(a);  // deletes B's copy, though B is still open
    EXPECT_TRUE(PendingTemporary().empty());
    EXPECT_FALSE(platform::FileExists(copyB));
    EXPECT_TRUE(platform::FileExists(copyA));
    EXPECT_EQ(ReadAll(b), "bbb");  // the open handle still reads its content
    CloseDataFile(b);
    EXPECT_TRUE(platform::FileExists(copyA));

    EXPECT_EQ(Fetch("A.TXT"), "aaa");  // fetched and closed again: now it goes
    EXPECT_FALSE(platform::FileExists(copyA));

    std::string folder = TemporaryFolder();
    ResetDataFiles();  // as at exit: the folder and anything left in it disappear
    EXPECT_FALSE(platform::FolderExists(folder));
}

TEST_F(DataFiles, AlternativeFolderIsTriedTwice) {
    WriteText(main_ / "camp1/x.scn", "relative to the main folder");
    EXPECT_EQ(Fetch("x.scn"), "<none>");
    SetAltFolder("camp1\\");
    EXPECT_EQ(AltFolderCount(), 1);
    EXPECT_EQ(Fetch("x.scn"), "relative to the main folder");

    TestFolder other;
    WriteText(other / "x.scn", "absolute");
    SetAltFolder(platform::Utf8ToCp1252(other.path()) + "\\");
    EXPECT_EQ(Fetch("x.scn"), "absolute");
    WriteText(main_ / "x.scn", "main");
    EXPECT_EQ(Fetch("x.scn"), "main");  // the main folder comes first
}

TEST_F(DataFiles, MissingFilesAndTheWarningBox) {
    EXPECT_EQ(OpenDataFile("nothing.dat", kModeRead), platform::kInvalidFile);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    // A name is shown where it was looked for: in the game folder, or as given when absolute.
    const std::pair<const char*, std::string> cases[] = {
        {"nothing.dat", main_.path() + "/nothing.dat"},
        {"missions\\nothing.scn", main_.path() + "/missions/nothing.scn"},
        {"/nowhere/nothing.dat", "/nowhere/nothing.dat"},
    };
    for (const auto& [name, shown] : cases) {
        platform::headless::Reset();
        EXPECT_EQ(OpenDataFileWithWarning(name, kModeRead), platform::kInvalidFile);
        const auto& boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "File <" + shown + "> not found");
        EXPECT_EQ(boxes[0].caption, "Error fatal");
        EXPECT_EQ(boxes[0].flags, platform::kBoxOk | platform::kBoxIconStop);
    }
}

std::vector<std::string> gLogged;
void KeepLog(const char* line) { gLogged.emplace_back(line); }

// A whole data file is read only up to its format's cap, and only when it is a regular
// file: a FIFO in the game folder is refused at once instead of waited on.
TEST_F(DataFiles, WholeReadsAreCappedAndTakeOnlyRegularFiles) {
    WriteText(main_ / "three.dat", "abc");
    ASSERT_EQ(::mkfifo((main_ / "pipe.dat").c_str(), 0600), 0);
    fs::create_directory(main_ / "folder.dat");
    struct Case {
        const char* name;
        int64_t cap;
        bool read;
        const char* logged;  // part of the log line, "" for none
    } cases[] = {
        {"three.dat", 3, true, ""},
        {"three.dat", 2, false, "3 bytes, more than the 2"},
        {"pipe.dat", 100, false, ""},
        {"folder.dat", 100, false, ""},
    };
    platform::SetLogSink(KeepLog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLogged.clear();
        Bytes bytes{9};
        EXPECT_EQ(ReadDataFile(c.name, &bytes, c.cap), c.read);
        EXPECT_EQ(bytes, c.read ? FromText("abc") : Bytes{9});  // untouched when refused
        std::string all;
        for (const std::string& line : gLogged) all += line;
        EXPECT_NE(all.find(c.logged), std::string::npos) << all;
        EXPECT_EQ(Fetch(c.name), c.read || c.cap < 3 ? "abc" : "<none>");
    }
    platform::SetLogSink(QuietLog);
}

// The data is checked once at start: without a store the answer names the folder looked in.
TEST_F(DataFiles, TheDataFolderIsCheckedOnce) {
    std::string why;
    EXPECT_FALSE(CheckDataFolder(&why));
    EXPECT_NE(why.find(main_.path()), std::string::npos) << why;
    EXPECT_NE(why.find("orvex.sto"), std::string::npos) << why;
    WriteText(main_ / "orvex.sto", "not a store at all");
    EXPECT_EQ(OpenPackedStore(MainFolder() + "orvex.sto"), 0);
    EXPECT_FALSE(CheckDataFolder(&why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    OpenStore({{"A.TXT", {'a'}}});
    EXPECT_TRUE(CheckDataFolder(&why));
}

TEST_F(DataFiles, StoreThatCannotBeOpenedLeavesTheLooseFiles) {
    WriteText(main_ / "A.TXT", "loose");
    EXPECT_EQ(OpenPackedStore(MainFolder() + "orvex.sto"), 0);  // missing
    WriteText(main_ / "orvex.sto", "not a store at all");
    EXPECT_EQ(OpenPackedStore(MainFolder() + "orvex.sto"), 0);
    EXPECT_TRUE(StoreDirectory().empty());
    EXPECT_EQ(Fetch("A.TXT"), "loose");
}

TEST_F(DataFiles, CopyThatCannotBeCreatedFallsBackToTheFolders) {
    OpenStore({{"A.TXT", FromText("packed")}, {"B.TXT", FromText("packed")}});
    const char* saved = std::getenv("TMPDIR");
    std::string savedText = saved ? saved : "";
    setenv("TMPDIR", (main_ / "no/such/folder").c_str(), 1);
    WriteText(main_ / "A.TXT", "loose");
    EXPECT_EQ(Fetch("A.TXT"), "loose");
    EXPECT_EQ(Fetch("B.TXT"), "<none>");
    EXPECT_TRUE(TemporaryFolder().empty());
    if (saved) {
        setenv("TMPDIR", savedText.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

TEST_F(DataFiles, DamagedEntriesFallBackAndTheRestStaysUsable) {
    const auto [good, badSignature, cutTree] = EntryKinds();
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"GOOD1", good}, {"SIG.TXT", badSignature}, {"TREE.TXT", cutTree}, {"GOOD2", good}};
    WriteRawStore(entries);

    EXPECT_EQ(Fetch("SIG.TXT"), "");         // a wrong signature: an empty file
    EXPECT_EQ(Fetch("TREE.TXT"), "<none>");  // damaged, and no loose file
    WriteText(main_ / "TREE.TXT", "loose copy");
    EXPECT_EQ(Fetch("TREE.TXT"), "loose copy");
    EXPECT_EQ(Fetch("GOOD1"), "good");
    EXPECT_EQ(Fetch("GOOD2"), "good");
    EXPECT_TRUE(PendingTemporary().empty());
}

// A whole read of a store entry gives what opening its copy and reading it gives, with no
// copy left behind: a good entry, one of a wrong signature (empty), a damaged one (the loose
// file, else nothing) and one over the cap (refused, and its loose file not read either).
TEST_F(DataFiles, WholeReadsOfStoreEntriesAsTheirCopiesRead) {
    const auto [good, badSignature, cutTree] = EntryKinds();
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"GOOD.TXT", good}, {"SIG.TXT", badSignature}, {"TREE.TXT", cutTree}, {"LOOSE.TXT", cutTree}, {"BIG.TXT", good}};
    WriteRawStore(entries);
    WriteText(main_ / "LOOSE.TXT", "loose copy");
    WriteText(main_ / "BIG.TXT", "big");
    struct Case {
        const char* name;
        int64_t cap;
        bool read;
        const char* text;    // what is read
        const char* logged;  // part of the log line, "" for none
    } cases[] = {
        {"GOOD.TXT", 100, true, "good", ""},
        {"SIG.TXT", 100, true, "", "SIG.TXT"},
        {"TREE.TXT", 100, false, "", "damaged"},
        {"LOOSE.TXT", 100, true, "loose copy", "damaged"},
        {"BIG.TXT", 3, false, "", "4 bytes, more than the 3"},
    };
    platform::SetLogSink(KeepLog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool warned : {false, true}) {
            gLogged.clear();
            Bytes bytes{9};
            EXPECT_EQ(warned ? ReadDataFileWithWarning(c.name, &bytes, c.cap) : ReadDataFile(c.name, &bytes, c.cap), c.read);
            EXPECT_EQ(bytes, c.read ? FromText(c.text) : Bytes{9});
            std::string all;
            for (const std::string& line : gLogged) all += line;
            EXPECT_NE(all.find(c.logged), std::string::npos) << all;
            if (c.read) {
                EXPECT_EQ(Fetch(c.name), c.text);
            }
            EXPECT_TRUE(PendingTemporary().empty());
            const std::string folder = TemporaryFolder();
            EXPECT_TRUE(folder.empty() || platform::ListFolder(folder, "*").empty());
        }
    }
    // Only the damaged entry without a loose file is missing: the box says so.
    EXPECT_EQ(platform::headless::MessageBoxes().size(), 1u);
    platform::SetLogSink(QuietLog);
}

}  // namespace
}  // namespace foundation
