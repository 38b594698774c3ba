// MixAhead with all eight voices playing, in output samples per second, beside the plain
// add of eight byte streams into the ring (the least any mixer must do) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/engine.h"
#include "audio/mixer.h"

namespace {

constexpr int kTick = 7000;     // what one 70 ms simulation tick mixes ahead
constexpr int kLength = 20000;  // samples in each sound

std::vector<uint8_t> Noise(uint32_t seed) {
    std::vector<uint8_t> v(kLength);
    for (uint8_t& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

struct Setup {
    audio::SoundMixer mixer;
    std::vector<audio::SoundSample> samples;

    explicit Setup(const int32_t (&pitches)[8]) {
        foundation::gEngine = foundation::EngineVars{};
        audio::MixerInit(mixer, 0, 8, 16);
        // The headless device: its clock stands still, so the play position stays at 0.
        audio::OpenSoundDevice(mixer);
        samples.resize(8);
        for (int k = 0; k < 8; ++k) {
            samples[k].data = Noise(77 + k);
            samples[k].length = samples[k].loopLength = kLength;
            audio::PlaySound(mixer, &samples[k], audio::kEngineDuration, pitches[k], 2048, 9);
        }
    }
    ~Setup() { audio::MixerShutdown(mixer); }
};

void Run(benchmark::State& state, const int32_t (&pitches)[8]) {
    Setup s(pitches);
    for (auto _ : state) {
        audio::MixAhead(s.mixer, s.mixer.mixPosition + kTick);
        benchmark::DoNotOptimize(s.mixer.ring.data());
    }
    state.SetItemsProcessed(state.iterations() * kTick);
}

// Every voice at its sample's own speed.
void BM_MixAheadOwnSpeed(benchmark::State& state) {
    static const int32_t pitches[8] = {256, 256, 256, 256, 256, 256, 256, 256};
    Run(state, pitches);
}

// Every voice at another speed, as engines and pitched shots play.
void BM_MixAheadPitched(benchmark::State& state) {
    static const int32_t pitches[8] = {200, 300, 384, 512, 180, 270, 330, 450};
    Run(state, pitches);
}

// Baseline: out = clamp(sum of (byte - 128) + 128, 0, 254) over eight streams.
void BM_PlainAddOfEightStreams(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> streams;
    for (int k = 0; k < 8; ++k) streams.push_back(Noise(77 + k));
    std::vector<uint8_t> ring(65536, 128);
    uint32_t at = 0, from = 0;
    for (auto _ : state) {
        if (from + kTick > kLength) from = 0;
        const uint8_t* in[8];
        for (int k = 0; k < 8; ++k) in[k] = streams[k].data() + from;
        for (int i = 0; i < kTick; ++i) {
            int32_t sum = 128;
            for (int k = 0; k < 8; ++k) sum += (in[k][i] - 128) >> 1;
            ring[(at + i) & 65535] = static_cast<uint8_t>(std::clamp(sum, 0, 254));
        }
        at += kTick;
        from += kTick;
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(state.iterations() * kTick);
}

}  // namespace

BENCHMARK(BM_PlainAddOfEightStreams);
BENCHMARK(BM_MixAheadOwnSpeed);
BENCHMARK(BM_MixAheadPitched);
