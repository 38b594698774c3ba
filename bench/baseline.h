// The baseline that frame benchmarks report beside: a memset of a whole frame's bytes, in
// the same run, so every figure reads as a multiple of it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Seconds of one memset of `bytes`: the best of several batches, so that a busy machine
// slows the figure it is compared with as little as it can.
inline double MemsetSeconds(int64_t bytes) {
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    uint8_t v = 0;
    double best = 1e9;
    for (int batch = 0; batch < 20; ++batch) {
        constexpr int kRounds = 500;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::memset(frame.data(), ++v, frame.size());
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / kRounds);
    }
    return best;
}

inline std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

// Adds "x_memset": the time per iteration of the loop begun at `start` over one memset of
// `bytes`, the memset timed in the same process (once per size). Call it after the loop.
inline void ReportMemsetRatio(benchmark::State& state, int64_t bytes, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> took = Now() - start;
    static int64_t measuredBytes = -1;
    static double seconds = 0;
    if (measuredBytes != bytes) {
        seconds = MemsetSeconds(bytes);
        measuredBytes = bytes;
    }
    if (state.iterations() > 0 && seconds > 0)
        state.counters["x_memset"] = took.count() / static_cast<double>(state.iterations()) / seconds;
}

}  // namespace bench
