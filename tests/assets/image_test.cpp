/*
 * Checks how image files are parsed and written, and how the fixed table of images is loaded,
 * searched by name and stepped through for animations. The reader and writer tests work on byte
 * vectors in memory, while the table tests go through a fixture that writes small files to a
 * temporary folder and reads back the message boxes shown. The table and its animation counter are
 * global, so the fixture releases them around each test. Without that, rows loaded by one test
 * would keep their pixels in the next.
 */
#include "assets/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "assets/iab_writer.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/foundation/test_folder.h"

namespace {

using assets::IabImage;
using assets::ImageTable;

// Builds an image file: width, then height, two bytes each with the low byte first, then the
// pixels. A width of 256 is stored as 0, 1.
std::vector<uint8_t> Iab(int width, int height, uint8_t fill) {
    std::vector<uint8_t> b = {uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                              uint8_t(height >> 8)};
    // A negative size cast to size_t would ask for a huge insert, so a size below 1 gives the four
    // header bytes alone.
    if (width > 0 && height > 0) b.insert(b.end(), size_t(width) * size_t(height), fill);
    return b;
}

// The image files in a temporary main folder; the boxes the loads show are read back from
// the headless backend.
class ImageTableTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::headless::Reset();
        assets::ReleaseImageTable();
    }
    void TearDown() override {
        assets::ReleaseImageTable();
        platform::headless::Reset();
    }
    // ASSERT_TRUE leaves only this helper when the write fails; the failure is recorded and the
    // calling test goes on.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(folder / name, bytes.data(), bytes.size()));
    }
    void Remove(const std::string& name) { ASSERT_TRUE(platform::DeleteFile(folder / name)); }
    // Every table file present, each filled with its row number plus `offset`.
    void AllFiles(int offset = 0) {
        // A name that stands in two rows is written twice and keeps the later fill: star.iab, in
        // rows 50 and 52, ends up holding 52.
        for (int row = 0; row < assets::kImageTableRows; ++row) {
            Write(ImageTable[row].fileName, Iab(2, 2, uint8_t(row + offset)));
        }
    }
    // The texts of the boxes shown so far under one caption: "Error fatal" for a missing
    // file, "ERROR" for a damaged one.
    static std::vector<std::string> Boxes(const std::string& caption) {
        std::vector<std::string> texts;
        for (const auto& box : platform::headless::MessageBoxes()) {
            if (box.caption == caption) texts.push_back(box.text);
        }
        return texts;
    }
    // Exactly one box must hold the name, so a repeated box fails the check as surely as a missing
    // one.
    static bool Mentions(const std::vector<std::string>& texts, std::string_view name) {
        return texts.size() == 1 && texts[0].find(name) != std::string::npos;
    }
    // Made before SetUp and destroyed after TearDown, so the folder outlives every use of the
    // table within a test.
    MainDataFolder folder;
};

TEST(IabReaderTest, LayoutAndKind14) {
    std::vector<uint8_t> file = {3, 0, 2, 0, 10, 11, 12, 13, 14, 250};
    IabImage image;
    std::string why;
    ASSERT_TRUE(assets::ReadIab(file.data(), file.size(), 11, &image, &why)) << why;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels[1 * 3 + 2], 250);  // pixel (2, 1) is byte 9
    EXPECT_EQ(image.pixels.size(), 7u);       // one spare byte after the pixels
    // Kind 11 above leaves the bytes as stored. Kind 14 adds 10 to each pixel, and reading into
    // the same image shows that the earlier pixels are replaced, not added to.
    ASSERT_TRUE(assets::ReadIab(file.data(), file.size(), 14, &image));
    EXPECT_EQ(image.pixels[5], 4);  // 250 + 10 wraps
    EXPECT_EQ(image.pixels[0], 20);
    EXPECT_EQ(image.pixels[6], 0);  // the spare byte is not adjusted
}

TEST(IabReaderTest, BadFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> cut = Iab(3, 2, 1);
    cut.pop_back();
    // The sizes are signed 16-bit values: 0xFE, 0xFF is -2. The last case claims 32767 by 32767
    // pixels with three bytes behind the header.
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"half a header", {3, 0, 2}, "truncated"},
        {"one pixel short", cut, "truncated"},
        {"zero width", Iab(0, 5, 1), "at least 1"},
        {"negative height", {4, 0, 0xFE, 0xFF}, "at least 1"},
        {"huge size in a small file", {0xFF, 0x7F, 0xFF, 0x7F, 1, 2, 3}, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image starts with known contents, so the comparison at the end shows that a refused
        // file changes nothing in it.
        IabImage image{1, 1, {7, 0}};
        std::string why;
        EXPECT_FALSE(assets::ReadIab(c.bytes.data(), c.bytes.size(), 0, &image, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(image, (IabImage{1, 1, {7, 0}}));
    }
}

TEST(IabWriterTest, WrittenImagesReadBack) {
    // Six pixels and the spare zero. The file holds 4 + 6 = 10 bytes, so the spare byte is not
    // written, and reading adds it again. For kind 14 the writer must take off the 10 that the
    // reader adds: pixel 4 is stored as 250.
    IabImage image{3, 2, {0, 4, 250, 9, 10, 255, 0}};
    for (int kind : {3, 14}) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(assets::WriteIab(image, kind, &bytes));
        EXPECT_EQ(bytes.size(), 10u);
        IabImage back;
        ASSERT_TRUE(assets::ReadIab(bytes.data(), bytes.size(), kind, &back));
        EXPECT_EQ(back, image);
    }
    std::vector<uint8_t> bytes;
    std::string why;
    // Refused are a width of 0, a width above 32767, and three pixels where 2 by 2 needs four. The
    // output stays empty each time.
    EXPECT_FALSE(assets::WriteIab({0, 1, {1}}, 0, &bytes, &why));
    EXPECT_FALSE(assets::WriteIab({40000, 1, {}}, 0, &bytes, &why));
    EXPECT_FALSE(assets::WriteIab({2, 2, {1, 2, 3}}, 0, &bytes, &why));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ImageTableTest, TheTableAsBuilt) {
    EXPECT_STREQ(ImageTable[0].fileName, "inst1.iab");
    EXPECT_STREQ(ImageTable[27].fileName, "buttonr.iab");
    EXPECT_STREQ(ImageTable[59].fileName, "WP.iab");
    EXPECT_STREQ(ImageTable[60].fileName, "expmis.iab");
    EXPECT_EQ(ImageTable[61].fileName[0], '\0');
    const std::pair<int, int> kinds[] = {{0, 4},  {15, 3}, {16, 1},  {21, 2},  {24, 5},
                                         {25, 7}, {26, 6}, {38, 11}, {45, 1},  {48, 12},
                                         {49, 7}, {50, 3}, {52, 13}, {57, 14}, {58, 14}};
    for (auto [row, kind] : kinds) EXPECT_EQ(ImageTable[row].imageKind, kind) << row;
}

TEST_F(ImageTableTest, LoadingTheTable) {
    AllFiles();
    Remove("c3.iab");
    Write("c4.iab", {5, 0});  // damaged
    Write("hud.iab", {1, 0, 1, 0, 250});
    // 61 rows less the missing one and the damaged one.
    EXPECT_EQ(assets::loadImageTable(), 59);
    EXPECT_TRUE(Mentions(Boxes("Error fatal"), "c3.iab"));
    EXPECT_TRUE(Mentions(Boxes("ERROR"), "c4.iab"));
    EXPECT_EQ(platform::headless::MessageBoxes().size(), 2u);
    EXPECT_TRUE(ImageTable[3].pixels.empty());
    EXPECT_TRUE(ImageTable[4].pixels.empty());
    // Row 57 is of kind 14, so the 250 written to hud.iab is read as 260 - 256 = 4.
    EXPECT_EQ(ImageTable[57].pixels[0], 4);
    EXPECT_EQ(ImageTable[40].index, 40);
    EXPECT_EQ(ImageTable[40].width, 2);
    // star.iab stands in two rows; each has its own copy.
    EXPECT_EQ(ImageTable[50].pixels, ImageTable[52].pixels);
    EXPECT_NE(ImageTable[50].pixels.data(), ImageTable[52].pixels.data());
    // Loaded rows are not read again; the two without pixels are.
    AllFiles(100);
    // The result counts the rows that have pixels, not those read by this call: only two are read
    // here. Row 40 keeps its 40 although its file now holds 140.
    EXPECT_EQ(assets::loadImageTable(), 61);
    EXPECT_EQ(ImageTable[40].pixels[0], 40);
    EXPECT_EQ(ImageTable[3].pixels[0], 103);
    EXPECT_EQ(ImageTable[4].pixels[0], 104);
    EXPECT_EQ(platform::headless::MessageBoxes().size(), 2u);
}

TEST_F(ImageTableTest, FindImageIgnoresCaseAndLoadsOnFirstUse) {
    AllFiles();
    assets::ImageEntry* e = assets::findImage("BUTTONR.IAB");
    ASSERT_EQ(e, &ImageTable[27]);
    ASSERT_FALSE(e->pixels.empty());
    EXPECT_EQ(e->pixels[0], 27);
    EXPECT_EQ(e->index, 27);
    EXPECT_STREQ(ImageTable[27].fileName, "BUTTONR.IAB");         // upper-cased in place
    EXPECT_EQ(assets::findImage("star.iab"), &ImageTable[50]);  // the first of two rows
    EXPECT_EQ(assets::findImage("wp.IAB"), &ImageTable[59]);
    EXPECT_EQ(assets::findImage("nothing.iab"), nullptr);
    // The entry after the last row has an empty name, so the search must not match it.
    EXPECT_EQ(assets::findImage(""), nullptr);
    // Only the rows found were loaded, and nothing was looked for that is not there.
    EXPECT_FALSE(ImageTable[50].pixels.empty());
    EXPECT_TRUE(ImageTable[52].pixels.empty());
    EXPECT_TRUE(ImageTable[0].pixels.empty());
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
}

TEST_F(ImageTableTest, ImageByRefAndTheAnimationCounter) {
    EXPECT_EQ(assets::imageByRef(54, 0), &ImageTable[54]);
    EXPECT_EQ(assets::animationCounter, 1);
    std::vector<int> rows;
    // The counter runs from 2 to 6 here, and 16 + counter mod 5 gives 18, 19, 20, 16, 17. Sorting
    // leaves only the claim that each frame comes up once.
    for (int i = 0; i < 5; ++i) rows.push_back(int(assets::imageByRef(255, 1) - ImageTable));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{16, 17, 18, 19, 20}));
    EXPECT_EQ(assets::animationCounter, 6);

    struct Case {
        int index, kind, counterBefore, row;  // row -1: none
    };
    // Index 255 or -1 asks for a row of the kind, chosen with the counter after its step: for kind
    // 3, 12 becomes 13 and gives 1 + 13 mod 14 = 14, then 14 gives row 1. Another index names the
    // row itself whatever the kind, as {0, 3} does, and one outside the table gives none. The
    // counter steps even then.
    const Case cases[] = {
        {-1, 1, 0, 17},  {255, 2, 0, 21}, {255, 3, 12, 14}, {255, 3, 13, 1}, {255, 4, 0, -1},
        {255, 5, 1, 24}, {255, 6, 0, 26}, {-1, 7, 0, 25},   {255, 9, 0, -1}, {61, 0, 0, -1},
        {254, 0, 0, -1}, {-5, 1, 0, -1},  {0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.kind);
        assets::animationCounter = c.counterBefore;
        assets::ImageEntry* e = assets::imageByRef(c.index, c.kind);
        EXPECT_EQ(assets::animationCounter, c.counterBefore + 1);
        EXPECT_EQ(e ? int(e - ImageTable) : -1, c.row);
    }
    // A counter that wraps still chooses a row of the kind.
    assets::animationCounter = INT32_MAX;
    // Past INT32_MAX the counter is negative, and so may be its remainder in C++; used as it is,
    // it would lead to a row before 16.
    assets::ImageEntry* e = assets::imageByRef(255, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->imageKind, 1);
}

TEST_F(ImageTableTest, ExplosionFrames) {
    struct Case {
        int remaining, base, duration, row;  // row -1: none
    };
    // The frame is the base plus the elapsed share of the steps in its series, rounded down. Rows
    // 16 to 20 have four steps: with 1 of 1000 left, 999 * 4 / 1000 is 3, which gives row 19. Row
    // 60 is a series of one, and 58 starts none. A duration of 0 or less gives the last frame,
    // with no division.
    const Case cases[] = {
        {1000, 16, 1000, 16},
        {0, 16, 1000, 20},
        {500, 16, 1000, 18},
        {1, 16, 1000, 19},
        {1000, 39, 1000, 39},
        {0, 39, 1000, 45},
        {500, 39, 1000, 42},
        {0, 60, 1000, 60},
        {777, 60, 5, 60},
        // Held at the ends rather than running off the series.
        {5000, 16, 1000, 16},
        {-300, 39, 1000, 45},
        {10, 16, 0, 20},
        {10, 39, -4, 45},
        {0, 58, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remaining << " " << c.base << " " << c.duration);
        assets::ImageEntry* e = assets::explosionFrame(c.remaining, c.base, c.duration);
        EXPECT_EQ(e ? int(e - ImageTable) : -1, c.row);
    }
}

TEST_F(ImageTableTest, FontIsLoadedWithoutAdjustment) {
    EXPECT_FALSE(assets::loadFont());
    EXPECT_TRUE(Mentions(Boxes("Error fatal"), "char.iab"));
    Write("char.iab", Iab(256, 64, 250));
    ASSERT_TRUE(assets::loadFont());
    EXPECT_EQ(assets::FontImage.width, 256);
    // Still 250, where kind 14 would have made it 4.
    EXPECT_EQ(assets::FontImage.pixels[0], 250);
    Write("char.iab", {1, 0});
    EXPECT_FALSE(assets::loadFont());
    EXPECT_TRUE(Mentions(Boxes("ERROR"), "char.iab"));
    EXPECT_EQ(assets::FontImage.width, 256);  // kept as it was
}

}  // namespace
