/*
 * Turns a list of files into one packed store in memory. BuildStore checks names and sizes before
 * it writes anything, then appends one encoded entry after another, notes where each began, and
 * closes with a directory whose position is patched into the header. EncodeStoreEntry first
 * prepares a plain stored form and returns the compressed one only when that is smaller. One
 * prefix tree serves a whole entry, while each block goes through EncodeBits and then
 * EscapeZeroRuns on its own, and is stored raw if that gains nothing.
 */
#include "foundation/store_writer.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "foundation/store_format.h"
#include "platform/text.h"

namespace foundation {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A Huffman tree over the byte values present; children[0] is the first child (bit 1).
struct Tree {
    struct Node {
        // Indices into `nodes`, not pointers, because the vector may move its elements as it
        // grows.
        int children[2] = {-1, -1};
        int symbol = -1;  // leaves only
    };
    std::vector<Node> nodes;
    int root = -1;
    uint32_t code[256] = {};   // first bit in the lowest position
    int length[256] = {};      // 0: the symbol has no code
    std::vector<uint8_t> code64[256];  // codes longer than 32 bits, bit by bit
};

// Needs at least one byte, since an empty queue has no top to become the root. For "aaabc" the
// counts are 3, 1 and 1: b and c merge first into a node of weight 2, which then merges with a.
// The heavier node takes bit 1, which gives a = 1, c = 01, b = 00.
Tree BuildTree(std::span<const uint8_t> data) {
    uint64_t count[256] = {};
    for (uint8_t b : data) ++count[b];
    Tree tree;
    using Item = std::pair<uint64_t, int>;  // weight, node (ties by creation order)
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int s = 0; s < 256; ++s) {
        if (count[s] == 0) continue;
        Tree::Node leaf;
        leaf.symbol = s;
        tree.nodes.push_back(leaf);
        queue.push({count[s], static_cast<int>(tree.nodes.size()) - 1});
    }
    if (queue.size() == 1) {
        // One symbol alone still needs a one-bit code: pair it with an unused neighbour.
        Tree::Node leaf;
        // The mask wraps symbol 255 to 0. With weight 0 the neighbour leaves the queue first, so
        // the real symbol becomes children[0] and its code is the single bit 1.
        leaf.symbol = (tree.nodes[0].symbol + 1) & 0xFF;
        tree.nodes.push_back(leaf);
        queue.push({0, 1});
    }
    while (queue.size() > 1) {
        Item a = queue.top();
        queue.pop();
        Item b = queue.top();
        queue.pop();
        Tree::Node inner;
        inner.children[0] = b.second;  // the heavier node first (bit 1)
        inner.children[1] = a.second;
        tree.nodes.push_back(inner);
        queue.push({a.first + b.first, static_cast<int>(tree.nodes.size()) - 1});
    }
    tree.root = queue.top().second;

    // Codes by walking the tree (explicit stack: degenerate trees can be deep).
    struct Step {
        int node;
        std::vector<uint8_t> bits;
    };
    std::vector<Step> stack{{tree.root, {}}};
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        const Tree::Node& n = tree.nodes[step.node];
        if (n.symbol >= 0) {
            int s = n.symbol;
            tree.length[s] = static_cast<int>(step.bits.size());
            tree.code64[s] = step.bits;
            uint32_t c = 0;
            // The bit nearest the root goes lowest, the order in which EncodeBits appends: the
            // code 01 is kept as the number 2. Past 32 bits only `code64` holds the whole code.
            for (size_t i = 0; i < step.bits.size() && i < 32; ++i) c |= uint32_t{step.bits[i]} << i;
            tree.code[s] = c;
            continue;
        }
        for (int child = 0; child < 2; ++child) {
            Step next{n.children[child], step.bits};
            next.bits.push_back(child == 0 ? 1 : 0);
            stack.push_back(std::move(next));
        }
    }
    return tree;
}

// The tree in pre-order, one 16-bit word per node.
void WriteTree(const Tree& tree, std::vector<uint8_t>& out) {
    std::vector<int> stack{tree.root};
    while (!stack.empty()) {
        int node = stack.back();
        stack.pop_back();
        const Tree::Node& n = tree.nodes[node];
        if (n.symbol >= 0) {
            Put16(out, static_cast<uint32_t>(n.symbol));
        } else {
            Put16(out, 0x8000);
            // The second child is pushed first so that the first child is popped and written
            // first, as pre-order requires. The tree of "aaabc" becomes the hex words 8000, 0061,
            // 8000, 0063, 0062.
            stack.push_back(n.children[1]);
            stack.push_back(n.children[0]);
        }
    }
}

// The block's bit stream; false when it would not fit the expansion buffer.
bool EncodeBits(const Tree& tree, std::span<const uint8_t> block, std::vector<uint8_t>& stream) {
    stream.clear();
    uint64_t accumulator = 0;
    int filled = 0;
    for (uint8_t b : block) {
        int length = tree.length[b];
        if (length <= 32) {
            // At most 7 bits are left over from the byte before, so up to 32 more fit the
            // accumulator.
            accumulator |= static_cast<uint64_t>(tree.code[b]) << filled;
            filled += length;
        } else {
            for (uint8_t bit : tree.code64[b]) {
                accumulator |= static_cast<uint64_t>(bit) << filled;
                if (++filled == 64) {
                    for (int i = 0; i < 8; ++i) stream.push_back(static_cast<uint8_t>(accumulator >> (8 * i)));
                    accumulator = 0;
                    filled = 0;
                }
            }
        }
        while (filled >= 8) {
            stream.push_back(static_cast<uint8_t>(accumulator));
            accumulator >>= 8;
            filled -= 8;
        }
        if (stream.size() > static_cast<size_t>(kMaxExpandedBlock)) return false;
    }
    // The last byte is padded with zero bits at the top. "aaabc" gives 1, 1, 1, 00, 01, which
    // packs into the single byte 0x47.
    if (filled > 0) stream.push_back(static_cast<uint8_t>(accumulator));
    return stream.size() <= static_cast<size_t>(kMaxExpandedBlock);
}

}  // namespace

bool ValidStoreName(std::string_view name, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (name.empty()) return fail("an entry name cannot be empty");
    if (name.size() > static_cast<size_t>(kMaxStoreName)) return fail("an entry name is longer than 127 bytes");
    for (char c : name) {
        if (c == '\\' || c == '/' || c == ':') return fail("an entry name cannot hold a folder part");
        // Without the cast, Windows-1252 letters from 0x80 up would be negative where char is
        // signed, and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) return fail("an entry name cannot hold control characters");
    }
    return true;
}

// Greedy, from left to right: at each position it takes the run that saves most and jumps past it.
// Where no run saves anything, one byte goes out, doubled if it is zero.
std::vector<uint8_t> EscapeZeroRuns(std::span<const uint8_t> s, bool useRuns) {
    constexpr int kLongestPattern = 64;  // longer patterns rarely repeat in a bit stream
    std::vector<uint8_t> out;
    out.reserve(s.size() + s.size() / 8 + 4);
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        int bestSaving = 0, bestRepeat = 0, bestSize = 0;
        if (useRuns) {
            // A pattern must fit twice in what is left, which also keeps the comparisons below
            // inside the data.
            int longest = static_cast<int>(std::min<size_t>(kLongestPattern, (n - i) / 2));
            for (int m = 1; m <= longest; ++m) {
                if (s[i] != s[i + m] || std::memcmp(&s[i], &s[i + m], m) != 0) continue;
                int k = 2;
                // Stops at 255 because the count is one byte. It starts at 2, so a run cannot be
                // mistaken for the "00 00" of a single zero.
                while (k < 255 && i + static_cast<size_t>(k + 1) * m <= n &&
                       std::memcmp(&s[i], &s[i + static_cast<size_t>(k) * m], m) == 0) {
                    ++k;
                }
                int zeros = static_cast<int>(std::count(&s[i], &s[i] + m, uint8_t{0}));
                // The cost without a run, where a zero takes two bytes, minus the run's three
                // bytes and one copy of the pattern. Five zeros with m = 1 save 5 * (1 + 1) - (3 +
                // 1) = 6: the four bytes 00 05 01 00 instead of ten.
                int saving = k * (m + zeros) - (3 + m);
                if (saving > bestSaving) {
                    bestSaving = saving;
                    bestRepeat = k;
                    bestSize = m;
                }
            }
        }
        if (bestSaving > 0) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(bestRepeat));
            out.push_back(static_cast<uint8_t>(bestSize));
            out.insert(out.end(), &s[i], &s[i] + bestSize);
            i += static_cast<size_t>(bestRepeat) * bestSize;
        } else {
            out.push_back(s[i]);
            if (s[i] == 0) out.push_back(0);
            ++i;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeStoreEntry(std::span<const uint8_t> data,
                                      const StoreWriteOptions& options) {
    if (data.size() > static_cast<size_t>(INT32_MAX)) return {};
    std::vector<uint8_t> head;
    Put16(head, kEntrySignature);
    Put32(head, static_cast<uint32_t>(data.size()));

    // Every block stored, without a tree: the fallback and the form to beat.
    std::vector<uint8_t> stored = head;
    stored.push_back(0);
    for (size_t at = 0; at < data.size(); at += kStoreBlockSize) {
        // Only the last block can be shorter: 5000 bytes make blocks of 2048, 2048 and 904. A
        // stored block's length word is 0, so its real length follows from the size in the head.
        size_t count = std::min<size_t>(kStoreBlockSize, data.size() - at);
        Put16(stored, 0);
        stored.insert(stored.end(), data.begin() + at, data.begin() + at + count);
    }
    Put16(stored, kEndOfEntry);
    // Must come before BuildTree, which cannot take empty data. An empty file ends here as 9
    // bytes: head, tree flag and end word.
    if (!options.compress || data.empty()) return stored;

    Tree tree = BuildTree(data);
    std::vector<uint8_t> packed = head;
    packed.push_back(1);
    WriteTree(tree, packed);
    if (packed.size() - head.size() > static_cast<size_t>(kMaxTreeBytes)) return stored;
    bool anyCompressed = false;
    std::vector<uint8_t> stream;
    for (size_t at = 0; at < data.size(); at += kStoreBlockSize) {
        size_t count = std::min<size_t>(kStoreBlockSize, data.size() - at);
        std::span<const uint8_t> block = data.subspan(at, count);
        std::vector<uint8_t> escaped;
        if (EncodeBits(tree, block, stream)) escaped = EscapeZeroRuns(stream, options.useRuns);
        // An empty `escaped` means EncodeBits refused the block. It must not be written as
        // compressed, because a length word of 0 marks a stored block.
        if (!escaped.empty() && escaped.size() < count &&
            escaped.size() <= static_cast<size_t>(kMaxPackedBlock)) {
            Put16(packed, static_cast<uint32_t>(escaped.size()));
            packed.insert(packed.end(), escaped.begin(), escaped.end());
            anyCompressed = true;
        } else {
            Put16(packed, 0);
            packed.insert(packed.end(), block.begin(), block.end());
        }
    }
    Put16(packed, kEndOfEntry);
    // Without a compressed block the tree is only extra weight. On equal size the stored form
    // wins.
    return anyCompressed && packed.size() < stored.size() ? packed : stored;
}

bool BuildStore(const std::vector<StoreFile>& files, std::vector<uint8_t>* bytes,
                std::string* error, const StoreWriteOptions& options) {
    for (size_t i = 0; i < files.size(); ++i) {
        std::string why;
        if (!ValidStoreName(files[i].name, &why)) {
            if (error) *error = "'" + platform::Cp1252ToUtf8(files[i].name) + "': " + why;
            return false;
        }
        if (files[i].data.size() > static_cast<size_t>(INT32_MAX)) {
            if (error) *error = "'" + platform::Cp1252ToUtf8(files[i].name) + "' is 2 GiB or larger";
            return false;
        }
        for (size_t j = 0; j < i && !options.allowDuplicates; ++j) {
            if (platform::EqualNoCase(files[i].name, files[j].name)) {
                if (error) *error = "the name '" + platform::Cp1252ToUtf8(files[i].name) + "' repeats";
                return false;
            }
        }
    }
    std::vector<uint8_t> out;
    Put16(out, kStoreSignature);
    Put32(out, 0);
    std::vector<uint32_t> offsets;
    for (const StoreFile& file : files) {
        // Tested before the cast, which would cut off a larger position. Leaving early makes
        // `offsets` shorter than `files`, but the check after the loop returns before it is used.
        if (out.size() > UINT32_MAX) break;
        offsets.push_back(static_cast<uint32_t>(out.size()));
        std::vector<uint8_t> entry = EncodeStoreEntry(file.data, options);
        out.insert(out.end(), entry.begin(), entry.end());
    }
    if (out.size() > UINT32_MAX) {
        if (error) *error = "the store would be larger than 4 GiB";
        return false;
    }
    Set32(out, 2, static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        // ValidStoreName has limited the length to 1 ... 127, so it fits one byte and is never the
        // 0 that ends the directory.
        out.push_back(static_cast<uint8_t>(files[i].name.size()));
        out.insert(out.end(), files[i].name.begin(), files[i].name.end());
        Put32(out, offsets[i]);
    }
    out.push_back(0);
    *bytes = std::move(out);
    return true;
}

}  // namespace foundation
