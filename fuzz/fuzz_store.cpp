// The packed-store reader on arbitrary bytes: the directory, then every entry it names
// (and the data right after the header, as if an entry started there).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/store_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto decoder = std::make_unique<foundation::StoreDecoder>();
    auto read = foundation::MemoryStoreReader(std::span<const uint8_t>(data, size));
    std::vector<foundation::StoreDirectoryEntry> entries;
    std::string problem;
    foundation::ReadStoreDirectory(read, &entries, &problem);
    int64_t total = 0;
    auto sink = [&](const uint8_t* bytes, int n) {
        // Touch every byte handed out, so a read outside the decoder's buffers shows.
        for (int i = 0; i < n; ++i) total += bytes[i];
        return true;
    };
    size_t decoded = 0;
    for (const auto& entry : entries) {
        if (++decoded > 64) break;
        foundation::DecodeStoreEntry(*decoder, read, entry.offset, sink);
    }
    foundation::DecodeStoreEntry(*decoder, read, foundation::kStoreHeaderSize, sink);
    return total == -1;  // keeps the sum alive
}
