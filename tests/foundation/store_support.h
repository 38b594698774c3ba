// A store assembled by hand from entry data, for the tests of the store format and of the
// file layer that reads it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace store_test {

// A store of hand-made entry data, in order.
inline std::vector<uint8_t> Assemble(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out = {0x63, 0x72, 0, 0, 0, 0};
    std::vector<uint32_t> offsets;
    for (const auto& [name, data] : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    uint32_t dir = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<uint8_t>(dir >> (8 * i));
    for (size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<uint8_t>(entries[i].first.size()));
        out.insert(out.end(), entries[i].first.begin(), entries[i].first.end());
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(offsets[i] >> (8 * b)));
    }
    out.push_back(0);
    return out;
}

}  // namespace store_test
