// The packed store's file format and its decoder, free of any global state: the store
// directory, and the entries with their prefix-code tree and blocks (2048 bytes each, stored
// or compressed with a zero-run stage and a prefix-code stage). The decoder reads through a
// source (a file or bytes in memory) and survives any input: damage is reported, never
// followed outside its fixed buffers.
//
// Layout (little-endian): "cr" (0x7263), u32 directory offset, entry data..., directory of
// (u8 name length 1..127, name bytes, u32 entry offset) records ended by a 0 byte.
// Entry: "#7" (0x3723), s32 size, tree flag byte (+ pre-order tree of u16 nodes: bit 15 set
// for an inner node, else a leaf whose symbol is the low byte), then blocks of u16 length L
// (0 stored, 1..4096 compressed, 0xFFFF end).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace foundation {

constexpr uint16_t kStoreSignature = 0x7263;   // "cr"
constexpr uint16_t kEntrySignature = 0x3723;   // "#7"
constexpr uint16_t kEndOfEntry = 0xFFFF;
constexpr int kStoreHeaderSize = 6;
constexpr int kStoreBlockSize = 2048;          // uncompressed bytes per block
constexpr int kMaxPackedBlock = 4096;          // largest compressed block length L
constexpr int kMaxExpandedBlock = 4100;        // largest bit stream after zero-run expansion
constexpr int kMaxTreeBytes = 2000;            // flag byte and tree together
constexpr int kMaxTreeNodes = (kMaxTreeBytes - 1) / 2;
constexpr int kMaxStoreName = 127;             // bytes of an entry name

struct StoreDirectoryEntry {
    std::string name;     // Windows-1252, 1 ... 127 bytes
    uint32_t offset = 0;  // absolute position of the entry's data
    std::string nameProblem;  // why the name is not one the writer accepts; empty when sound
};

// Random-access reads: bytes read into `buffer` (fewer at the end of the data, -1 on error).
using StoreReadFn = std::function<int64_t(uint64_t offset, void* buffer, int64_t size)>;

// Where decoded bytes go, one block at a time; false stops the decoding (write failure).
using StoreSinkFn = std::function<bool(const uint8_t* data, int size)>;

// Reads through an open file handle (moves its position).
StoreReadFn FileStoreReader(platform::FileHandle file);

// Reads from bytes in memory; they must outlive the reader.
StoreReadFn MemoryStoreReader(std::span<const uint8_t> bytes);

enum class EntryStatus {
    Ok,            // decoded whole
    BadSignature,  // not an entry: nothing was written
    Damaged,       // the data breaks the format; what was written so far is incomplete
    WriteFailed,   // the sink refused a block
};

struct EntryReport {
    EntryStatus status = EntryStatus::Damaged;
    int32_t size = 0;        // the size the entry declares
    int64_t written = 0;     // bytes handed to the sink
    uint64_t end = 0;        // position after the end word (Ok only)
    std::string problem;     // what is wrong, for Damaged
};

// The working memory of one decoding: fixed buffers for a block, the tree and its lookup
// table. Nothing is allocated per block; keep one and reuse it (about 40 KB).
struct StoreDecoder {
    static constexpr int kTableBits = 11;
    struct Node {
        uint16_t child[2] = {0, 0};  // [0] read on bit 1 (first child), [1] on bit 0
        uint8_t symbol = 0;
        bool leaf = false;
    };
    // One lookup of kTableBits bits: one or two whole codes, or the start of a longer one.
    struct Slot {
        uint8_t symbols[2] = {0, 0};
        uint8_t bits = 0;       // length of the `count` codes together
        uint8_t firstBits = 0;  // length of the first code alone
        uint8_t count = 0;      // codes decoded; 0: walk on from `node`
        uint16_t node = 0;      // the node reached after kTableBits bits
    };
    Node nodes[kMaxTreeNodes];
    int nodeCount = 0;
    Slot table[1 << kTableBits];
    uint8_t treeBytes[kMaxTreeBytes];
    uint8_t packed[kMaxPackedBlock];
    uint8_t expanded[kMaxExpandedBlock + 16];  // zero padding for 64-bit look-ahead
    uint8_t output[kStoreBlockSize];
};

// Reads the header and the directory. False when the header cannot be read or the signature
// is wrong (entries left empty). A directory that is cut short or runs past the end keeps
// the records read before the damage and sets `problem`. Each name is checked by the writer's
// rule (ValidStoreName); a name that breaks it keeps its record with `nameProblem` set.
bool ReadStoreDirectory(const StoreReadFn& read, std::vector<StoreDirectoryEntry>* entries,
                        std::string* problem);

// Decodes the entry whose data starts at `offset`, handing each block's bytes to `sink`
// (which may be empty to only check the entry).
EntryReport DecodeStoreEntry(StoreDecoder& decoder, const StoreReadFn& read, uint64_t offset,
                             const StoreSinkFn& sink);

// Expands the zero-run stage of one compressed block: "00 00" is one zero byte, "00 k m
// <m bytes>" is those bytes k times, other bytes stand for themselves. The bytes expanded, or
// -1 when the input breaks off inside an escape or the output would exceed `capacity`.
int ExpandZeroRuns(const uint8_t* in, int length, uint8_t* out, int capacity);

}  // namespace foundation
