// Writing packed stores: each entry gets a prefix code (Huffman) built from its own byte
// frequencies, and each 2048-byte block is written compressed (bit stream, zero bytes escaped,
// repeated runs where they save space) or stored when compression does not pay or would
// exceed the format's limits. Used by orvex-tool store and the content build.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

struct StoreFile {
    std::string name;           // Windows-1252, 1 ... 127 bytes, no folder part
    std::vector<uint8_t> data;  // the file's bytes
};

struct StoreWriteOptions {
    bool compress = true;          // false: every block stored
    bool useRuns = true;           // false: zero bytes escaped one by one, no repeated runs
    bool allowDuplicates = false;  // two names equal without regard to case (tests only)
};

// True when `name` can be an entry name: 1 ... 127 bytes, no '\', '/', ':' or control bytes.
// Otherwise false with the reason.
bool ValidStoreName(std::string_view name, std::string* why);

// The entry data of one file (signature, size, tree, blocks, end word). Files of 2 GiB or
// more cannot be stored; they give an empty result.
std::vector<uint8_t> EncodeStoreEntry(std::span<const uint8_t> data,
                                      const StoreWriteOptions& options = {});

// The zero-run stage of one block's bit stream ("00 00" for a zero byte; "00 k m <m bytes>"
// for m bytes repeated k times when useRuns is set and that is shorter).
std::vector<uint8_t> EscapeZeroRuns(std::span<const uint8_t> stream, bool useRuns);

// A whole store of `files` in order. False with a message (the bytes untouched) when a name
// is not valid, a name repeats, or the store would pass 4 GiB.
bool BuildStore(const std::vector<StoreFile>& files, std::vector<uint8_t>* bytes,
                std::string* error, const StoreWriteOptions& options = {});

}  // namespace foundation
