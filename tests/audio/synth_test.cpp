// The game's own sounds: the framing the mixer reads back, the PCM reader the voice lines
// go through, and effects that come out byte for byte the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/synth.h"
#include "tests/support/hash.h"

namespace audio {
namespace {

// A PCM .wav with an extra chunk before the data, as other writers make them.
std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& data, uint16_t tag = 1) {
    std::vector<uint8_t> f;
    auto put = [&](uint32_t x, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    auto tagOf = [&](const char* t) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(t[i]));
    };
    tagOf("RIFF");
    put(0, 4);
    tagOf("WAVE");
    tagOf("fmt ");
    put(16, 4);
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tagOf("junk");
    put(3, 4);
    for (uint8_t b : {1, 2, 3, 0}) f.push_back(b);  // odd length, padded
    tagOf("data");
    put(static_cast<uint32_t>(data.size()), 4);
    for (uint8_t b : data) f.push_back(b);
    return f;
}

TEST(SoundSynth, FramedFilesGiveBackTheirSamples) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> samples(n);
        for (size_t i = 0; i < n; ++i) samples[i] = static_cast<uint8_t>(i * 7);
        std::vector<uint8_t> file = FrameWave(samples);
        EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
        std::vector<uint8_t> read;
        ASSERT_TRUE(ParseSound(file.data(), file.size(), &read));
        std::vector<uint8_t> expected = samples;
        if (n % 2) expected.push_back(128);  // the padding sample is silence
        EXPECT_EQ(read, expected);
        // An ordinary reader sees the same samples in the data chunk.
        std::string why;
        ASSERT_TRUE(ReadPcmWave(file.data(), file.size(), &read, &why)) << why;
        EXPECT_EQ(read, expected);
    }
}

TEST(SoundSynth, ThePcmReaderTakesWhatTheSpeechToolsWriteAndNothingElse) {
    std::vector<uint8_t> samples;
    std::string why;
    // 16-bit samples -32768, 32767, 0 and 128 round to 8 bits.
    std::vector<uint8_t> wide = PcmWave(1, 22050, 16, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00});
    ASSERT_TRUE(ReadPcmWave(wide.data(), wide.size(), &samples, &why)) << why;
    EXPECT_EQ(samples, (std::vector<uint8_t>{0, 255, 128, 129}));

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> truncated = PcmWave(1, 22050, 8, {1, 2, 3, 4});
    truncated.pop_back();
    truncated.pop_back();
    const Case bad[] = {
        {"stereo", PcmWave(2, 22050, 8, {1, 2})},
        {"44.1 kHz", PcmWave(1, 44100, 8, {1, 2})},
        {"24 bits", PcmWave(1, 22050, 24, {1, 2, 3})},
        {"not PCM", PcmWave(1, 22050, 8, {1, 2}, 3)},
        {"no samples", PcmWave(1, 22050, 8, {})},
        {"data past the end", truncated},
        {"not RIFF", std::vector<uint8_t>(64, 'x')},
        {"empty", {}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out{9};
        EXPECT_FALSE(ReadPcmWave(c.file.data(), c.file.size(), &out, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(out, (std::vector<uint8_t>{9}));
    }
}

TEST(SoundSynth, EffectsAreAudibleAndTheEnginesLoopSmoothly) {
    for (int i = 0; i < kStartupSoundCount; ++i) {
        SCOPED_TRACE(kStartupSoundFiles[i]);
        std::vector<uint8_t> s = SynthesiseEffect(i);
        ASSERT_GE(s.size(), 1000u);
        EXPECT_EQ(s.size() % 2, 0u);  // no padding sample inside a loop
        int lo = 255, hi = 0;
        for (uint8_t b : s) {
            lo = std::min<int>(lo, b);
            hi = std::max<int>(hi, b);
        }
        EXPECT_GT(hi - lo, 30);
    }
    for (int engine : {int{kSoundEngine3}, int{kSoundEngine1}}) {
        std::vector<uint8_t> s = SynthesiseEffect(engine);
        int jump = std::abs(int{s.front()} - int{s.back()});
        int largest = 0;
        for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(jump, largest) << "the loop point is a click";
    }
    EXPECT_TRUE(SynthesiseEffect(11).empty());
    EXPECT_TRUE(SynthesiseEffect(-1).empty());
}

// The mixer adds voices unscaled: every effect leaves room for the others, a shot is
// quieter than a blast and the large blast is the loudest.
TEST(SoundSynth, EffectsAreLevelledAgainstEachOther) {
    auto peak = [](int index) {
        int largest = 0;
        for (uint8_t b : SynthesiseEffect(index)) largest = std::max(largest, std::abs(int{b} - 128));
        return largest;
    };
    for (int i = 0; i < kStartupSoundCount; ++i) {
        EXPECT_GE(peak(i), 20) << kStartupSoundFiles[i];
        EXPECT_LE(peak(i), 42) << kStartupSoundFiles[i];
        if (i != kSoundExplosion2) {
            EXPECT_LT(peak(i), peak(kSoundExplosion2)) << kStartupSoundFiles[i];
        }
    }
    for (int shot : {int{kSoundPhoton}, int{kSoundPhoton2}}) {
        EXPECT_LT(peak(shot), peak(kSoundExplosion1));
        EXPECT_LT(peak(shot), peak(kSoundHit));
    }
    EXPECT_LE(peak(kSoundEngine3), peak(kSoundPhoton));
    std::vector<uint8_t> beeps = SynthesiseBeeps("Alfa, fly the patrol route");
    int voice = 0;
    for (uint8_t b : beeps) voice = std::max(voice, std::abs(int{b} - 128));
    EXPECT_GT(voice, peak(kSoundPhoton)) << "the radio is heard over the shots";
    EXPECT_LT(voice, peak(kSoundExplosion2));
}

// The same bytes on every machine: a change here is a change of the game's sounds.
TEST(SoundSynth, EffectsAreTheSameBytesEverywhere) {
    const uint64_t expected[kStartupSoundCount] = {
        0xa26a574247a05a2eull,  // engine3.wav
        0x6548cc04a3451f5bull,  // photon.wav
        0x57a4be6b3fbff5f2ull,  // xpld01.wav
        0x27f11253d9af16a3ull,  // missile.wav
        0xcb3887181b0457e1ull,  // alertmis.wav
        0x2701b33c34c1189bull,  // selobj.wav
        0x448589137c97acd1ull,  // xpld02.wav
        0xfe03bf2d00b7af1aull,  // hit.wav
        0x6381e98e97d94ccbull,  // engine1.wav
        0x2a1d42edbca5d001ull,  // photon2.wav
        0xcd43e44ad3e9804full,  // hitmisil.wav
    };
    for (int i = 0; i < kStartupSoundCount; ++i) {
        EXPECT_EQ(test_support::Fnv1aOf(SynthesiseEffect(i)), expected[i]) << kStartupSoundFiles[i];
    }
    EXPECT_EQ(SynthesiseBeeps("Roger two"), SynthesiseBeeps("Roger two"));
    EXPECT_NE(SynthesiseBeeps("Roger"), SynthesiseBeeps("Roger two"));
}

}  // namespace
}  // namespace audio
