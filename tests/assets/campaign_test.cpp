/*
 * Checks campaign files from their raw bytes up to the walk through their entries. Most tests
 * start from the same three-entry campaign, turn it into bytes and either parse these directly or
 * write them under the temporary main folder for the loading and listing functions. The remembered
 * campaign name outlives a single test, so the fixture forgets it before each one.
 */
#include "assets/campaign.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/assets/assets_support.h"

namespace assets {
namespace {

using missions_test::MissionsTest;

// The file size and the byte offsets used in the tests below follow from these values, such as the
// 13 letters of the description. Changing them means recalculating those numbers.
Campaign ThreeEntries() {
    Campaign c;
    c.title = "Campana|Campaign";
    c.entries = {"intro.fli", "uno.scn", "DOS.SCN"};
    c.entryCount = 3;
    c.description = "Tres entradas";
    c.folder = "camp1";
    return c;
}

class CampaignTest : public MissionsTest {
protected:
    void SetUp() override {
        MissionsTest::SetUp();
        // Must run for each test, or the fallback test could find a name that an earlier one left
        // behind.
        ForgetRememberedCampaign();
        ASSERT_TRUE(platform::CreateFolders(temp / "missions"));
    }
    // A failed ASSERT in this helper leaves only the helper. The test is marked as failed but
    // carries on after the call.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(temp / relative, bytes.data(), bytes.size()));
    }
};

TEST_F(CampaignTest, BytesReadBackWithEveryField) {
    std::vector<uint8_t> bytes = CampaignBytes(ThreeEntries());
    // The sum follows the layout: 2 bytes of magic, 4 of entry count, 128 of title, 20 per entry,
    // 2 of description length, the 13 letters, and 128 of folder, 337 in all.
    ASSERT_EQ(bytes.size(), 2 + 4 + 128 + 3 * 20 + 2 + 13 + 128u);
    EXPECT_EQ(bytes[0], 0xE3);
    EXPECT_EQ(bytes[1], 0x59);
    Campaign c;
    ASSERT_TRUE(ParseCampaign(bytes.data(), bytes.size(), &c));
    EXPECT_EQ(c.entryCount, 3);
    EXPECT_EQ(c.entries[2], "DOS.SCN");
    EXPECT_EQ(c.title, "Campana|Campaign");
    EXPECT_EQ(c.description, "Tres entradas");
    EXPECT_EQ(c.folder, "camp1");
}

TEST_F(CampaignTest, DamagedFilesAreNotCampaigns) {
    std::vector<uint8_t> good = CampaignBytes(ThreeEntries());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case changes its own copy of the good bytes, so a rejection can be put down to that one
    // change.
    auto with = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    with("bytes swapped in the magic", [](std::vector<uint8_t>& b) { std::swap(b[0], b[1]); });
    // Bytes 2 ... 5 hold the count with the low byte first, so 0x80 in byte 5 sets the sign bit.
    with("negative entry count", [](std::vector<uint8_t>& b) { b[5] = 0x80; });
    // The count becomes 0x1003, or 4099 entries, which at 20 bytes each would need 81980 bytes.
    with("more entries than the file holds", [](std::vector<uint8_t>& b) { b[3] = 0x10; });
    with("description of 1024 bytes", [](std::vector<uint8_t>& b) {
        // The description length sits at 194, after 134 bytes of header and 60 of entries. It is
        // set to 1024 and 1011 letters are added to the 13, so the file agrees with itself and
        // only the length limit can reject it.
        size_t at = 134 + 60;
        b[at] = 0x00;
        b[at + 1] = 0x04;
        b.insert(b.begin() + static_cast<long>(at) + 2, 1024 - 13, 'x');
    });
    with("no folder", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); });
    with("empty", [](std::vector<uint8_t>& b) { b.clear(); });
    for (const Case& c : cases) {
        Campaign campaign;
        std::string why;
        EXPECT_FALSE(ParseCampaign(c.bytes.data(), c.bytes.size(), &campaign, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The other side of the limit: 1023 characters must still be accepted and come back whole.
    Campaign longest = ThreeEntries();
    longest.description = std::string(1023, 'y');
    std::vector<uint8_t> bytes = CampaignBytes(longest);
    Campaign c;
    EXPECT_TRUE(ParseCampaign(bytes.data(), bytes.size(), &c));
    EXPECT_EQ(c.description.size(), 1023u);
}

TEST_F(CampaignTest, NoDescriptionWhenItsLengthIsZero) {
    Campaign plain = ThreeEntries();
    plain.description.clear();
    std::vector<uint8_t> bytes = CampaignBytes(plain);
    Campaign c;
    ASSERT_TRUE(ParseCampaign(bytes.data(), bytes.size(), &c));
    EXPECT_TRUE(c.description.empty());
    // With no description the folder follows the zero length directly, so reading it correctly
    // shows that nothing was skipped.
    EXPECT_EQ(c.folder, "camp1");
}

TEST_F(CampaignTest, LoadingSetsTheAlternativeFolderAndPath) {
    Write("missions/tres.bst", CampaignBytes(ThreeEntries()));
    // The path mixes both kinds of separator on purpose: the file must be found, and the path must
    // come back unchanged.
    std::string path = temp.path() + "/missions\\tres.bst";
    std::optional<Campaign> c = LoadCampaignFile(path);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->path, path);
    EXPECT_EQ(foundation::AltFolder(), "camp1");
    EXPECT_EQ(foundation::AltFolderCount(), 1);
    EXPECT_FALSE(LoadCampaignFile(temp / "missions/none.bst"));
}

TEST_F(CampaignTest, LoadCampaignFallsBackToTheRememberedThenTheDefault) {
    Campaign other = ThreeEntries();
    other.title = "Default";
    Write("MISSIONS.BST", CampaignBytes(other));  // the default is asked for by its bare name
    std::optional<Campaign> c = LoadCampaign("nothing.bst");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->title, "Default");
    // Falling back to the default must not make it the remembered campaign.
    EXPECT_EQ(RememberedCampaignName(), "");

    Write("missions/tres.bst", CampaignBytes(ThreeEntries()));
    c = LoadCampaign("tres.bst");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->title, "Campana|Campaign");
    EXPECT_EQ(RememberedCampaignName(), "tres.bst");
    Write("tres.bst", CampaignBytes(ThreeEntries()));  // where the remembered name resolves
    // MISSIONS.BST still exists here with the title Default, so getting the other title proves
    // that the remembered campaign is tried before the default.
    c = LoadCampaign("gone.bst");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->title, "Campana|Campaign");
    EXPECT_EQ(RememberedCampaignName(), "tres.bst");
}

TEST_F(CampaignTest, ThreeEntriesAreWalkedFilmThenBothMissions) {
    Campaign c = ThreeEntries();
    Pilot pilot = NewPilot("Ana");
    ChooseCampaign(pilot, "tres.bst");
    EXPECT_EQ(pilot.campaignPosition, 0);

    CampaignStep step = NextCampaignStep(c, &pilot.campaignPosition);
    EXPECT_EQ(step.kind, CampaignStep::Film);
    EXPECT_EQ(step.path, "camp1\\intro.fli");
    // A film moves the position on by itself, from 0 to 1. For a mission, the step and the win
    // together amount to one advance, from 1 to 2.
    EXPECT_EQ(pilot.campaignPosition, 1);
    step = NextCampaignStep(c, &pilot.campaignPosition);
    EXPECT_EQ(step.kind, CampaignStep::Mission);
    EXPECT_EQ(step.path, "camp1\\uno.scn");

    WinCampaignMission(pilot);
    EXPECT_EQ(pilot.campaignPosition, 2);
    EXPECT_EQ(pilot.campaignReached, 2);
    step = NextCampaignStep(c, &pilot.campaignPosition);
    EXPECT_EQ(step.kind, CampaignStep::Mission);
    EXPECT_EQ(step.path, "camp1\\DOS.SCN");

    WinCampaignMission(pilot);
    EXPECT_EQ(pilot.campaignPosition, 3);
    // Position 3 equals the entry count, so nothing is left to play.
    EXPECT_EQ(NextCampaignStep(c, &pilot.campaignPosition).kind, CampaignStep::Over);
}

TEST_F(CampaignTest, EntriesOfNeitherKindArePassedOver) {
    Campaign c = ThreeEntries();
    c.entries = {"readme.txt", "x.Scn"};
    // The folder already ends in a separator, and the expected path shows that no second one is
    // added.
    c.folder = "camp\\";
    int32_t position = 0;
    CampaignStep step = NextCampaignStep(c, &position);
    EXPECT_EQ(step.kind, CampaignStep::Mission);
    // The text file at index 0 is skipped, and the mixed-case extension at index 1 still counts as
    // a mission.
    EXPECT_EQ(step.index, 1);
    EXPECT_EQ(step.path, "camp\\x.Scn");
    // With both extensions in a name, the film one decides even though it is not the last.
    EXPECT_EQ(ClassifyCampaignEntry("A.FLI.SCN"), CampaignEntryKind::Film);
}

TEST_F(CampaignTest, ListShowsOnlyCampaignsAndLeavesTheFolderAlone) {
    Write("missions/b.bst", CampaignBytes(ThreeEntries()));
    // The right extension with only three bytes of content, while the next file has valid content
    // under the wrong extension. Neither may be listed.
    Write("missions/a.BST", std::vector<uint8_t>{1, 2, 3});
    Write("missions/c.scn", CampaignBytes(ThreeEntries()));
    std::vector<CampaignListItem> items = ListCampaigns();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileName, "b.bst");
    EXPECT_EQ(items[0].title, "Campana|Campaign");
    // Listing has to read titles from the files, yet must not register their folders as
    // LoadCampaignFile does.
    EXPECT_EQ(foundation::AltFolderCount(), 0);
}

}  // namespace
}  // namespace assets
