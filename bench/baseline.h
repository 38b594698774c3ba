// The baseline that frame benchmarks report beside: a memset of a whole frame's bytes, in
// the same run, so every figure reads as a multiple of it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// One memset of `bytes` per iteration, counted as bytes per second.
inline void MemsetFrame(benchmark::State& state, int64_t bytes) {
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    uint8_t v = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++v, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace bench
