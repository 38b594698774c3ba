// FNV-1a (64-bit), the hash the tests fold bytes, words and frames into to compare a result
// with a recorded value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;  // 0xcbf29ce484222325
constexpr uint64_t kFnvPrime = 1099511628211ull;               // 0x100000001b3

struct Fnv1a {
    uint64_t h = kFnvOffsetBasis;

    void Byte(uint8_t b) { h = (h ^ b) * kFnvPrime; }
    // Little-endian, low byte first.
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Word64(uint64_t v) {
        Word(static_cast<uint32_t>(v));
        Word(static_cast<uint32_t>(v >> 32));
    }
};

inline uint64_t Fnv1aOf(const std::vector<uint8_t>& bytes) {
    Fnv1a f;
    for (uint8_t b : bytes) f.Byte(b);
    return f.h;
}

}  // namespace test_support
