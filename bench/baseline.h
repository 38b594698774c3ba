// The baseline that frame benchmarks report beside: a memset of a whole frame's bytes, in
// the same run, so every figure reads as a multiple of it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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

// The thread's processor time in seconds: a machine shared with other work slows the
// wall clock of both sides of a ratio differently, this much less.
inline double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of one memset of `bytes`: the best of several batches.
inline double MemsetSeconds(int64_t bytes) {
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    uint8_t v = 0;
    double best = 1e9;
    for (int batch = 0; batch < 20; ++batch) {
        constexpr int kRounds = 500;
        const double start = CpuNow();
        for (int i = 0; i < kRounds; ++i) {
            std::memset(frame.data(), ++v, frame.size());
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
        best = std::min(best, (CpuNow() - start) / kRounds);
    }
    return best;
}

// Adds "x_memset": the processor time per iteration of the loop begun at `start` (a CpuNow)
// over one memset of `bytes`, the memset timed in the same process (once per size). Call it
// after the loop.
inline void ReportMemsetRatio(benchmark::State& state, int64_t bytes, double start) {
    const double took = CpuNow() - start;
    static int64_t measuredBytes = -1;
    static double seconds = 0;
    if (measuredBytes != bytes) {
        seconds = MemsetSeconds(bytes);
        measuredBytes = bytes;
    }
    if (state.iterations() > 0 && seconds > 0)
        state.counters["x_memset"] = took / static_cast<double>(state.iterations()) / seconds;
}

}  // namespace bench
