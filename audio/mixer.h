// Sound: the table of loaded sounds and the software mixer. Every sound is mixed here into
// one ring of 8-bit unsigned mono samples at 22,050 Hz (128 = silence) that the output
// device plays in an endless loop. The simulation tick tells the mixer how far ahead of the
// play position to fill the ring; a sound started between ticks is mixed at once into the
// stretch already filled, so it is heard without waiting for the next tick.
//
// Sounds are read through the data-file layer; the ring is played by the platform's audio
// device (platform/audio.h), which tests run headless.
//
// Sections: records (sample, voice, mixer) - the sound table - the device - voices - the
// voice message queue - the engine noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace audio {

constexpr int kMaxSounds = 64;          // room in the sound table
constexpr int kMaxChain = 16;           // samples that may wait in one voice
constexpr int kMaxVoiceMessages = 32;   // voice messages that may wait their turn
constexpr int kOutputBlocks = 128;      // blocks the device plays the ring as
constexpr int kSoundRate = 22050;       // samples per second, in and out
constexpr uint8_t kMixCeiling = 254;    // largest value ever written into the ring
constexpr int32_t kEngineDuration = 2147483647;  // the engine noise loops "for ever"
constexpr int kWaveHeaderBytes = 44;    // skipped at the start of every .wav
constexpr int kWaveFramingBytes = 96;   // a .wav holds (file size - 96) samples
constexpr int32_t kMaxSoundLength = 1 << 24;  // longer sounds are refused (12.7 minutes)
constexpr int64_t kMaxWaveFileBytes = kWaveFramingBytes + int64_t{kMaxSoundLength};
constexpr int kPositionalCutoff = 5000; // PlaySoundAtPoint: silent at this squared distance

// The start-up sounds, loaded first so that these indices are fixed.
enum StartupSound : int {
    kSoundEngine3 = 0,    // "engine3.wav"
    kSoundPhoton = 1,     // "photon.wav"
    kSoundExplosion1 = 2, // "xpld01.wav"
    kSoundMissile = 3,    // "missile.wav"
    kSoundMissileAlarm = 4,  // "alertmis.wav"
    kSoundSelect = 5,     // "selobj.wav"
    kSoundExplosion2 = 6, // "xpld02.wav"
    kSoundHit = 7,        // "hit.wav"
    kSoundEngine1 = 8,    // "engine1.wav"
    kSoundPhoton2 = 9,    // "photon2.wav"
    kSoundMissileHit = 10,   // "hitmisil.wav"
    kStartupSoundCount = 11,
};

// The file of each start-up sound, in table order.
extern const char* const kStartupSoundFiles[kStartupSoundCount];

// One loaded sound.
struct SoundSample {
    std::vector<uint8_t> data;   // 8-bit unsigned samples, 128 = silence; owned
    int32_t loopLength = 0;      // samples; the voice restarts the sound here
    int32_t length = 0;          // samples; equal to loopLength when loaded
    int32_t index = 0;           // its place in the sound table
    int32_t sceneryOwned = 0;    // 1: loaded for a scenery's messages, released with them
};

struct Voice;
using VoiceFinish = void (*)(Voice* voice);

// One of the mixer's voices. The resampling walks the source with a Bresenham error term:
// per output sample it moves stepWhole samples, plus one more whenever the error says so.
struct Voice {
    const SoundSample* sample = nullptr;  // playing; null when the voice is free
    int32_t stepRemainder = 0;   // r of A = n * pitch / 256 = stepWhole * n + r
    int32_t stepError = 0;       // running error term
    int32_t errorIncLow = 0;     // added while the error is negative (2r)
    int32_t errorIncHigh = 0;    // added, with one extra source sample, otherwise (2(r - n))
    int32_t stepWhole = 0;       // whole source samples per output sample
    int32_t position = 0;        // current source sample
    int32_t remaining = 0;       // output samples still to play; the sound loops until then
    int32_t pitch = 256;         // 256 = the sample's own speed
    int32_t volumeShift = 0;     // contributions are shifted right by its low byte
    int32_t priority = 0;        // 0 ... 255; a new sound needs at least this to take over
    int32_t chainCount = 0;      // samples waiting in `chain`
    const SoundSample* chain[kMaxChain] = {};  // played one after another when this one ends
    VoiceFinish onFinish = nullptr;  // called when the voice ends; may be null
    int32_t enabled = 1;         // 0 mutes the voice without stopping it
};

// The device's output format (what the wave-out device is asked for).
struct WaveFormat {
    uint16_t formatTag = 1;          // PCM
    uint16_t channels = 1;
    uint32_t samplesPerSecond = kSoundRate;
    uint32_t bytesPerSecond = kSoundRate;
    uint16_t blockAlign = 1;
    uint16_t bitsPerSample = 8;
};

// The one mixer of the system.
struct SoundMixer {
    int32_t state = 0;          // 1 when sound exists (MixerInit ran)
    int32_t initialised = 0;    // 1 when the device can play the format
    int32_t openMark = 0;       // -1 once the device has been opened
    std::vector<Voice> voices;  // voiceCount + 2 records; owned
    int32_t voiceCount = 0;
    std::vector<uint8_t> ring;  // 2^ringShift samples; owned
    int32_t ringShift = 0;
    uint32_t ringMask = 0;      // ring size - 1
    int32_t sampleCount = 0;    // records in use in `samples`
    int32_t deviceOpen = 0;
    std::vector<SoundSample> samples;  // the sound table: kMaxSounds records, in load order
    uint32_t mixPosition = 0;   // device sample position up to which the ring is filled
    int32_t outputBlocks = 0;   // the ring is played as this many equal blocks
    WaveFormat format;
    platform::WindowHandle window = platform::kNoWindow;  // the window given to MixerInit
    // The voice message queue: waiting messages, first first, and the one now playing.
    const SoundSample* messageQueue[kMaxVoiceMessages] = {};
    int32_t messageCount = 0;
    Voice* messageVoice = nullptr;
    uint32_t messageEnd = 0;    // sample position where the last message ended in the ring
    int32_t messageEnded = 0;   // 1 when messageEnd holds such a position
};

// The mixer of the running program.
extern SoundMixer gSoundMixer;

// ---- The sound table.

// Takes the samples of a .wav held in memory: the bytes from offset 44 on, (size - 96) of
// them; no header field is read. False (samples untouched) when the file is shorter than
// that framing, holds no sample at all, or more than kMaxSoundLength.
bool ParseSound(const uint8_t* bytes, size_t size, std::vector<uint8_t>* samples);

// Loads main folder + fileName into the next table record. None when the mixer is not
// initialised, the file is missing or unusable; a 65th sound is a fatal error (none).
SoundSample* LoadSound(SoundMixer& mixer, std::string_view fileName);

// As LoadSound, marking the sound as owned by the scenery's messages.
SoundSample* LoadScenerySound(SoundMixer& mixer, std::string_view fileName);

// Loads the start-up sounds in table order. A missing one keeps its index as an empty
// record (it plays nothing), so the indices after it stay fixed. Returns how many loaded.
int LoadStartupSounds(SoundMixer& mixer);

// The record at `index`, or null when there is none.
SoundSample* SoundAt(SoundMixer& mixer, int index);

// Frees every scenery-owned sound and closes the gaps (later records move down). Voices and
// waiting messages that use a released or moved record are stopped or dropped first.
void ReleaseScenerySounds(SoundMixer& mixer);

// ---- Mixer and device.

// Sets up the mixer with voiceCount voices and a ring of 2^ringShift samples (8 and 16 at
// start-up). A ringShift outside 8 ... 24 leaves `initialised` clear and the mixer silent.
void MixerInit(SoundMixer& mixer, platform::WindowHandle window, int voiceCount, int ringShift);

// Starts the device playing the ring (needs the sound option); a failing open clears
// `initialised`, so the mixer stays silent.
void OpenSoundDevice(SoundMixer& mixer);
void CloseSoundDevice(SoundMixer& mixer);

// The device's sample position, 0 when it is not open.
uint32_t PlaybackPosition(const SoundMixer& mixer);

// Fills the ring up to the sample position target, then serves the voice message queue.
void MixAhead(SoundMixer& mixer, uint32_t target);

// Resets the voices, closes the device and forgets the tables.
void MixerShutdown(SoundMixer& mixer);

// ---- Voices.

// Plays sample in a voice: duration output samples (0 or less: the sample once, looping
// when longer), pitch 256 = own speed, volume / 2048 = right shift, priority 0 ... 255.
// Null when nothing plays (sound off, no voice to take, nothing to play, or it already
// ran out inside the part of the ring already filled).
Voice* PlaySound(SoundMixer& mixer, const SoundSample* sample, int32_t duration, int32_t pitch,
                 int32_t volume, int32_t priority);

// Plays a sound from camera-space (x, y, z), quieter with distance and not at all from a
// squared distance / 32768 of 5000 on.
Voice* PlaySoundAtPoint(SoundMixer& mixer, int32_t x, int32_t y, int32_t z,
                        const SoundSample* sample, int32_t priority);

// The squared distance / 32768 PlaySoundAtPoint judges by (saturating at INT32_MAX).
int32_t PointDistanceSquared(int32_t x, int32_t y, int32_t z);

// Changes a voice's pitch when it moves by 17 or more; this restarts its sample.
void SetVoicePitch(SoundMixer& mixer, Voice* voice, int32_t pitch);

// Mutes (0) or unmutes a voice without stopping it.
void SetVoiceEnabled(SoundMixer& mixer, Voice* voice, int32_t enabled);

// Switches a playing voice to another sample from its start (the followed ship's engine);
// the same sample, a free voice or a sample without data change nothing.
void SetVoiceSample(SoundMixer& mixer, Voice* voice, const SoundSample* sample);

// Queues sample to play in voice after the current one; false when 16 already wait.
bool ChainSound(SoundMixer& mixer, Voice* voice, const SoundSample* sample);

// Ends a voice as when its sound runs out (chained samples included: they are dropped).
void StopVoice(SoundMixer& mixer, Voice* voice);

// ---- Voice messages.

// Appends to the voice message queue; ignored when 32 wait. Messages play one at a time.
void QueueVoiceMessage(SoundMixer& mixer, const SoundSample* sample);

// ---- Engine noise. The universe keeps the voice (its engineVoice) and passes it here.

// Starts the looping engine voice of sound 0 unless the engine-noise option is 4 or more
// (then *engineVoice stays null) or one is already running.
void StartEngineSound(SoundMixer& mixer, Voice** engineVoice);

// Ends the engine voice and forgets it.
void StopEngineSound(SoundMixer& mixer, Voice** engineVoice);

}  // namespace audio
