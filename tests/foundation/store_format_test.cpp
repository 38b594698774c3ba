// The store format without the file layer: the decoder on bytes in memory, the writer, and
// the damage the decoder must survive.
#include "foundation/store_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/store_writer.h"
#include "store_support.h"

namespace foundation {
namespace {

using Bytes = std::vector<uint8_t>;
using store_test::Assemble;

// Each round reads up to two hex digits after optional spaces, and the count from %n moves the
// pointer past them. Reading stops at the end of the text or at the first character that is no
// digit.
Bytes FromHex(const char* hex) {
    Bytes out;
    unsigned value;
    int used;
    while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
        out.push_back(static_cast<uint8_t>(value));
        hex += used;
    }
    return out;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Decoded {
    EntryReport report;
    Bytes bytes;
};

// Decodes every directory entry of a store held in memory.
std::vector<Decoded> DecodeAll(const Bytes& store, std::vector<StoreDirectoryEntry>* entries = nullptr) {
    std::vector<StoreDirectoryEntry> directory;
    std::string problem;
    // The result is left unchecked on purpose of reach: entries listed before any directory damage
    // are still decoded, and a store that does not open leaves the list empty.
    ReadStoreDirectory(MemoryStoreReader(store), &directory, &problem);
    // One decoder serves all entries in turn, so anything a damaged entry left behind in it would
    // show up in the next one.
    auto decoder = std::make_unique<StoreDecoder>();
    std::vector<Decoded> out;
    for (const auto& entry : directory) {
        Decoded d;
        // Blocks are appended as they arrive. Bytes handed over before damage was found stay in
        // the result, so they count only together with the status.
        d.report = DecodeStoreEntry(*decoder, MemoryStoreReader(store), entry.offset,
                                    [&](const uint8_t* data, int size) {
                                        d.bytes.insert(d.bytes.end(), data, data + size);
                                        return true;
                                    });
        out.push_back(std::move(d));
    }
    if (entries) *entries = directory;
    return out;
}


// Six header bytes hold the signature and the directory offset, 0x14 = 20. The entry at 6 has its
// own signature, the size 3, a flag 00 for no tree, a block word 0 for stored bytes, abc, and the
// end word FFFF. The directory record is a length byte, the name and the entry offset 6; a length
// of 0 ends the list.
const char* kStoreA = "63 72 14 00 00 00 23 37 03 00 00 00 00 00 00 61 62 63 FF FF 05 41 2E 54 58 54 06 00 00 00 00";
// The flag 01 announces a tree: the word 0x8000 is an inner node, followed by the leaves a and b.
// The block word 1 counts the packed bytes. The byte 03 is read from its lowest bit as 1, 1, 0,
// and a set bit takes the first child, giving a, a, b. The size of 3 is then reached and the other
// five bits go unused.
const char* kStoreB = "63 72 18 00 00 00 23 37 03 00 00 00 01 00 80 61 00 62 00 01 00 03 FF FF 05 42 2E 54 58 54 06 00 00 00 00";

TEST(StoreFormat, ReadsTheSmallestStores) {
    struct Case {
        const char* hex;
        const char* name;
        const char* content;
    };
    for (const Case& c : {Case{kStoreA, "A.TXT", "abc"}, Case{kStoreB, "B.TXT", "aab"}}) {
        std::vector<StoreDirectoryEntry> entries;
        auto decoded = DecodeAll(FromHex(c.hex), &entries);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.name);
        EXPECT_EQ(entries[0].offset, 6u);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].report.status, EntryStatus::Ok) << decoded[0].report.problem;
        EXPECT_EQ(decoded[0].bytes, FromText(c.content));
    }
}

TEST(StoreFormat, WriterProducesTheStoredForm) {
    Bytes store;
    std::string error;
    ASSERT_TRUE(BuildStore({{"A.TXT", FromText("abc")}}, &store, &error));
    EXPECT_EQ(store, FromHex(kStoreA));
    // Compression would not pay for three bytes, so the writer stores them too.
    ASSERT_TRUE(BuildStore({{"B.TXT", FromText("aab")}}, &store, &error));
    EXPECT_EQ(DecodeAll(store)[0].bytes, FromText("aab"));
}

TEST(StoreFormat, EmptyFileIsHeaderFlagAndEnd) {
    Bytes store;
    std::string error;
    ASSERT_TRUE(BuildStore({{"E", {}}}, &store, &error));
    // Nine bytes after the header: two of signature, four of size, the flag and the end word, with
    // no block between them.
    Bytes entry(store.begin() + 6, store.begin() + 6 + 9);
    EXPECT_EQ(entry, FromHex("23 37 00 00 00 00 00 FF FF"));
    auto decoded = DecodeAll(store);
    EXPECT_EQ(decoded[0].report.status, EntryStatus::Ok);
    EXPECT_TRUE(decoded[0].bytes.empty());
}

TEST(StoreFormat, ZeroRuns) {
    struct Case {
        const char* packed;
        const char* expanded;  // nullptr: refused
    };
    // Zero is the escape byte. A second zero after it stands for one literal zero; otherwise a
    // repeat count, a pattern length and the pattern follow, so 00 03 02 41 42 writes 41 42 three
    // times.
    const Case cases[] = {
        {"00 00", "00"},
        {"00 03 02 41 42", "41 42 41 42 41 42"},
        {"41 00 00 42", "41 00 42"},
        {"00", nullptr},               // breaks off after the escape
        {"00 03", nullptr},            // no length byte
        {"00 03 02 41", nullptr},      // fewer bytes than the length
        {"00 03 00", nullptr},         // a run of nothing
        {"00 FF FF", nullptr},
    };
    for (const Case& c : cases) {
        Bytes in = FromHex(c.packed);
        uint8_t out[kMaxExpandedBlock];
        int n = ExpandZeroRuns(in.data(), static_cast<int>(in.size()), out, kMaxExpandedBlock);
        if (!c.expanded) {
            EXPECT_EQ(n, -1) << c.packed;
        } else {
            ASSERT_GE(n, 0) << c.packed;
            EXPECT_EQ(Bytes(out, out + n), FromHex(c.expanded)) << c.packed;
        }
    }
    // 17 runs of 255 x 1 bytes pass 4100 on the last one.
    Bytes runs;
    for (int i = 0; i < 17; ++i) runs.insert(runs.end(), {0x00, 0xFF, 0x01, 0x55});
    uint8_t out[kMaxExpandedBlock];
    EXPECT_EQ(ExpandZeroRuns(runs.data(), 16 * 4, out, kMaxExpandedBlock), 16 * 255);
    // Sixteen runs make 4080 bytes and fit, while the seventeenth would make 4335. The whole block
    // is then refused with -1 and not cut at the limit.
    EXPECT_EQ(ExpandZeroRuns(runs.data(), 17 * 4, out, kMaxExpandedBlock), -1);

    EXPECT_EQ(EscapeZeroRuns(FromHex("41 42 41 42 41 42"), true), FromHex("00 03 02 41 42"));
    // Without runs the writer still doubles zero bytes, as the next line shows, because the
    // decoder would otherwise take them for the start of a run.
    EXPECT_EQ(EscapeZeroRuns(FromHex("41 42 41 42 41 42"), false), FromHex("41 42 41 42 41 42"));
    EXPECT_EQ(EscapeZeroRuns(FromHex("00 41 00"), false), FromHex("00 00 41 00 00"));
}

TEST(StoreFormat, RoundTrips) {
    std::mt19937 random(1234);
    auto randomBytes = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<uint8_t>(random());
        return b;
    };
    auto skewed = [&](size_t n) {  // few symbols, uneven: compresses, zero bytes included
        Bytes b(n);
        for (auto& x : b) {
            unsigned r = random() % 100;
            x = r < 50 ? 0 : r < 80 ? 'e' : r < 95 ? 't' : static_cast<uint8_t>(random());
        }
        return b;
    };
    auto repeating = [](size_t n, const std::string& pattern) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
        return b;
    };
    // Fibonacci counts make codes far longer than the decoder's 11-bit table.
    Bytes deep;
    uint64_t f1 = 1, f2 = 1;
    // Each count is the sum of the two before it, so joining the rarest symbols tends to add one
    // leaf at a time, and the code tree becomes almost a chain of 26 leaves.
    for (int s = 0; s < 26; ++s) {
        deep.insert(deep.end(), f1, static_cast<uint8_t>(s));
        uint64_t next = f1 + f2;
        f1 = f2;
        f2 = next;
    }
    // Left in order, the symbols would form long repeats that the run packing folds away, and the
    // uneven counts would be lost.
    std::shuffle(deep.begin(), deep.end(), random);

    std::vector<StoreFile> files = {
        {"EMPTY", {}},
        {"ONE", {0x00}},
        {"RANDOM.BIN", randomBytes(100000)},
        {"EDGE2047", randomBytes(2047)},
        {"EDGE2048", skewed(2048)},
        {"EDGE2049", skewed(2049)},
        {"SKEWED", skewed(70000)},
        {"ZEROS", Bytes(50000, 0)},
        {"ABC", repeating(30001, "abc")},
        {"TEXT", repeating(20000, "The quick brown fox jumps over the lazy dog. ")},
        {"DEEP", deep},
    };
    for (bool compress : {true, false}) {
        // Both options concern the writer only; the same decoder, told nothing about them, has to
        // read all four combinations.
        for (bool useRuns : {true, false}) {
            SCOPED_TRACE(std::string(compress ? "compressed" : "stored") + (useRuns ? " runs" : ""));
            Bytes store;
            std::string error;
            StoreWriteOptions options;
            options.compress = compress;
            options.useRuns = useRuns;
            ASSERT_TRUE(BuildStore(files, &store, &error, options)) << error;
            std::vector<StoreDirectoryEntry> entries;
            auto decoded = DecodeAll(store, &entries);
            ASSERT_EQ(decoded.size(), files.size());
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(entries[i].name, files[i].name);
                EXPECT_EQ(decoded[i].report.status, EntryStatus::Ok) << files[i].name << ": "
                                                                     << decoded[i].report.problem;
                EXPECT_TRUE(decoded[i].bytes == files[i].data) << files[i].name;
            }
        }
    }
    // The repetitive files shrink a great deal, random data hardly grows.
    auto packedSize = [](const Bytes& data) { return EncodeStoreEntry(data).size(); };
    EXPECT_LT(packedSize(Bytes(50000, 0)), 50000u / 50);
    EXPECT_LT(packedSize(repeating(30001, "abc")), 30001u / 20);
    EXPECT_LT(packedSize(skewed(70000)), 70000u * 2 / 3);
    Bytes noise = randomBytes(100000);
    // Data that does not compress costs a two-byte word for each block of 2048 bytes: 49 blocks
    // make 98 bytes here. The 16 covers the signature, size, flag and end word, which take 9.
    EXPECT_LE(packedSize(noise), noise.size() + 2 * (noise.size() / 2048 + 1) + 16);
}

TEST(StoreFormat, NamesAreChecked) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"A", true},          {std::string(127, 'x'), true}, {"", false},
        {std::string(128, 'x'), false}, {"dir\\A.TXT", false}, {"dir/A.TXT", false},
        {"C:A", false},       {"tab\tname", false},          {"n\xF3mina.txt", true},
        {"../../x", false},   {"..\\..\\x", false},          {"/abs/path", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ValidStoreName(c.name, &why), c.valid) << c.name;
        Bytes store;
        EXPECT_EQ(BuildStore({{c.name, {1, 2, 3}}}, &store, &why), c.valid) << c.name;
        // A crafted store holding the name: the reader applies the same rule.
        if (c.name.empty() || c.name.size() > size_t(kMaxStoreName)) continue;
        std::vector<StoreDirectoryEntry> entries;
        DecodeAll(Assemble({{c.name, FromHex("23 37 01 00 00 00 00 00 00 61 FF FF")}}), &entries);
        ASSERT_EQ(entries.size(), 1u) << c.name;
        // An entry with a refused name is still listed; the reason is kept beside it instead of
        // the record being dropped.
        EXPECT_EQ(entries[0].nameProblem.empty(), c.valid) << c.name;
    }
    Bytes store;
    std::string why;
    // Names that differ only in case count as the same name.
    EXPECT_FALSE(BuildStore({{"ship.spo", {1}}, {"SHIP.SPO", {2}}}, &store, &why));
    EXPECT_NE(why.find("repeats"), std::string::npos);
}

// Entry data by hand: signature, size, tree bytes (flag included), then raw block bytes.
Bytes Entry(int32_t size, const Bytes& tree, const Bytes& blocks) {
    Bytes out = {0x23, 0x37};
    // The size goes out lowest byte first. The unsigned cast turns -1 into four FF bytes, as the
    // negative size case needs.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i)));
    out.insert(out.end(), tree.begin(), tree.end());
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

TEST(StoreFormat, DamagedEntriesAreReportedAndOthersStayUsable) {
    const Bytes abTree = FromHex("01 00 80 61 00 62 00");  // first child a, second b
    // A chain of inner nodes too long for 2000 bytes: every first child is a leaf.
    Bytes chain = {0x01};
    // Each round adds an inner node and a leaf, four bytes, so the tree reaches 4003 bytes with
    // its flag and last leaf.
    for (int i = 0; i < 1000; ++i) chain.insert(chain.end(), {0x00, 0x80, 0x61, 0x00});
    chain.insert(chain.end(), {0x62, 0x00});
    Bytes longBlock = FromHex("01 10");  // L = 4097
    // All 4097 bytes and the end word are supplied, so the block does not fail for want of data.
    longBlock.insert(longBlock.end(), 4097, 0x55);
    longBlock.insert(longBlock.end(), {0xFF, 0xFF});
    Bytes overflow = FromHex("0C 00");  // 17 runs of 255 bytes: 4335 > 4100
    for (int i = 0; i < 17; ++i) overflow.insert(overflow.end(), {0x00, 0xFF, 0x01, 0x55});
    overflow.insert(overflow.end(), {0xFF, 0xFF});
    overflow[0] = 17 * 4;

    struct Case {
        const char* what;
        Bytes entry;
        EntryStatus status;
    };
    // A stored block has no length of its own; the entry's size says how many bytes belong to it.
    // A wrong size therefore moves the place where the next block word or the end word is looked
    // for.
    const Case cases[] = {
        {"wrong signature", FromHex("24 37 03 00 00 00 00 00 00 61 62 63 FF FF"), EntryStatus::BadSignature},
        {"tree past 2000 bytes", Entry(3, chain, FromHex("00 00 61 62 63 FF FF")), EntryStatus::Damaged},
        {"tree cut short", Entry(3, FromHex("01 00 80 61"), {}), EntryStatus::Damaged},
        {"compressed without tree", Entry(3, {0x00}, FromHex("01 00 03 FF FF")), EntryStatus::Damaged},
        {"bit stream too short", Entry(10, abTree, FromHex("01 00 03 FF FF")), EntryStatus::Damaged},
        {"run overflows 4100", Entry(2048, abTree, overflow), EntryStatus::Damaged},
        {"block above 4096", Entry(2048, abTree, longBlock), EntryStatus::Damaged},
        {"stored block cut short", Entry(3, {0x00}, FromHex("00 00 61")), EntryStatus::Damaged},
        {"no end word", Entry(3, {0x00}, FromHex("00 00 61 62 63")), EntryStatus::Damaged},
        {"more blocks than size", Entry(3, {0x00}, FromHex("00 00 61 62 63 00 00 61 FF FF")), EntryStatus::Damaged},
        {"fewer blocks than size", Entry(3000, {0x00}, FromHex("00 00 61 62 63 FF FF")), EntryStatus::Damaged},
        {"negative size", Entry(-1, {0x00}, FromHex("FF FF")), EntryStatus::Damaged},
        {"zero-length run", Entry(3, abTree, FromHex("03 00 00 02 00 FF FF")), EntryStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes good = EncodeStoreEntry(FromText("still here"));
        // The damaged entry sits between two intact ones, which shows that it neither stops the
        // walk through the directory nor disturbs the decoder for the entry after it.
        Bytes store = Assemble({{"GOOD1", good}, {"BAD", c.entry}, {"GOOD2", good}});
        auto decoded = DecodeAll(store);
        ASSERT_EQ(decoded.size(), 3u);
        EXPECT_EQ(decoded[1].report.status, c.status) << decoded[1].report.problem;
        // With a wrong signature no output may appear at all. Other damage can come to light after
        // some blocks were delivered, so the bytes are not checked there.
        if (c.status == EntryStatus::BadSignature) {
            EXPECT_TRUE(decoded[1].bytes.empty());
        }
        for (int i : {0, 2}) {
            EXPECT_EQ(decoded[i].report.status, EntryStatus::Ok);
            EXPECT_EQ(decoded[i].bytes, FromText("still here"));
        }
    }
}

TEST(StoreFormat, DirectoryDamage) {
    Bytes good = FromHex(kStoreA);
    struct Case {
        const char* what;
        Bytes store;
        bool opens;
        size_t entries;
    };
    Bytes pastEnd = good;
    // The directory offset becomes 0xFFFFFFF0, far beyond the 31 bytes of the store.
    pastEnd[2] = 0xF0, pastEnd[3] = 0xFF, pastEnd[4] = 0xFF, pastEnd[5] = 0xFF;
    Bytes entryPastEnd = good;
    // The entry offset in the record starts at 20 + 1 + 5 = 26, and the two changes make it
    // 0x7F0000F0.
    entryPastEnd[26] = 0xF0, entryPastEnd[29] = 0x7F;
    // Only a bad signature or an incomplete header keeps a store from opening. Directory damage
    // leaves the complete records read so far: dropping the last byte loses just the end mark,
    // while dropping three also cuts into the entry offset and loses the record.
    const Case cases[] = {
        {"intact", good, true, 1},
        {"wrong signature", FromHex("63 73 06 00 00 00 00"), false, 0},
        {"no header", FromHex("63 72 06"), false, 0},
        {"directory past the end", pastEnd, true, 0},
        {"directory without its end", Bytes(good.begin(), good.end() - 1), true, 1},
        {"record cut short", Bytes(good.begin(), good.end() - 3), true, 0},
        {"entry past the end", entryPastEnd, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StoreDirectoryEntry> entries;
        std::string problem;
        EXPECT_EQ(ReadStoreDirectory(MemoryStoreReader(c.store), &entries, &problem), c.opens);
        EXPECT_EQ(entries.size(), c.entries);
        for (const Decoded& d : DecodeAll(c.store)) {
            // The directory reader lists this record without complaint; the bad offset is reported
            // only when the entry is decoded.
            if (std::string(c.what) == "entry past the end") {
                EXPECT_EQ(d.report.status, EntryStatus::Damaged);
            }
        }
    }
}

// Every prefix of a store decodes without harm (the sanitizers watch the reads).
TEST(StoreFormat, EveryTruncationIsSurvived) {
    std::mt19937 random(99);
    Bytes text(5000);
    // Index 8 is the zero written in the literal, so about one byte in nine is zero and the
    // escaping is exercised as well.
    for (auto& b : text) b = static_cast<uint8_t>("abcdefgh\0"[random() % 9]);
    Bytes store;
    std::string error;
    ASSERT_TRUE(BuildStore({{"T1", text}, {"T2", Bytes(3000, 7)}, {"T3", FromText("abc")}}, &store, &error));
    for (size_t n = 0; n <= store.size(); ++n) {
        // The prefix is copied to a vector of its own, so the bytes past the cut do not lie behind
        // it waiting to be read.
        Bytes cut(store.begin(), store.begin() + n);
        auto decoded = DecodeAll(cut);
        // Only the complete store has a known result. For shorter prefixes it is enough that
        // decoding returns.
        if (n == store.size()) {
            ASSERT_EQ(decoded.size(), 3u);
            for (const auto& d : decoded) EXPECT_EQ(d.report.status, EntryStatus::Ok);
        }
        // Entry data lies before the directory: a cut file loses its directory first.
    }
    // Damage inside the data with the directory intact: cut an entry's bytes to zero.
    for (size_t at = 6; at < 200; ++at) {
        // Starts after the six header bytes, so the directory can still be found. The XOR flips
        // four bits of one byte, which always changes it, and each round begins again from the
        // intact store. The result is not checked, since a changed data byte may still decode to
        // something of the right length.
        Bytes broken = store;
        broken[at] ^= 0xA5;
        DecodeAll(broken);
    }
}

}  // namespace
}  // namespace foundation
