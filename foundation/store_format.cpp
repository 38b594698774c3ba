/*
 * Reads a store: a header leads to a directory of names and offsets, and each offset to an entry
 * that is unpacked block by block. Both the directory and the entries are read through a
 * StoreReadFn, which may sit on a file or on memory. For a compressed entry the code tree is
 * parsed once and turned into a lookup table; each packed block then has its repeated sequences
 * expanded and the resulting bit stream decoded through that table. Tree, table and block buffers
 * live in the caller's StoreDecoder, so one decoder serves one decode at a time.
 */
#include "foundation/store_format.h"

#include "foundation/store_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace foundation {
namespace {

static_assert(StoreDecoder::kTableBits <= 16, "slots hold node numbers and lengths in 16 and 8 bits");

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes or reports false.
bool ReadExact(const StoreReadFn& read, uint64_t offset, void* buffer, int64_t size) {
    return size == 0 || read(offset, buffer, size) == size;
}

// Little-endian 64-bit load of the bit stream at byte `index` (padding makes 8 bytes valid).
uint64_t Peek64(const uint8_t* bytes, uint64_t index) {
    uint64_t word;
    std::memcpy(&word, bytes + index, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Parses the pre-order tree after the flag byte; false when the bytes run out or the tree
// has more nodes than fit.
bool ParseTree(StoreDecoder& d, const uint8_t* bytes, int available, int* used) {
    // Each node is one 16-bit word: the top bit marks an inner node, otherwise the low byte is the
    // symbol. The words 0x8000, 0x0041, 0x0042 make a root with the leaves 0x41 as child 0 and
    // 0x42 as child 1, and *used becomes 6.
    int index = 0;
    d.nodeCount = 0;
    auto take = [&](int* node) {
        if (index + 2 > available || d.nodeCount >= kMaxTreeNodes) return false;
        uint16_t word = U16(bytes + index);
        index += 2;
        StoreDecoder::Node& n = d.nodes[d.nodeCount];
        n = {};
        n.leaf = (word & 0x8000) == 0;
        n.symbol = static_cast<uint8_t>(word & 0xFF);
        *node = d.nodeCount++;
        return true;
    };
    int root;
    if (!take(&root)) return false;
    // Inner nodes whose children are still to come, and how many each has so far.
    uint16_t stackNode[kMaxTreeNodes];
    uint8_t stackFilled[kMaxTreeNodes];
    int depth = 0;
    if (!d.nodes[root].leaf) {
        stackNode[depth] = static_cast<uint16_t>(root);
        stackFilled[depth++] = 0;
    }
    while (depth > 0) {
        int top = depth - 1;
        // Both children are complete, so the parent below is next. The loop ends only when every
        // inner node has two children, which is why FillTable and DecodeBits can follow child
        // links without checking them.
        if (stackFilled[top] == 2) {
            --depth;
            continue;
        }
        int child;
        if (!take(&child)) return false;
        d.nodes[stackNode[top]].child[stackFilled[top]++] = static_cast<uint16_t>(child);
        if (!d.nodes[child].leaf) {
            stackNode[depth] = static_cast<uint16_t>(child);
            stackFilled[depth++] = 0;
        }
    }
    *used = index;
    return true;
}

// Fills the lookup table below `node`, reached by `code` of `length` bits (first bit lowest),
// with one code per slot.
void FillTable(StoreDecoder& d, int node, uint32_t code, int length) {
    constexpr int K = StoreDecoder::kTableBits;
    const StoreDecoder::Node& n = d.nodes[node];
    if (n.leaf) {
        // The bits above the code belong to whatever follows it, so each combination of them gets
        // the same symbol: a 1-bit code fills half of the table. A root that is itself a leaf has
        // length 0, fills the whole table and uses up no bits.
        for (uint32_t high = 0; high < (1u << (K - length)); ++high) {
            StoreDecoder::Slot& slot = d.table[code | (high << length)];
            slot = {};
            slot.symbols[0] = n.symbol;
            slot.firstBits = static_cast<uint8_t>(length);
            slot.bits = slot.firstBits;
            slot.count = 1;
        }
        return;
    }
    // The code is longer than the table index; the slot keeps the node reached, with count 0, and
    // DecodeBits walks on from there.
    if (length == K) {
        d.table[code] = {};
        d.table[code].node = static_cast<uint16_t>(node);
        return;
    }
    FillTable(d, n.child[0], code | (1u << length), length + 1);  // bit 1: first child
    FillTable(d, n.child[1], code, length + 1);
}

// Adds a second code to every slot whose remaining bits hold one whole.
void PairTable(StoreDecoder& d) {
    constexpr int K = StoreDecoder::kTableBits;
    for (uint32_t index = 0; index < (1u << K); ++index) {
        StoreDecoder::Slot& slot = d.table[index];
        if (slot.count != 1 || slot.firstBits == 0 || slot.firstBits >= K) continue;
        // The shifted index is never above index, so this slot may already hold a pair; only its
        // first code is used, and pairing leaves that unchanged. The shift brings in zeros at the
        // top, so the second code counts only if it fits in the K - firstBits real bits: after a
        // 3-bit code, a 4-bit one needs K to be at least 7.
        const StoreDecoder::Slot& rest = d.table[index >> slot.firstBits];
        if (rest.count >= 1 && rest.firstBits <= K - slot.firstBits) {
            slot.symbols[1] = rest.symbols[0];
            slot.bits = static_cast<uint8_t>(slot.firstBits + rest.firstBits);
            slot.count = 2;
        }
    }
}

// Stage 2: `count` bytes from the expanded bit stream of `bytes` bytes; false when the
// stream ends first. The bits are kept in a 64-bit register refilled eight bytes at a time
// (the buffer's zero padding covers the look-ahead); one table lookup decodes one or two
// codes of up to kTableBits bits together, and longer codes continue bit by bit from the node
// the table gives.
bool DecodeBits(StoreDecoder& d, int bytes, int count) {
    constexpr int K = StoreDecoder::kTableBits;
    constexpr uint64_t kMask = (1u << K) - 1;
    constexpr int kPerRefill = 56 / K;  // lookups that always fit after one refill
    const uint8_t* stream = d.expanded;
    uint8_t* out = d.output;
    const int64_t limit = static_cast<int64_t>(bytes) * 8;
    uint64_t buffer = 0;
    int held = 0;      // valid bits in buffer
    int64_t next = 0;  // next byte to load
    auto refill = [&] {
        // Bits above held may already be in the register from the previous load; they are the same
        // stream bits, so OR-ing them in again changes nothing. With held at 13, six bytes are
        // counted in and held becomes 61.
        buffer |= Peek64(stream, static_cast<uint64_t>(next)) << held;
        next += (63 - held) >> 3;
        held |= 56;
    };
    // Bits consumed so far; every load stays within the padding while this is <= limit.
    auto consumed = [&] { return next * 8 - held; };
    // The rest of a code longer than the table, from the node the table reached.
    auto walk = [&](int node) {
        buffer >>= K;
        held -= K;
        while (!d.nodes[node].leaf) {
            if (held == 0) {
                if (consumed() >= limit) return -1;
                refill();
            }
            node = d.nodes[node].child[(buffer & 1) ? 0 : 1];
            buffer >>= 1;
            --held;
        }
        return static_cast<int>(d.nodes[node].symbol);
    };
    int i = 0;
    // Two output places must be free, as each table hit writes both; a single remaining byte is
    // left to the code below the loop.
    while (i + 1 < count) {
        refill();
        for (int j = 0; j < kPerRefill && i + 1 < count; ++j) {
            const StoreDecoder::Slot slot = d.table[buffer & kMask];
            if (slot.count == 0) {
                int symbol = walk(slot.node);
                if (symbol < 0) return false;
                out[i++] = static_cast<uint8_t>(symbol);
                break;  // fewer than K bits may be left: refill first
            }
            // Both bytes are written; the second counts only when the slot holds two codes.
            out[i] = slot.symbols[0];
            out[i + 1] = slot.symbols[1];
            i += slot.count;
            buffer >>= slot.bits;
            held -= slot.bits;
        }
        // Running past the end is noticed only here, after padding may have been decoded as codes.
        // The test also bounds the next refill: with at most 63 bits held, next is at most bytes +
        // 7, so its 8-byte load stays within the 16 zeros DecodeStoreEntry puts after the stream.
        if (consumed() > limit) return false;
    }
    if (i < count) {
        refill();
        const StoreDecoder::Slot slot = d.table[buffer & kMask];
        if (slot.count == 0) {
            int symbol = walk(slot.node);
            if (symbol < 0) return false;
            out[i] = static_cast<uint8_t>(symbol);
        } else {
            // A second code in the slot is ignored and its bits are not counted, otherwise the
            // test below could reject a stream that ends exactly here.
            out[i] = slot.symbols[0];
            buffer >>= slot.firstBits;
            held -= slot.firstBits;
        }
        if (consumed() > limit) return false;
    }
    return true;
}

// Size and written stay as they were, so the caller can see how far decoding came.
EntryReport Damaged(EntryReport report, const char* problem) {
    report.status = EntryStatus::Damaged;
    report.problem = problem;
    return report;
}

// Sequential reads over a source, in chunks, for the directory.
class Cursor {
public:
    Cursor(const StoreReadFn& read, uint64_t position) : read_(read), position_(position) {}
    bool Take(void* out, int size) {
        auto* bytes = static_cast<uint8_t*>(out);
        while (size > 0) {
            if (next_ == filled_) {
                int64_t got = read_(position_, chunk_, sizeof chunk_);
                if (got <= 0) return false;
                position_ += static_cast<uint64_t>(got);
                filled_ = static_cast<int>(got);
                next_ = 0;
            }
            int n = std::min(size, filled_ - next_);
            std::memcpy(bytes, chunk_ + next_, static_cast<size_t>(n));
            bytes += n;
            next_ += n;
            size -= n;
        }
        return true;
    }

private:
    const StoreReadFn& read_;
    uint64_t position_;
    uint8_t chunk_[4096];
    int filled_ = 0;
    int next_ = 0;
};

}  // namespace

StoreReadFn FileStoreReader(platform::FileHandle file) {
    // The handle is copied and not closed here, so the file must stay open while the reader is in
    // use. Each call seeks first, so reads may come in any order, but they move the file's
    // position.
    return [file](uint64_t offset, void* buffer, int64_t size) -> int64_t {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return 0;
        if (platform::SeekFile(file, static_cast<int64_t>(offset), platform::SeekFrom::Start) < 0) {
            return -1;
        }
        return platform::ReadFile(file, buffer, size);
    };
}

StoreReadFn MemoryStoreReader(std::span<const uint8_t> bytes) {
    // Only the span is captured; the bytes must outlive the reader.
    return [bytes](uint64_t offset, void* buffer, int64_t size) -> int64_t {
        if (size < 0) return -1;
        if (offset >= bytes.size()) return 0;
        uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    };
}

// False means there is no usable header. A damaged directory still returns true, with the entries
// read up to that point, so the caller has to look at problem, which is not cleared here, to tell
// it from a complete one.
bool ReadStoreDirectory(const StoreReadFn& read, std::vector<StoreDirectoryEntry>* entries,
                        std::string* problem) {
    entries->clear();
    uint8_t header[kStoreHeaderSize];
    if (!ReadExact(read, 0, header, sizeof header)) {
        if (problem) *problem = "too short for a store header";
        return false;
    }
    if (U16(header) != kStoreSignature) {
        if (problem) *problem = "not a store (wrong signature)";
        return false;
    }
    Cursor cursor(read, U32(header + 2));
    while (true) {
        uint8_t length;
        char name[kMaxStoreName + 1];
        uint8_t offset[4];
        if (!cursor.Take(&length, 1)) {
            if (problem) *problem = "the directory is cut short";
            return true;
        }
        if (length == 0) return true;
        if (length > kMaxStoreName) {
            if (problem) *problem = "a directory name is longer than 127 bytes";
            return true;
        }
        if (!cursor.Take(name, length) || !cursor.Take(offset, 4)) {
            if (problem) *problem = "the directory is cut short";
            return true;
        }
        StoreDirectoryEntry entry{std::string(name, length), U32(offset), {}};
        if (!ValidStoreName(entry.name, &entry.nameProblem) && entry.nameProblem.empty())
            entry.nameProblem = "not a valid entry name";
        entries->push_back(std::move(entry));
    }
}

// A non-zero byte stands for itself, 0 0 for one zero, and 0 n s for the next s bytes repeated n
// times: 5 0 0 0 3 2 7 8 becomes 5 0 7 8 7 8 7 8. Returns the expanded length, or -1 when the
// input breaks off, a sequence has size 0 or the output would exceed capacity.
int ExpandZeroRuns(const uint8_t* in, int length, uint8_t* out, int capacity) {
    int o = 0;
    int i = 0;
    while (i < length) {
        uint8_t byte = in[i++];
        if (byte != 0) {
            if (o >= capacity) return -1;
            out[o++] = byte;
            continue;
        }
        if (i >= length) return -1;
        int repeat = in[i++];
        if (repeat == 0) {
            if (o >= capacity) return -1;
            out[o++] = 0;
            continue;
        }
        if (i >= length) return -1;
        int size = in[i++];
        if (size == 0 || size > length - i) return -1;
        if (static_cast<int64_t>(repeat) * size > capacity - o) return -1;
        for (int r = 0; r < repeat; ++r) {
            std::memcpy(out + o, in + i, static_cast<size_t>(size));
            o += size;
        }
        i += size;
    }
    return o;
}

EntryReport DecodeStoreEntry(StoreDecoder& d, const StoreReadFn& read, uint64_t offset,
                             const StoreSinkFn& sink) {
    EntryReport report;
    uint8_t head[6];
    int64_t got = read(offset, head, sizeof head);
    if (got < 2) return Damaged(report, "the entry lies past the end of the store");
    if (U16(head) != kEntrySignature) {
        report.status = EntryStatus::BadSignature;
        report.problem = "wrong entry signature";
        return report;
    }
    if (got < 6) return Damaged(report, "the entry header is cut short");
    report.size = static_cast<int32_t>(U32(head + 2));
    if (report.size < 0) return Damaged(report, "negative size");
    uint64_t position = offset + 6;

    // The tree's length is not known yet, so up to kMaxTreeBytes are read; fewer are fine near the
    // end of the store. Only the bytes actually used move position: three nodes take 6 bytes plus
    // the flag, so the blocks start 7 bytes further on.
    int available = static_cast<int>(std::max<int64_t>(0, read(position, d.treeBytes, kMaxTreeBytes)));
    if (available < 1) return Damaged(report, "the code tree is missing");
    bool hasTree = d.treeBytes[0] != 0;
    int used = 1;
    if (hasTree) {
        int treeBytes = 0;
        if (!ParseTree(d, d.treeBytes + 1, available - 1, &treeBytes)) {
            return Damaged(report, "the code tree does not fit in 2000 bytes or is cut short");
        }
        used += treeBytes;
        FillTable(d, 0, 0, 0);
        PairTable(d);
    }
    position += static_cast<uint64_t>(used);

    int64_t remaining = report.size;
    while (true) {
        uint8_t word[2];
        if (!ReadExact(read, position, word, 2)) return Damaged(report, "the blocks are cut short");
        position += 2;
        uint16_t length = U16(word);
        if (length == kEndOfEntry) break;
        if (remaining <= 0) return Damaged(report, "more blocks than the size holds");
        int count = static_cast<int>(std::min<int64_t>(remaining, kStoreBlockSize));
        if (length == 0) {
            if (!ReadExact(read, position, d.output, count)) {
                return Damaged(report, "a stored block is cut short");
            }
            position += static_cast<uint64_t>(count);
        } else {
            if (length > kMaxPackedBlock) return Damaged(report, "a block is longer than 4096 bytes");
            // Without a tree the table still holds whatever an earlier entry left there.
            if (!hasTree) return Damaged(report, "a compressed block without a code tree");
            if (!ReadExact(read, position, d.packed, length)) {
                return Damaged(report, "a compressed block is cut short");
            }
            position += length;
            int expanded = ExpandZeroRuns(d.packed, length, d.expanded, kMaxExpandedBlock);
            if (expanded < 0) {
                return Damaged(report, "a block's zero runs break off or exceed 4100 bytes");
            }
            std::memset(d.expanded + expanded, 0, 16);
            if (!DecodeBits(d, expanded, count)) {
                return Damaged(report, "a block's bit stream ends before the block");
            }
        }
        // An empty sink is allowed: the entry is then decoded only to check it. Blocks already
        // handed over are not taken back when a later one is damaged.
        if (sink && !sink(d.output, count)) {
            report.status = EntryStatus::WriteFailed;
            report.problem = "the output could not be written";
            return report;
        }
        report.written += count;
        // Drops to zero or below after the last block, even a short one, so any further block is
        // refused above.
        remaining -= kStoreBlockSize;
    }
    if (remaining > 0) return Damaged(report, "the blocks end before the size is reached");
    report.status = EntryStatus::Ok;
    // Set only on success: the offset of the first byte after the end marker.
    report.end = position;
    return report;
}

}  // namespace foundation
