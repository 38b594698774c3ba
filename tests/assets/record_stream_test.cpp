/*
 * Drives a RecordStream through its memory and file modes and checks position, size, capacity and
 * markOffset after the calls that move them. Data is written to a growing buffer, closed with an
 * end tag, and read back from bytes, from a file or from a file loaded into memory. The last tests
 * cover failure: a missing file and a mode the stream does not know.
 */
#include "platform/headless.h"
#include "assets/record_stream.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/assets/assets_support.h"

namespace assets {
namespace {

using missions_test::MissionsTest;

// The buffer grows by 150000 once position plus count reaches capacity less 100.
TEST_F(MissionsTest, MemoryBufferGrowsInWholeStepsBeforeTheMarginIsReached) {
    RecordStream s;
    createMemory(s);
    EXPECT_EQ(s.capacity, 150000);
    std::vector<uint8_t> block(149899, 7);
    writeBytes(s, block.data(), static_cast<int32_t>(block.size()));  // 149899 < 149900: fits
    EXPECT_EQ(s.capacity, 150000);
    write16(s, 0x1234);  // 149899 + 2 >= 149900: grows
    EXPECT_EQ(s.capacity, 300000);
    EXPECT_EQ(s.size, 149901);
    std::vector<uint8_t> big(400000, 1);
    // The write ends at 149901 + 400000 = 549901. A capacity of 450000 is still too small, so two
    // steps are needed, to 600000.
    writeBytes(s, big.data(), static_cast<int32_t>(big.size()));  // repeats until it fits
    EXPECT_EQ(s.capacity, 600000);
    EXPECT_EQ(s.position, 549901);
    close(s);
    EXPECT_FALSE(isOpen(s));
}

TEST_F(MissionsTest, SizeIsTheHighWaterMarkAfterRewinding) {
    RecordStream s;
    createMemory(s);
    write32(s, 1);
    write32(s, 2);
    rewind(s);
    // Overwriting the first two of eight bytes moves position back to 2 but must not shorten the
    // data.
    write16(s, 9);
    EXPECT_EQ(s.position, 2);
    EXPECT_EQ(s.size, 8);
}

TEST_F(MissionsTest, ReadsNeverPassTheEndAndLeaveZeros) {
    const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0xFF, 0x01};
    RecordStream s;
    openReadFromBytes(s, bytes, sizeof bytes);
    EXPECT_EQ(read16(s), -32768);  // 0x8000 widens with its sign
    EXPECT_EQ(read16(s), -1);
    // Four of the five bytes are read, so one is left and the end is not reached yet.
    EXPECT_FALSE(atEndOfData(s));
    EXPECT_EQ(read32(s), 1);  // one byte there, three zeros
    EXPECT_TRUE(s.atEnd);
    EXPECT_TRUE(atEndOfData(s));
    EXPECT_EQ(s.position, 5);
}

TEST_F(MissionsTest, RecordsCarryTheOffsetOfTheirOwnTag) {
    RecordStream s;
    createMemory(s);
    for (int tag : {3, 4}) {
        markRecordStart(s);
        write16(s, tag);
        write32(s, tag * 100);
        endRecord(s);
    }
    std::vector<uint8_t> bytes = memoryWithEndTag(s);
    // A record takes 10 bytes: a 2-byte tag, a 4-byte value and a 4-byte trailer. The end tag adds
    // the last 2.
    ASSERT_EQ(bytes.size(), 2u * 10 + 2);
    RecordStream r;
    openReadFromBytes(r, bytes.data(), bytes.size());
    EXPECT_EQ(read16(r), 3);
    EXPECT_EQ(read32(r), 300);
    // Reading the trailer sets markOffset to where that record's tag began: 0 for the first, 10
    // for the second.
    skipTrailer(r);
    EXPECT_EQ(r.markOffset, 0);
    EXPECT_EQ(read16(r), 4);
    read32(r);
    skipTrailer(r);
    EXPECT_EQ(r.markOffset, 10);
    EXPECT_EQ(read16(r), kTagEnd);
    EXPECT_TRUE(atEndOfData(r));
}

TEST_F(MissionsTest, SavedMemoryEndsWithTheEndTagAndReadsBackInBothModes) {
    std::string path = temp / "film.fli";
    RecordStream s;
    createMemory(s);
    write32(s, 0x01020304);
    ASSERT_TRUE(saveMemoryTo(s, path));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
    // The value is stored low byte first, and the end tag follows as 5, 0.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1, 5, 0}));

    RecordStream file;
    ASSERT_TRUE(openRead(file, path));
    EXPECT_EQ(read32(file), 0x01020304);
    EXPECT_EQ(read16(file), kTagEnd);
    // All six bytes have been read, yet a file stream does not know it is at the end until a read
    // comes short.
    EXPECT_FALSE(atEndOfData(file));
    read16(file);  // a file read that comes short sets atEnd
    EXPECT_TRUE(atEndOfData(file));
    close(file);

    RecordStream memory;
    ASSERT_TRUE(openReadToMemory(memory, path));
    EXPECT_EQ(memory.size, 6);
    EXPECT_EQ(read32(memory), 0x01020304);
    close(memory);
}

TEST_F(MissionsTest, OpeningAMissingFileFailsAndWarns) {
    // Drops boxes recorded earlier, so the two counted below come from the two failed opens.
    platform::headless::Reset();
    RecordStream s;
    EXPECT_FALSE(openRead(s, temp / "missing.scn"));
    EXPECT_FALSE(openReadToMemory(s, temp / "missing.scn"));
    EXPECT_TRUE(atEndOfData(s));
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 2u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].caption, "Error fatal");
}

TEST_F(MissionsTest, AStreamOfUnknownModeDoesNothingAndReportsIt) {
    RecordStream s;
    createMemory(s);
    s.mode = 7;
    write32(s, 5);
    EXPECT_EQ(s.size, 0);
    // The buffer starts as ones to show that a refused read clears it.
    uint8_t b[2] = {1, 1};
    EXPECT_FALSE(readBytes(s, b, 2));
    EXPECT_EQ(b[0], 0);
    // Two fatal errors of the record stream, without a box.
    EXPECT_EQ(endings(), 2);
    ASSERT_EQ(warnings().size(), 2u);
    for (const std::string& line : warnings()) EXPECT_NE(line.find("(States, line"), std::string::npos) << line;
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
}

}  // namespace
}  // namespace assets
