// The mixer against the rules it must keep: resampling steps, voice choice, the ring's
// range, positional cut-off, pitch threshold, voice messages, the .wav framing and a
// device that cannot be opened. Sounds are read from a temporary main folder and played by
// the headless audio device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "foundation/errors.h"
#include "audio/mixer.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/random.h"
#include "tests/foundation/test_folder.h"

namespace audio {
namespace {

// The log, and how often a fatal error would have ended the program.
std::vector<std::string> gLog;
int gEndings = 0;

// A .wav in the fixed framing: 44 header bytes, the samples, 52 more bytes.
std::vector<uint8_t> FramedWave(const std::vector<uint8_t>& samples) {
    // The bytes after the samples are 0xEE, unlike the zeros of the header and far from the silent
    // level 128, so framing mistaken for samples would show up in a test.
    std::vector<uint8_t> file(samples.size() + kWaveFramingBytes, 0xEE);
    std::fill(file.begin(), file.begin() + kWaveHeaderBytes, uint8_t{0});
    std::copy(samples.begin(), samples.end(), file.begin() + kWaveHeaderBytes);
    return file;
}

SoundSample MakeSample(std::vector<uint8_t> data) {
    SoundSample s;
    // The length is taken before the data is moved, as the vector is not to be relied on
    // afterwards. Both lengths are equal, so a loop covers the whole sample.
    s.length = s.loopLength = static_cast<int32_t>(data.size());
    s.data = std::move(data);
    return s;
}

SoundSample Constant(uint8_t value, int length) {
    return MakeSample(std::vector<uint8_t>(static_cast<size_t>(length), value));
}

// Gives each test its own mixer of eight voices with a ring of 2^16 bytes, a temporary main folder
// and the headless platform. The device is not open after SetUp: voices, queue and sound table can
// be used at once, but a test that mixes calls Open first.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        gLog.clear();
        gEndings = 0;
        // The two hooks capture nothing and report through the globals, so those are cleared
        // first. With the second hook a fatal error is counted and the test goes on.
        platform::SetLogSink([](const char* line) { gLog.push_back(line); });
        foundation::SetEndProgramHook([](int) { ++gEndings; });
        foundation::gEngine = foundation::EngineVars{};
        MixerInit(mixer, platform::kNoWindow, 8, 16);
    }
    void TearDown() override {
        // The mixer is shut down while the hooks and the headless device are still in place; only
        // then are they taken away.
        MixerShutdown(mixer);
        foundation::SetEndProgramHook(nullptr);
        platform::SetLogSink(nullptr);
        platform::headless::Reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(folder / name, bytes.data(), bytes.size()));
    }
    // The fatal errors reported by the mixer ("Snd") so far.
    static int SoundFatals() {
        int n = 0;
        // The comparison yields 0 or 1, so a line counts once however often the text occurs in it.
        for (const std::string& line : gLog) n += line.find("(Snd, line") != std::string::npos;
        return n;
    }
    // Opens the device; nothing is played yet, so the ring fills from position 0.
    void Open() {
        OpenSoundDevice(mixer);
        ASSERT_TRUE(mixer.deviceOpen);
    }
    std::vector<uint8_t> Ring(int from, int count) const {
        // Does not wrap: from + count must stay within the ring.
        return std::vector<uint8_t>(mixer.ring.begin() + from, mixer.ring.begin() + from + count);
    }

    SoundMixer mixer;
    MainDataFolder folder;
};

// ---- Resampling.

TEST_F(Mixer, PitchSetsTheStepAndTheSourcePositionsTaken) {
    struct Case {
        int32_t pitch;
        int32_t stepWhole, remainder;
        std::vector<int> positions;  // source samples of the first output samples
    };
    // With a sample of 100 bytes, pitch 384 covers 100 * 384 / 256 = 150 source samples per 100
    // output samples: a whole step of 1 and a remainder of 50. The remainder is spread evenly,
    // which makes the steps alternate between 2 and 1.
    const Case cases[] = {
        {256, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {512, 2, 0, {0, 2, 4, 6, 8, 10, 12, 14}},
        {384, 1, 50, {0, 2, 3, 5, 6, 8, 9, 11}},  // alternately two and one
        {128, 0, 50, {0, 1, 1, 2, 2, 3, 3, 4}},
    };
    std::vector<uint8_t> ramp(100);
    // Sample i has the value 128 + i. A single voice at full volume reaches the ring unchanged, so
    // a ring byte less 128 is the source position it was taken from.
    for (int i = 0; i < 100; ++i) ramp[i] = static_cast<uint8_t>(128 + i);
    SoundSample s = MakeSample(ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        // Starts each pitch with free voices and mix position 0, so the results lie at the start
        // of the ring again.
        MixerInit(mixer, platform::kNoWindow, 8, 16);
        Open();
        Voice* v = PlaySound(mixer, &s, 0, c.pitch, 0, 1);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->stepWhole, c.stepWhole);
        EXPECT_EQ(v->stepRemainder, c.remainder);
        MixAhead(mixer, 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(mixer.ring[i], 128 + c.positions[i]) << i;
        CloseSoundDevice(mixer);
    }
}

TEST_F(Mixer, ADurationLongerThanTheSampleLoopsItThenTheVoiceIsFree) {
    SoundSample s = MakeSample({130, 131, 132, 133, 134});
    Open();
    // A duration of 12 over 5 samples plays them twice and then the first two again: 5 + 5 + 2.
    // The ring then returns to 128, and the voice shows it is free by a null sample.
    Voice* v = PlaySound(mixer, &s, 12, 256, 0, 1);
    ASSERT_NE(v, nullptr);
    MixAhead(mixer, 16);
    EXPECT_EQ(Ring(0, 16), (std::vector<uint8_t>{130, 131, 132, 133, 134, 130, 131, 132, 133, 134,
                                                 130, 131, 128, 128, 128, 128}));
    EXPECT_EQ(v->sample, nullptr);
}

// The mixer's fast paths against the rule written out sample by sample: for every output
// position, every enabled voice adds its shifted byte and steps on; the sum is clamped.
struct Reference {
    // Gives one output sample of a voice and steps it on by the error method used for drawing
    // lines: whole steps each time, plus one more whenever the running error is not negative.
    static int32_t Take(Voice& v) {
        const SoundSample& s = *v.sample;
        // Checked before the read because the last step may have gone past the end. A loop starts
        // over with position and error reset; the overshoot is not carried along.
        if (v.position >= s.loopLength) SetUp(v);
        // Shifting a 32-bit value by 32 or more is undefined, hence the bound of 31. At that shift
        // a positive sample becomes 0 and a negative one -1.
        int shift = std::min(v.volumeShift & 255, 31);
        int32_t c = (static_cast<int32_t>(s.data[v.position]) - 128) >> shift;
        if (v.stepError >= 0) {
            v.stepError += v.errorIncHigh;
            v.position += 1;
        } else {
            v.stepError += v.errorIncLow;
        }
        v.position += v.stepWhole;
        return c;
    }
    // Needs a sample of at least one byte, since it divides by the length; 64 bits keep length
    // times pitch from overflowing. For length 100 and pitch 384, a is 150 and r is 50: the error
    // starts at 0, then moves by -100 after a long step and by +100 after a short one.
    static void SetUp(Voice& v) {
        int64_t n = v.sample->length, a = n * v.pitch / 256, r = a % n;
        v.stepWhole = static_cast<int32_t>(a / n);
        v.stepRemainder = static_cast<int32_t>(r);
        v.stepError = static_cast<int32_t>(2 * r - n);
        v.errorIncLow = static_cast<int32_t>(2 * r);
        v.errorIncHigh = static_cast<int32_t>(2 * (r - n));
        v.position = 0;
    }
    // Positions count on without end, and only the mask turns them into places in the ring.
    // Changes the voices and the ring it is given, so the caller passes copies.
    static void Mix(std::vector<Voice>& voices, std::vector<uint8_t>& ring, uint32_t from,
                    uint32_t to, uint32_t mask) {
        for (uint32_t q = from; q < to; ++q) {
            int32_t sum = 0;
            for (Voice& v : voices) {
                if (!v.enabled || !v.sample) continue;
                sum += Take(v);
                // True when the sample just taken was the last one. A chained sample is set up at
                // once and heard from the next output position, without a gap; it keeps the
                // voice's pitch and plays for as many output samples as it has bytes.
                if (v.remaining-- == 1) {
                    if (v.chainCount > 0) {
                        v.sample = v.chain[0];
                        for (int c = 1; c < v.chainCount; ++c) v.chain[c - 1] = v.chain[c];
                        --v.chainCount;
                        SetUp(v);
                        v.remaining = v.sample->length;
                    } else {
                        v.sample = nullptr;
                        v.enabled = 0;
                    }
                }
            }
            // The sum is clamped only after every voice has been added, so loud voices of opposite
            // sign can still cancel out.
            ring[q & mask] = static_cast<uint8_t>(std::clamp(sum + 128, 0, 254));
        }
    }
};

TEST_F(Mixer, MixAheadMatchesTheSampleBySampleRule) {
    // A fixed seed, so a failing round can be run again.
    platform::Srand(99);
    std::vector<SoundSample> samples;
    for (int i = 0; i < 12; ++i) {
        // At least one byte long, as the step calculation divides by the length. The vector is
        // filled before any voice points into it; a later push_back could move the samples away
        // from under the voices.
        std::vector<uint8_t> data(static_cast<size_t>(1 + platform::Rand() % 3000));
        for (uint8_t& b : data) b = static_cast<uint8_t>(platform::Rand() & 255);
        samples.push_back(MakeSample(std::move(data)));
    }
    Open();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 8; ++k) {
            Voice* v = PlaySound(mixer, &samples[platform::Rand() % 12], platform::Rand() % 9000,
                                 platform::Rand() % 1100, (platform::Rand() % 5) * 2048, 300);
            // No voice comes back when the sound was short enough to be mixed whole into the part
            // already filled.
            if (!v) continue;
            if (platform::Rand() % 3 == 0) ChainSound(mixer, v, &samples[platform::Rand() % 12]);
            if (platform::Rand() % 7 == 0) SetVoiceEnabled(mixer, v, 0);
        }
        // Copied after the sounds are started, because starting one also mixes it into the filled
        // part of the ring. Taken earlier, the copies would lack that and the two rings would
        // differ.
        std::vector<Voice> voices(mixer.voices.begin(), mixer.voices.begin() + 8);
        std::vector<uint8_t> ring = mixer.ring;
        // Between 1 and 7000 samples per round, so twenty rounds can go past the 65536 bytes of
        // the ring and test the wrap too.
        uint32_t from = mixer.mixPosition, to = from + 1 + platform::Rand() % 7000;
        Reference::Mix(voices, ring, from, to, mixer.ringMask);
        MixAhead(mixer, to);
        ASSERT_EQ(ring, mixer.ring);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(voices[k].sample, mixer.voices[k].sample) << k;
            // Once both sides agree that a voice is free, its other fields carry no meaning and
            // are not compared.
            if (!voices[k].sample) continue;
            EXPECT_EQ(voices[k].position, mixer.voices[k].position) << k;
            EXPECT_EQ(voices[k].remaining, mixer.voices[k].remaining) << k;
            EXPECT_EQ(voices[k].stepError, mixer.voices[k].stepError) << k;
        }
    }
}

// ---- Voices.

TEST_F(Mixer, ABusyMixerGivesTheVoiceOfLowestPriorityOrNone) {
    SoundSample s = Constant(140, 1000);
    struct Case {
        const char* what;
        std::vector<int32_t> playing;  // priorities of the eight voices
        int32_t priority;              // of the ninth sound
        int expected;                  // voice taken, -1 none
    };
    const Case cases[] = {
        {"equal priorities: the last voice", {10, 10, 10, 10, 10, 10, 10, 10}, 10, 7},
        {"the lowest one, the later on ties", {9, 3, 5, 3, 8, 9, 4, 7}, 6, 3},
        {"a higher one takes the lowest", {9, 3, 5, 2, 8, 9, 4, 7}, 200, 3},
        {"lower than all: not played", {9, 3, 5, 3, 8, 9, 4, 7}, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Frees the voices taken by the case before.
        MixerInit(mixer, platform::kNoWindow, 8, 16);
        for (int32_t p : c.playing) ASSERT_NE(PlaySound(mixer, &s, 0, 256, 0, p), nullptr);
        Voice* v = PlaySound(mixer, &s, 0, 256, 0, c.priority);
        if (c.expected < 0) {
            EXPECT_EQ(v, nullptr);
        } else {
            EXPECT_EQ(v, &mixer.voices[c.expected]);
            EXPECT_EQ(v->priority, c.priority);
        }
    }
}

// Eight voices at 255 add 8 * 127 = 1016 to the middle of 128, and at 0 they take away 8 * 128 =
// 1024. Both are far outside a byte and would wrap round to noise without the clamp.
TEST_F(Mixer, EightLoudVoicesStayWithinZeroAnd254) {
    for (uint8_t level : {uint8_t{255}, uint8_t{0}}) {
        SCOPED_TRACE(level);
        MixerInit(mixer, platform::kNoWindow, 8, 16);
        Open();
        SoundSample s = Constant(level, 4000);
        // Makes the test cover both ways of mixing: the first 100 bytes are filled already, so the
        // sounds are added there as they start, and the rest is mixed by the call after the loop.
        MixAhead(mixer, 100);  // a filled stretch for the immediate mix
        for (int k = 0; k < 8; ++k) ASSERT_NE(PlaySound(mixer, &s, 0, 256, 0, 1), nullptr);
        MixAhead(mixer, 2000);
        uint8_t expected = level ? 254 : 0;
        for (int q = 0; q < 2000; ++q) ASSERT_EQ(mixer.ring[q], expected) << q;
        CloseSoundDevice(mixer);
    }
}

TEST_F(Mixer, ChainedSamplesFollowAndTheEndIsReported) {
    // Static, so that the lambda can count without a capture. It is then set to zero by hand,
    // since a static keeps its value if the test is run again.
    static int finished;
    finished = 0;
    SoundSample a = Constant(150, 3), b = Constant(110, 2);
    Open();
    Voice* v = PlaySound(mixer, &a, 0, 256, 0, 1);
    ASSERT_NE(v, nullptr);
    // Set before anything is mixed, so the end cannot be missed. The count of 1 shows that the
    // call comes after the whole chain and not at the change from one sample to the next.
    v->onFinish = [](Voice*) { ++finished; };
    ASSERT_TRUE(ChainSound(mixer, v, &b));
    MixAhead(mixer, 7);
    EXPECT_EQ(Ring(0, 7), (std::vector<uint8_t>{150, 150, 150, 110, 110, 128, 128}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(v->sample, nullptr);
}

TEST_F(Mixer, ASoundStartedBetweenTicksIsMixedIntoTheFilledPart) {
    SoundSample s = Constant(138, 300);
    Open();
    MixAhead(mixer, 1000);
    // At 22050 samples a second 10 ms are 220.5, of which 220 whole ones count. The sound must
    // start there and not at mix position 1000, or it would be heard late. Its 300 samples end at
    // 520, inside the filled part.
    platform::headless::AdvanceTime(10);  // the device has played 220 samples
    uint32_t play = PlaybackPosition(mixer);
    ASSERT_EQ(play, 220u);
    // It runs out inside the filled part: heard whole, and no voice is left to change.
    EXPECT_EQ(PlaySound(mixer, &s, 0, 256, 0, 1), nullptr);
    EXPECT_EQ(mixer.ring[play - 1], 128);
    EXPECT_EQ(mixer.ring[play], 138);
    EXPECT_EQ(mixer.ring[play + 299], 138);
    EXPECT_EQ(mixer.ring[play + 300], 128);
    EXPECT_EQ(mixer.voices[0].sample, nullptr);
}

// The squared distance is divided by 32768, and a sound plays only while the result is below 5000.
// For x = -40000, halving gives 20000^2 / 32768 = 12207.03, and times four that is 48828.
TEST_F(Mixer, PositionalSoundsFadeAndStopAt5000) {
    SoundSample s = Constant(200, 100);
    struct Case {
        int32_t x, y, z;
        int32_t d2;
        bool plays;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {12799, 0, 0, 4999, true},     // 12799^2 / 32768 = 4999.2
        {0, 12800, 0, 5000, false},    // exactly 5000
        {-40000, 0, 0, 48828, false},  // halved once before squaring
        {1 << 24, 0, 0, INT32_MAX, false},  // far beyond 16 bits: still far
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d2);
        EXPECT_EQ(PointDistanceSquared(c.x, c.y, c.z), c.d2);
        MixerInit(mixer, platform::kNoWindow, 8, 16);
        Voice* v = PlaySoundAtPoint(mixer, c.x, c.y, c.z, &s, 3);
        EXPECT_EQ(v != nullptr, c.plays);
        if (v) {
            // The shift grows with the distance: at 4999 it is 4999 * 32 / 2048 = 78.
            EXPECT_EQ(v->volumeShift, c.d2 * 32 / 2048);
        }
    }
}

// A small change of pitch is ignored because a change restarts the sample, which the position
// going back to 0 shows.
TEST_F(Mixer, EnginePitchMovesOnlyBy17OrMore) {
    Write("engine3.wav", FramedWave(std::vector<uint8_t>(500, 140)));
    ASSERT_EQ(LoadStartupSounds(mixer), 1);  // the other ten keep their places, silent
    ASSERT_EQ(mixer.sampleCount, kStartupSoundCount);
    Open();
    Voice* engine = nullptr;
    StartEngineSound(mixer, &engine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->priority, 255);
    EXPECT_EQ(engine->volumeShift, 3);
    MixAhead(mixer, 200);
    ASSERT_EQ(engine->position, 200);
    struct Case {
        int32_t pitch;
        int32_t expectedPitch;
        int32_t expectedPosition;
    };
    const Case cases[] = {{256 + 16, 256, 200}, {256 - 16, 256, 200}, {256 + 17, 273, 0},
                          {273 - 17, 256, 0}};
    // Each case builds on the pitch left by the one before: 272 and 240 are both 16 away from 256
    // and change nothing, 273 is 17 away and is taken, and 256 is then 17 away from 273.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        // Moves the voice off position 0 first, so that a 0 afterwards can only come from a
        // restart.
        MixAhead(mixer, mixer.mixPosition + 200);
        SetVoicePitch(mixer, engine, c.pitch);
        EXPECT_EQ(engine->pitch, c.expectedPitch);
        if (c.expectedPosition == 0) EXPECT_EQ(engine->position, 0);
        else EXPECT_NE(engine->position, 0);
    }
    SetVoiceEnabled(mixer, engine, 0);
    MixAhead(mixer, mixer.mixPosition + 50);
    // The last byte mixed. A disabled voice keeps its sample but adds nothing, leaving the silent
    // level.
    EXPECT_EQ(mixer.ring[(mixer.mixPosition - 1) & mixer.ringMask], 128);
    // Takes the address of the caller's pointer and clears it, so no pointer to the given-up voice
    // is left.
    StopEngineSound(mixer, &engine);
    EXPECT_EQ(engine, nullptr);

    foundation::gEngine.engineNoise = 4;  // the engine noise is switched off
    StartEngineSound(mixer, &engine);
    EXPECT_EQ(engine, nullptr);
}

// ---- Voice messages.

TEST_F(Mixer, QueuedVoiceMessagesPlayOneAfterTheOther) {
    // Each message has its own constant level and length, so the captured stream shows which one
    // was heard and for how long.
    SoundSample a = Constant(140, 3000), b = Constant(150, 2500), c = Constant(160, 2000);
    platform::headless::CaptureAudio(true);
    Open();
    QueueVoiceMessage(mixer, &a);
    QueueVoiceMessage(mixer, &b);
    QueueVoiceMessage(mixer, &c);
    // Simulation ticks of 70 ms, each mixing 100 samples per ms ahead of the play position.
    for (int tick = 0; tick < 20; ++tick) {
        // A tick plays about 1543 samples but 7000 are mixed ahead. The messages total 7500, so
        // the first fill ends inside the third one and the later ticks have to carry on without a
        // break.
        MixAhead(mixer, PlaybackPosition(mixer) + 7000);
        platform::headless::AdvanceTime(70);
    }
    std::vector<uint8_t> heard = platform::headless::CapturedAudio();
    // Collapse the stream into its runs: the three messages in order, never two at once.
    std::vector<std::pair<uint8_t, int>> runs;
    // Turns the stream into pairs of level and length. Two messages at once would add up to
    // another level and appear as an extra run.
    for (uint8_t x : heard) {
        if (runs.empty() || runs.back().first != x) runs.push_back({x, 0});
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, 140);
    EXPECT_EQ(runs[0].second, 3000);
    EXPECT_EQ(runs[1], std::make_pair(uint8_t{150}, 2500));
    EXPECT_EQ(runs[2], std::make_pair(uint8_t{160}, 2000));
    EXPECT_EQ(runs[3].first, 128);
    // The last run is the silence after the messages; one more would mean a gap or an overlap.
    EXPECT_EQ(runs.size(), 4u);
}

TEST_F(Mixer, TheQueueHolds32Messages) {
    SoundSample s = Constant(140, 10);
    // Eight more than fit; they are not added and the count stays at the limit.
    for (int i = 0; i < 40; ++i) QueueVoiceMessage(mixer, &s);
    EXPECT_EQ(mixer.messageCount, kMaxVoiceMessages);
}

// ---- The sound table and bad input.

TEST(SoundFile, TheFramingDecidesTheSamples) {
    struct Case {
        size_t size;
        bool ok;
    };
    // 44 bytes in front and 52 behind make 96, and at least one sample must lie between them, so
    // 97 is the smallest size accepted.
    const Case cases[] = {{0, false}, {43, false}, {95, false}, {96, false}, {97, true},
                          {140, true}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> file(c.size);
        // Each byte holds its own index, cut to 8 bits, so the samples show where they were taken
        // from. The first is byte 44 and the last is byte size - 53; for 1000 bytes that is 947,
        // stored as 179.
        for (size_t i = 0; i < c.size; ++i) file[i] = static_cast<uint8_t>(i);
        std::vector<uint8_t> samples{1, 2, 3};
        EXPECT_EQ(ParseSound(file.data(), file.size(), &samples), c.ok);
        if (!c.ok) {
            EXPECT_EQ(samples, (std::vector<uint8_t>{1, 2, 3}));  // untouched
            continue;
        }
        ASSERT_EQ(samples.size(), c.size - 96);
        EXPECT_EQ(samples.front(), 44);
        EXPECT_EQ(samples.back(), static_cast<uint8_t>(c.size - 53));
    }
}

TEST_F(Mixer, LoadSoundReadsTheMainFolderAndRefusesA65thSound) {
    Write("a.wav", FramedWave({1, 2, 3, 4}));
    Write("short.wav", std::vector<uint8_t>(60, 0));
    // A missing file and one too short for the framing both give null without a message, whereas a
    // full table is a fatal error.
    EXPECT_EQ(LoadSound(mixer, "missing.wav"), nullptr);
    EXPECT_EQ(LoadSound(mixer, "short.wav"), nullptr);
    EXPECT_EQ(SoundFatals(), 0);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());  // missing files are not told
    SoundSample* first = LoadSound(mixer, "a.wav");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->length, 4);
    EXPECT_EQ(first->loopLength, 4);
    EXPECT_EQ(first->data, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Loading the same file again takes a new place each time, so one small file is enough to fill
    // the table.
    for (int i = 1; i < kMaxSounds; ++i) ASSERT_NE(LoadSound(mixer, "a.wav"), nullptr) << i;
    EXPECT_EQ(LoadSound(mixer, "a.wav"), nullptr);
    EXPECT_EQ(SoundFatals(), 1);
    EXPECT_EQ(gEndings, 1);
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "FATAL");
    EXPECT_EQ(mixer.sampleCount, kMaxSounds);
}

// The startup sounds hold places 0 to 10, the scenery's two sounds 11 and 12, and the late one 13.
// Releasing the two moves the late sound down to 11, and the mixer corrects its voices and its
// message queue to match. A pointer kept elsewhere, like late in this test, no longer refers to
// that sound and has to be fetched again with SoundAt.
TEST_F(Mixer, ReleasingScenerySoundsClosesTheGaps) {
    for (const char* name : kStartupSoundFiles) Write(name, FramedWave({140}));
    Write("m1.wav", FramedWave(std::vector<uint8_t>(900, 150)));
    Write("m2.wav", FramedWave(std::vector<uint8_t>(900, 160)));
    Write("late.wav", FramedWave(std::vector<uint8_t>(900, 170)));
    ASSERT_EQ(LoadStartupSounds(mixer), kStartupSoundCount);
    SoundSample* m1 = LoadScenerySound(mixer, "m1.wav");
    SoundSample* m2 = LoadScenerySound(mixer, "m2.wav");
    SoundSample* late = LoadSound(mixer, "late.wav");
    ASSERT_TRUE(m1 && m2 && late);
    EXPECT_EQ(m1->index, 11);
    EXPECT_EQ(late->index, 13);
    Open();
    Voice* scenery = PlaySound(mixer, m1, 0, 256, 0, 1);
    Voice* kept = PlaySound(mixer, late, 0, 256, 0, 1);
    QueueVoiceMessage(mixer, m2);
    QueueVoiceMessage(mixer, late);
    ReleaseScenerySounds(mixer);
    EXPECT_EQ(mixer.sampleCount, 12);
    SoundSample* moved = SoundAt(mixer, 11);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->index, 11);
    EXPECT_EQ(moved->data.front(), 170);
    EXPECT_EQ(moved->sceneryOwned, 0);
    EXPECT_EQ(scenery->sample, nullptr);  // its sound is gone
    EXPECT_EQ(kept->sample, moved);       // follows its sound to the new place
    ASSERT_EQ(mixer.messageCount, 1);
    EXPECT_EQ(mixer.messageQueue[0], moved);
    EXPECT_EQ(SoundAt(mixer, 12), nullptr);
}

// A failed opening clears initialised, and with that the mixer does nothing more: no sound is
// loaded or played and the positions stay at 0. This differs from a mixer not opened yet, which
// still hands out voices. No fatal error is reported.
TEST_F(Mixer, ADeviceThatCannotPlayTheRingLeavesEverythingSilent) {
    struct Case {
        const char* what;
        bool noSoundCard;
        int ringShift;
    };
    const Case cases[] = {{"no sound card", true, 16}, {"ring of 2^7", false, 7}, {"ring of 2^25", false, 25}};
    Write("a.wav", FramedWave({150, 150}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, so the refusal of the first does not carry over and the other two
        // fail by their ring size alone.
        platform::headless::RefuseAudioDevice(c.noSoundCard);
        MixerInit(mixer, platform::kNoWindow, 8, c.ringShift);
        OpenSoundDevice(mixer);
        EXPECT_FALSE(mixer.initialised);
        EXPECT_FALSE(mixer.deviceOpen);
        EXPECT_FALSE(platform::AudioDeviceOpen());
        SoundSample s = Constant(150, 10);
        EXPECT_EQ(LoadSound(mixer, "a.wav"), nullptr);
        EXPECT_EQ(PlaySound(mixer, &s, 0, 256, 0, 1), nullptr);
        MixAhead(mixer, 1000);
        EXPECT_EQ(mixer.mixPosition, 0u);
        EXPECT_EQ(PlaybackPosition(mixer), 0u);
        EXPECT_EQ(SoundFatals(), 0);
    }
    platform::headless::RefuseAudioDevice(false);
}

// What the build packed into the game folder's store loads as the game will load it.
TEST_F(Mixer, TheGameFolderHoldsEverySoundInTheFraming) {
    // Leaves the temporary folder for the real game folder, so the content must have been built;
    // the messages on the checks say so.
    folder.Use(ORVEX_GAME_DIR "/");
    ASSERT_EQ(foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto"), 1) << "build the content target";
    ASSERT_EQ(LoadStartupSounds(mixer), kStartupSoundCount) << "build the content target";
    for (int i = 0; i < kStartupSoundCount; ++i) EXPECT_GT(SoundAt(mixer, i)->length, 1000) << i;
    for (const char* line : {"radio_missile.wav", "radio_ack.wav", "radio_refuse_es.wav"}) {
        SoundSample* s = LoadScenerySound(mixer, line);
        ASSERT_NE(s, nullptr) << line;
        // Spoken or beeped, a line starts and ends in near silence: no framing bytes in it.
        EXPECT_NEAR(s->data.front(), 128, 3) << line;
        EXPECT_NEAR(s->data.back(), 128, 3) << line;
    }
    // TearDown resets the headless platform but not the data files, so that is done here.
    foundation::ResetDataFiles();
}

TEST_F(Mixer, SoundOffMeansNothingPlays) {
    SoundSample s = Constant(150, 10);
    // Needs no restoring, as SetUp gives every test fresh engine variables.
    foundation::gEngine.sound = 0;
    OpenSoundDevice(mixer);
    EXPECT_FALSE(mixer.deviceOpen);
    EXPECT_EQ(PlaySound(mixer, &s, 0, 256, 0, 1), nullptr);
}

TEST_F(Mixer, TheHeadlessDeviceHearsTheRing) {
    SoundSample s = Constant(170, 441);
    platform::headless::CaptureAudio(true);
    Open();
    // 441 samples last 20 ms at 22050 a second. The ring is filled for 2205, exactly the 100 ms
    // played below, so the capture holds the sound followed by silence and nothing unmixed.
    ASSERT_NE(PlaySound(mixer, &s, 0, 256, 0, 1), nullptr);
    MixAhead(mixer, PlaybackPosition(mixer) + 2205);
    platform::headless::AdvanceTime(100);
    const std::vector<uint8_t>& heard = platform::headless::CapturedAudio();
    ASSERT_EQ(heard.size(), 2205u);
    EXPECT_EQ(heard[0], 170);
    EXPECT_EQ(heard[440], 170);
    EXPECT_EQ(heard[441], 128);
}

}  // namespace
}  // namespace audio
