/*
 * Checks the pilot roster in memory, reached through GetRoster, against its file pilots.spt: a
 * 4-byte count followed by 392 bytes per pilot. Adding, deleting and storing a pilot also save,
 * and LoadRoster reads the file back, so the tests compare both sides after each step. The later
 * tests damage the file, block its copies or cut a save short, and check that the former contents
 * survive under the same name or a ".damaged" one.
 */
#include "assets/roster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/settings.h"
#include "platform/files.h"
#include "tests/assets/assets_support.h"

namespace assets {
namespace {

using missions_test::MissionsTest;

class RosterTest : public MissionsTest {
protected:
    // The roster is shared by the whole process, so pilots from an earlier test would remain
    // without this reset.
    void SetUp() override {
        MissionsTest::SetUp();
        GetRoster() = Roster{};
    }
    std::vector<uint8_t> FileBytes() {
        std::vector<uint8_t> bytes;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns nothing. A
        // failed read is reported here and the test goes on.
        EXPECT_TRUE(platform::ReadWholeFile(temp / "pilots.spt", &bytes));
        return bytes;
    }
};

TEST_F(RosterTest, NewPilotRecordLayout) {
    // A new pilot's options are the stored settings.
    ASSERT_TRUE(foundation::WriteSettingInt("QUALITY", "LIGHT", 100));
    ASSERT_TRUE(foundation::WriteSettingInt("QUALITY", "TEXTURE-QUALITY", 127));
    ASSERT_TRUE(AddPilot("Ana"));
    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4u + 392);
    EXPECT_EQ(bytes[0], 1);
    const uint8_t* p = bytes.data() + 4;
    EXPECT_STREQ(reinterpret_cast<const char*>(p), "Ana");
    // Options are 4-byte words from offset 128, right after the name, so word 6 is at 152 and word
    // 27 at 236. Both values fit in one byte, so looking at the low byte is enough.
    EXPECT_EQ(p[128 + 6 * 4], 100);   // the light word
    EXPECT_EQ(p[128 + 27 * 4], 127);  // the last option word
    EXPECT_EQ(p[248], 0xFF);          // reserved -1
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 252), "MISSIONS.BST");
    Pilot back = DecodePilot(p);
    EXPECT_EQ(back.reserved, -1);
    EXPECT_EQ(back.points, 0);
}

TEST_F(RosterTest, DeletingTheFirstOfThreeKeepsTheOtherTwoInOrder) {
    for (const char* name : {"Ana", "Luis", "Marta"}) ASSERT_TRUE(AddPilot(name));
    ASSERT_TRUE(DeletePilot(0));
    EXPECT_EQ(GetRoster().pilotCount, 2);
    std::vector<uint8_t> bytes = FileBytes();
    EXPECT_EQ(bytes.size(), 4u + 2 * 392);
    // Parsed into a separate roster, so this checks the file and not what DeletePilot left in
    // memory.
    Roster read;
    ASSERT_TRUE(ParseRoster(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read.pilotCount, 2);
    EXPECT_STREQ(read.pilots[0].name, "Luis");
    EXPECT_STREQ(read.pilots[1].name, "Marta");
    // With two pilots left, 0 and 1 are the valid indices.
    EXPECT_FALSE(DeletePilot(2));

    LoadRoster();
    EXPECT_EQ(GetRoster().pilotCount, 2);
    EXPECT_STREQ(GetRoster().pilots[1].name, "Marta");
}

TEST_F(RosterTest, TheRosterHoldsNinetyNinePilots) {
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(AddPilot("P" + std::to_string(i)));
    EXPECT_FALSE(AddPilot("one too many"));
    EXPECT_EQ(GetRoster().pilotCount, 99);
    // The name field has 128 bytes. A longer name is cut to 127 to leave room for the closing
    // zero.
    std::string name(200, 'n');
    Pilot p = NewPilot(name);
    EXPECT_EQ(std::string(p.name).size(), 127u);
}

TEST_F(RosterTest, StoringStatisticsNeverTakesPointsBelowZero) {
    ASSERT_TRUE(AddPilot("Ana"));
    // This is a copy: the statistics reach the roster and its file only through StorePilot.
    Pilot p = GetRoster().pilots[0];
    AddMissionStatistics(p, {600, 2, 0});
    // 600 - 1000 would be -400, so points stop at 0. The other two counters still add up.
    AddMissionStatistics(p, {-1000, 0, 1});
    EXPECT_EQ(p.points, 0);
    EXPECT_EQ(p.victories, 2);
    EXPECT_EQ(p.timesShotDown, 1);
    p.points = INT32_MAX;
    // The upper end is held too: adding 50 to the largest 32-bit value must not wrap to a negative
    // one.
    AddMissionStatistics(p, {50, 0, 0});
    EXPECT_EQ(p.points, INT32_MAX);
    ASSERT_TRUE(StorePilot(0, p));
    EXPECT_FALSE(StorePilot(1, p));
    LoadRoster();
    EXPECT_EQ(GetRoster().pilots[0].victories, 2);
}

TEST_F(RosterTest, DamagedRosters) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t count;
        const char* keptAs;
    };
    Roster two;
    two.pilotCount = 2;
    std::strcpy(two.pilots[0].name, "Ana");
    std::strcpy(two.pilots[1].name, "Luis");
    std::vector<uint8_t> good = RosterBytes(two);
    // Ten bytes are missing from the second record, so just the first is complete and one pilot is
    // kept.
    std::vector<uint8_t> shortOne(good.begin(), good.end() - 10);
    std::vector<uint8_t> negative = good;
    // Byte 3 is the highest of the count, so 0x80 sets its sign bit.
    negative[3] = 0x80;
    std::vector<uint8_t> hundred = good;
    hundred[0] = 100;
    std::vector<uint8_t> unterminated = good;
    // Fills the whole name field, leaving no zero to end it.
    std::memset(unterminated.data() + 4, 'x', 128);
    // The order matters, because each new damage takes the next free name. "count 100 again" has
    // the bytes of the first case, so it finds its copy already there and uses up no number; the
    // case after it therefore gets .4 and not .5. That last case has a valid count of 2, but the
    // file has room for kMaxPilots + 1 records: both pilots are loaded and the file is still kept
    // aside.
    Case cases[] = {
        {"count 100", hundred, 0, "pilots.spt.damaged"},
        {"negative count", negative, 0, "pilots.spt.damaged.1"},
        {"last record cut short", shortOne, 1, "pilots.spt.damaged.2"},
        {"three bytes", {1, 0, 0}, 0, "pilots.spt.damaged.3"},
        {"count 100 again", hundred, 0, "pilots.spt.damaged"},
        {"pilots after the last slot", [&] {
             std::vector<uint8_t> b = good;
             b.resize(4 + size_t(kMaxPilots + 1) * kPilotBytes);
             return b;
         }(), 2, "pilots.spt.damaged.4"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::WriteWholeFile(temp / "pilots.spt", c.bytes.data(), c.bytes.size()));
        // Cleared for each case, so that exactly one warning per load can be checked.
        warnings().clear();
        LoadRoster();
        EXPECT_EQ(GetRoster().pilotCount, c.count) << c.what;
        EXPECT_EQ(warnings().size(), 1u) << c.what;
        std::vector<uint8_t> kept;  // what the damaged file held is never lost
        ASSERT_TRUE(platform::ReadWholeFile(temp / c.keptAs, &kept)) << c.what;
        EXPECT_EQ(kept, c.bytes) << c.what;
    }
    // Each damage keeps its own copy: the first one is still there.
    std::vector<uint8_t> first;
    ASSERT_TRUE(platform::ReadWholeFile(temp / "pilots.spt.damaged", &first));
    EXPECT_EQ(first, hundred);
    Roster read;
    // A name without an end is not damage: it is read as 127 characters and a zero.
    ASSERT_TRUE(ParseRoster(unterminated.data(), unterminated.size(), &read));
    EXPECT_EQ(std::string(read.pilots[0].name).size(), 127u);

    // A missing file simply means an empty roster.
    ASSERT_TRUE(platform::DeleteFile(temp / "pilots.spt"));
    LoadRoster();
    EXPECT_EQ(GetRoster().pilotCount, 0);
}

// A damaged roster whose copy cannot be kept is never replaced; one far larger than any roster
// is kept by its name without being read whole.
TEST_F(RosterTest, ADamagedRosterIsNeverLost) {
    Roster one;
    one.pilotCount = 1;
    std::strcpy(one.pilots[0].name, "Ana");
    std::vector<uint8_t> bad = RosterBytes(one);
    bad[0] = 100;
    ASSERT_TRUE(platform::WriteWholeFile(temp / "pilots.spt", bad.data(), bad.size()));
    // Directories take all hundred names, from "pilots.spt.damaged" to "pilots.spt.damaged.99", so
    // no copy can be stored. AddPilot then has to fail, since its save would overwrite the one
    // remaining original.
    for (int n = 0; n < 100; ++n)
        std::filesystem::create_directory(temp / ("pilots.spt.damaged" + (n ? "." + std::to_string(n) : std::string())));
    LoadRoster();
    EXPECT_FALSE(AddPilot("Luis"));
    std::vector<uint8_t> now;
    ASSERT_TRUE(platform::ReadWholeFile(temp / "pilots.spt", &now));
    EXPECT_EQ(now, bad);
    // Frees the names again, because the second half needs the first one.
    for (int n = 0; n < 100; ++n)
        std::filesystem::remove(temp / ("pilots.spt.damaged" + (n ? "." + std::to_string(n) : std::string())));

    std::vector<uint8_t> good = RosterBytes(one);
    ASSERT_TRUE(platform::WriteWholeFile(temp / "pilots.spt", good.data(), good.size()));
    // The valid roster of one pilot is stretched to 3 GiB, nearly all of it a hole that takes no
    // disk space where the file system allows it. The pilot is still loaded, and the kept file has
    // the full size.
    std::filesystem::resize_file(temp / "pilots.spt", uint64_t(3) << 30);  // sparse
    LoadRoster();
    EXPECT_EQ(GetRoster().pilotCount, 1);
    EXPECT_EQ(std::filesystem::file_size(temp / "pilots.spt.damaged"), uint64_t(3) << 30);
    ASSERT_TRUE(AddPilot("Luis"));
    EXPECT_EQ(std::filesystem::file_size(temp / "pilots.spt"), RosterBytes(GetRoster()).size());
}

TEST_F(RosterTest, SavingReplacesTheFileWhole) {
    for (const char* name : {"Ana", "Luis"}) ASSERT_TRUE(AddPilot(name));
    ASSERT_TRUE(DeletePilot(1));
    EXPECT_EQ(FileBytes().size(), 4u + 392);  // no former record left behind
    // pilots.spt is a regular file here, so no folder can be created beneath it and the save must
    // fail.
    temp.Use(temp.path() + "/pilots.spt/no/");  // a folder that cannot be made
    EXPECT_FALSE(SaveRoster());
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_NE(boxes[0].text.find("pilots.spt/no/pilots.spt"), std::string::npos) << boxes[0].text;
}

// A save cut short at any point leaves the roster file as the last complete save made it,
// and what the cut left beside it is cleared away by the next start.
TEST_F(RosterTest, ACutSaveLeavesTheLastCompleteRoster) {
    ASSERT_TRUE(AddPilot("Ana"));
    const std::vector<uint8_t> saved = FileBytes();
    ASSERT_TRUE(AddPilot("Luis"));
    ASSERT_TRUE(DeletePilot(1));
    // Adding and then deleting Luis must give the same bytes as before, with no trace of him in
    // the record.
    EXPECT_EQ(FileBytes(), saved);
    struct Cut {
        const char* what;
        void (*change)();
    } cuts[] = {
        {"a pilot added", [] { GetRoster().pilots[GetRoster().pilotCount++] = NewPilot("Luis"); }},
        {"every pilot deleted", [] { GetRoster().pilotCount = 0; }},
        {"a pilot renamed", [] { std::strcpy(GetRoster().pilots[0].name, "Eva"); }},
    };
    // Each round reloads first, which discards the change the previous cut left in memory.
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        LoadRoster();
        cut.change();
        // The function passed in returns false, which stops the save before the new file takes the
        // place of the old one.
        EXPECT_FALSE(SaveRoster([] { return false; }));
        EXPECT_EQ(FileBytes(), saved);
        // Counts everything in the folder, so a leftover temporary would show under any name.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u) << "a cut save leaves nothing beside the roster";
        platform::headless::Reset();
    }
    // A crash between writing and renaming leaves a temporary; once it is old it goes.
    const auto stale = temp / "pilots.spt.Ab12Cd";
    ASSERT_TRUE(platform::WriteWholeFile(stale, "half", 4));
    // Set back one hour, so the load sees it as an abandoned file and not as one still being
    // written.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    LoadRoster();
    EXPECT_FALSE(std::filesystem::exists(stale));
    ASSERT_EQ(GetRoster().pilotCount, 1);
    EXPECT_STREQ(GetRoster().pilots[0].name, "Ana");
}

// A roster that is there but cannot be read is kept aside before any save replaces it.
TEST_F(RosterTest, AnUnreadableRosterIsKeptAside) {
    ASSERT_TRUE(AddPilot("Ana"));
    const std::vector<uint8_t> saved = FileBytes();
    std::filesystem::permissions(temp / "pilots.spt", std::filesystem::perms::none);
    std::vector<uint8_t> probe;
    // Some users, such as root, can read a file whatever its permissions. The case cannot be set
    // up for them, so the permissions are restored and the test is skipped.
    if (platform::ReadWholeFile(temp / "pilots.spt", &probe)) {
        std::filesystem::permissions(temp / "pilots.spt", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user reads files without read permission";
    }
    LoadRoster();
    EXPECT_EQ(GetRoster().pilotCount, 0);
    ASSERT_TRUE(AddPilot("Luis"));
    // The kept file is the original one with its permissions still removed, so they must be given
    // back before its bytes can be compared.
    std::filesystem::permissions(temp / "pilots.spt.damaged", std::filesystem::perms::owner_all);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(platform::ReadWholeFile(temp / "pilots.spt.damaged", &kept));
    EXPECT_EQ(kept, saved);
}

}  // namespace
}  // namespace assets
