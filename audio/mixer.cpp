/*
 * Mixes 8-bit sounds in software into a ring that the platform's audio device plays from.
 * MixerInit comes first, since it sizes the sound table, the voices and the ring; sounds can then
 * be loaded, and OpenSoundDevice starts playback. MixAhead carries the enabled voices forward to a
 * target position and then starts queued messages. A new sound is also added at once to the part
 * of the ring that is filled but not yet played, so it need not wait for the next MixAhead.
 * Voices, chains and the message queue point into the sound table, so ReleaseScenerySounds has to
 * adjust them when it compacts that table.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "foundation/engine.h"
#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/log.h"

namespace audio {

const char* const kStartupSoundFiles[kStartupSoundCount] = {
    "engine3.wav", "photon.wav", "xpld01.wav",  "missile.wav", "alertmis.wav", "selobj.wav",
    "xpld02.wav",  "hit.wav",    "engine1.wav", "photon2.wav", "hitmisil.wav",
};

SoundMixer gSoundMixer;

namespace {

constexpr const char* kSource = "Snd";
constexpr int kMixChunk = 1024;  // output samples summed per pass over the voices
constexpr int kMinRingShift = 8;
constexpr int kMaxRingShift = 24;

// The platform device plays exactly one format: the mixer's.
static_assert(WaveFormat{}.formatTag == 1 && WaveFormat{}.channels == 1 &&
              WaveFormat{}.samplesPerSecond == platform::kAudioRate &&
              WaveFormat{}.bitsPerSample == 8);

bool SoundOn() { return foundation::gEngine.sound != 0; }

void Fatal(const char* message, int line) {
    foundation::FatalError(message, kSource, line);
}

bool Playable(const SoundSample* s) {
    return s && s->length > 0 && !s->data.empty();
}

// Where the sample restarts: its loop length, never past its data.
int32_t LoopEnd(const SoundSample& s) {
    return std::min<int32_t>(s.loopLength, static_cast<int32_t>(s.data.size()));
}

int ShiftOf(const Voice& v) {
    // Only the low byte counts; from 31 on an 8-bit signed value is already 0 or -1.
    return std::min(v.volumeShift & 255, 31);
}

// The Bresenham set-up for the voice's sample and pitch; also rewinds to the start.
void SetUpStepping(Voice& v) {
    // Pitch 256 is the sample's own speed. With n = 1000 and pitch 384, a = 1500: stepWhole is 1,
    // the remainder 500, stepError 0 and the increments 1000 and -1000, so the voice moves by 2
    // and 1 in turn, 1.5 on average, without fractions. The products are 64-bit because length
    // times pitch can pass 32 bits.
    int64_t n = v.sample ? v.sample->length : 0;
    int64_t p = std::max<int32_t>(v.pitch, 0);  // a negative pitch would walk off the data
    v.position = 0;
    if (n <= 0) {
        v.stepWhole = v.stepRemainder = v.stepError = v.errorIncLow = v.errorIncHigh = 0;
        return;
    }
    int64_t a = (n * p) >> 8;
    int64_t r = a % n;
    v.stepWhole = static_cast<int32_t>(a / n);
    v.stepRemainder = static_cast<int32_t>(r);
    v.stepError = static_cast<int32_t>(2 * r - n);
    v.errorIncLow = static_cast<int32_t>(2 * r);
    v.errorIncHigh = static_cast<int32_t>(2 * (r - n));
}

// One output sample of a voice: its contribution, the voice moved on. loopEnd > 0.
inline int32_t Advance(Voice& v, const uint8_t* data, int32_t loopEnd, int shift) {
    if (v.position >= loopEnd) SetUpStepping(v);
    // Samples are unsigned around 128, so the silence level comes off before the volume shift: a
    // byte of 192 with shift 1 adds (192 - 128) >> 1 = 32.
    int32_t c = (static_cast<int32_t>(data[v.position]) - 128) >> shift;
    if (v.stepError >= 0) {
        v.stepError += v.errorIncHigh;
        v.position += 1;
    } else {
        v.stepError += v.errorIncLow;
    }
    v.position += v.stepWhole;
    return c;
}

// A null sample is what marks a voice as free to StartVoice. Clearing messageVoice as well lets
// ServeVoiceMessages start the next message.
void FreeVoice(SoundMixer& mixer, Voice& v) {
    v.sample = nullptr;
    v.enabled = 0;
    v.chainCount = 0;
    if (mixer.messageVoice == &v) mixer.messageVoice = nullptr;
}

// The sound of a voice ran out: the next chained sample, or the voice is free.
void EndVoice(SoundMixer& mixer, Voice& v) {
    // The chain is a queue with its head at index 0. The next sample takes over the same voice
    // with its pitch, volume and priority, but the stepping depends on the sample's length and
    // must be worked out again. Entries without data are passed over.
    while (v.chainCount > 0) {
        const SoundSample* next = v.chain[0];
        std::memmove(&v.chain[0], &v.chain[1], sizeof(v.chain[0]) * (kMaxChain - 1));
        v.chain[kMaxChain - 1] = nullptr;
        --v.chainCount;
        if (!Playable(next)) continue;
        v.sample = next;
        SetUpStepping(v);
        v.remaining = next->length;
        return;
    }
    // The callback runs after the voice is freed, so it is handed a voice without a sample.
    VoiceFinish finish = v.onFinish;
    FreeVoice(mixer, v);
    if (finish) finish(&v);
}

// Adds `count` output samples of one voice into acc, whose first is ring position q0,
// ending (or chaining) the voice on the way.
void MixVoice(SoundMixer& mixer, Voice& v, int32_t* acc, int count, uint32_t q0) {
    // A voice that is not enabled is passed over without using up its remaining time, so it later
    // resumes where it stood. The loop goes round again when a chained sample takes over in
    // mid-chunk, and that sample begins at output i, without a gap.
    int i = 0;
    while (i < count && v.sample && v.enabled) {
        const SoundSample& s = *v.sample;
        int32_t loopEnd = LoopEnd(s);
        if (loopEnd <= 0) return;  // a sample without data keeps its place but is not heard
        const uint8_t* data = s.data.data();
        int shift = ShiftOf(v);
        // remaining counts output samples, not data samples. The floor of 1 makes each round
        // progress even when remaining is 0 or less.
        int run = static_cast<int>(std::min<int64_t>(count - i, std::max(v.remaining, 1)));
        int end = i + run;
        if (v.stepWhole == 1 && v.stepRemainder == 0) {
            // Own speed: straight runs of the data between restarts.
            while (i < end) {
                if (v.position >= loopEnd) SetUpStepping(v);
                int seg = std::min(end - i, loopEnd - v.position);
                const uint8_t* src = data + v.position;
                int32_t* dst = acc + i;
                for (int j = 0; j < seg; ++j) dst[j] += (static_cast<int32_t>(src[j]) - 128) >> shift;
                v.position += seg;
                i += seg;
            }
        } else {
            int32_t pos = v.position, err = v.stepError;
            const int32_t whole = v.stepWhole, incLow = v.errorIncLow, incHigh = v.errorIncHigh;
            const int64_t stride = int64_t{whole} + 1;  // the most one output sample moves
            while (i < end) {
                if (pos >= loopEnd) {
                    SetUpStepping(v);
                    pos = v.position;
                    err = v.stepError;
                }
                // Output samples that surely stay inside the loop: no restart test in them.
                int64_t safe = (int64_t{loopEnd} - pos + stride - 1) / stride;
                int stop = static_cast<int>(std::min<int64_t>(end, i + std::max<int64_t>(safe, 1)));
                for (; i < stop; ++i) {
                    acc[i] += (static_cast<int32_t>(data[pos]) - 128) >> shift;
                    bool extra = err >= 0;
                    err += extra ? incHigh : incLow;
                    pos += whole + (extra ? 1 : 0);
                }
            }
            // The loop worked on local copies; they go back before EndVoice or the next chunk uses
            // the voice.
            v.position = pos;
            v.stepError = err;
        }
        if (v.remaining <= run) {
            v.remaining = 0;
            // Must be read before EndVoice, because freeing the voice clears messageVoice.
            bool message = mixer.messageVoice == &v;
            EndVoice(mixer, v);
            if (message && !v.sample) {
                // The exact position after the message's last sample, which may lie well before
                // the target of this MixAhead; the next message starts from there.
                mixer.messageEnd = q0 + static_cast<uint32_t>(i);
                mixer.messageEnded = 1;
            }
        } else {
            v.remaining -= run;
        }
    }
}

// PlaySound, with the immediate mix starting at *from (when given and inside the filled
// part) instead of the play position. A sound that runs out inside the filled part sets
// *ranOut and stores in *endedAt the position after its last sample.
Voice* StartVoice(SoundMixer& mixer, const SoundSample* sample, int32_t duration, int32_t pitch,
                  int32_t volume, int32_t priority, const uint32_t* from, bool* ranOut,
                  uint32_t* endedAt) {
    // A nullptr result has several causes: the mixer is not ready, the sample has no data, every
    // voice has a higher priority, or the sound was so short that it has already been mixed to its
    // end.
    if (!SoundOn() || mixer.state != 1 || !mixer.initialised || mixer.voiceCount <= 0) return nullptr;
    if (!Playable(sample)) return nullptr;

    Voice* chosen = nullptr;
    for (int k = 0; k < mixer.voiceCount && !chosen; ++k) {
        if (!mixer.voices[k].sample) chosen = &mixer.voices[k];
    }
    if (!chosen) {
        // With no free voice, the lowest priority not above the new one gives way, and among
        // equals the last. For a new priority of 4 against 5, 3 and 3, the third voice is taken;
        // against 5, 6 and 7 the new sound is refused.
        int32_t m = priority;
        for (int k = 0; k < mixer.voiceCount; ++k) {
            if (mixer.voices[k].priority <= m) {
                chosen = &mixer.voices[k];
                m = chosen->priority;
            }
        }
    }
    if (!chosen) return nullptr;
    Voice& v = *chosen;
    if (mixer.messageVoice == &v) mixer.messageVoice = nullptr;  // the message was cut off
    v.sample = sample;
    v.pitch = pitch;
    v.volumeShift = volume >> 11;
    v.priority = priority;
    v.enabled = 1;
    v.chainCount = 0;
    std::fill(std::begin(v.chain), std::end(v.chain), nullptr);
    v.onFinish = nullptr;  // a callback of the voice's previous sound must not fire for this one
    SetUpStepping(v);
    // A duration longer than the sample makes it loop. The count is in output samples whatever the
    // pitch, so at pitch 512 a 1000-sample sound started with duration 0 runs through its data
    // twice.
    v.remaining = duration > 0 ? duration : sample->length;

    if (mixer.deviceOpen) {
        uint32_t end = mixer.mixPosition;
        uint32_t begin = PlaybackPosition(mixer);
        // The difference is taken as signed so that the comparison holds when positions wrap at 32
        // bits. A start that has already been played is ignored in favour of the play position.
        if (from && static_cast<int32_t>(*from - begin) > 0) begin = *from;
        int64_t span = static_cast<int32_t>(end - begin);
        span = std::min<int64_t>(span, static_cast<int64_t>(mixer.ring.size()));
        // When the play position has passed the filled part, the span is negative and q starts at
        // end: nothing is mixed here and the first MixAhead carries the sound.
        uint32_t q = end - static_cast<uint32_t>(std::max<int64_t>(span, 0));
        int32_t loopEnd = LoopEnd(*sample);
        int shift = ShiftOf(v);
        for (; q != end; ++q) {
            uint8_t& cell = mixer.ring[q & mixer.ringMask];
            int32_t c = Advance(v, sample->data.data(), loopEnd, shift);
            // The cell already holds the other voices around 128, so the new contribution is added
            // to it rather than stored over it.
            cell = static_cast<uint8_t>(std::clamp(cell + c, 0, static_cast<int32_t>(kMixCeiling)));
            if (--v.remaining == 0) {
                // FreeVoice is enough here: the chain and the callback were cleared above, so
                // EndVoice would have nothing more to do.
                FreeVoice(mixer, v);
                if (ranOut) *ranOut = true;
                if (endedAt) *endedAt = q + 1;
                return nullptr;
            }
        }
    }
    return &v;
}

void ServeVoiceMessages(SoundMixer& mixer) {
    // One message at a time: while the current one sounds, the queue waits.
    if (mixer.messageVoice && mixer.messageVoice->sample) return;
    mixer.messageVoice = nullptr;
    // A message that runs out inside the filled part lets the next one start right after it.
    while (mixer.messageCount > 0 && !mixer.messageVoice) {
        const SoundSample* next = mixer.messageQueue[0];
        std::memmove(&mixer.messageQueue[0], &mixer.messageQueue[1],
                     sizeof(mixer.messageQueue[0]) * (kMaxVoiceMessages - 1));
        mixer.messageQueue[kMaxVoiceMessages - 1] = nullptr;
        --mixer.messageCount;
        // Right after the previous message when it ended ahead of the play position, so
        // that messages follow each other and never overlap.
        const uint32_t* from = mixer.messageEnded ? &mixer.messageEnd : nullptr;
        bool ranOut = false;
        uint32_t endedAt = 0;
        // Own speed, full volume, priority 5. A message that gets no voice has already left the
        // queue, so it is dropped and the loop tries the next.
        mixer.messageVoice = StartVoice(mixer, next, 0, 256, 0, 5, from, &ranOut, &endedAt);
        // The end position serves one start only; otherwise a much later message would be measured
        // against an old position.
        mixer.messageEnded = 0;
        if (ranOut) {
            mixer.messageEnd = endedAt;
            mixer.messageEnded = 1;
        }
    }
}

// True for a record at index `from` or later that is in use. A sample kept outside the table is
// legal in a voice, and the range test leaves it alone.
bool InTable(const SoundMixer& mixer, const SoundSample* s, int from) {
    if (!s || mixer.samples.empty()) return false;
    const SoundSample* first = mixer.samples.data();
    return s >= first + from && s < first + mixer.sampleCount;
}

}  // namespace

// ---- The sound table.

bool ParseSound(const uint8_t* bytes, size_t size, std::vector<uint8_t>* samples) {
    // No header field is read: the length follows from the file size alone, and a file of exactly
    // kWaveFramingBytes is refused as empty.
    if (!bytes || size < static_cast<size_t>(kWaveFramingBytes)) return false;
    size_t length = size - kWaveFramingBytes;
    if (length == 0 || length > static_cast<size_t>(kMaxSoundLength)) return false;
    samples->assign(bytes + kWaveHeaderBytes, bytes + kWaveHeaderBytes + length);
    return true;
}

SoundSample* LoadSound(SoundMixer& mixer, std::string_view fileName) {
    if (!mixer.initialised) return nullptr;
    if (mixer.sampleCount >= kMaxSounds ||
        mixer.samples.size() < static_cast<size_t>(kMaxSounds)) {
        Fatal("Demasiados sonidos|Too many sounds", __LINE__);
        return nullptr;
    }
    std::string path = foundation::MainFolder();
    path.append(fileName);
    std::vector<uint8_t> bytes;
    if (!foundation::ReadDataFile(path, &bytes, kMaxWaveFileBytes)) return nullptr;
    std::vector<uint8_t> data;
    if (!ParseSound(bytes.data(), bytes.size(), &data)) {
        platform::LogWarning("%s: %zu bytes is no usable sound (needs more than %d)",
                             platform::ShownPath(path).c_str(), bytes.size(), kWaveFramingBytes);
        return nullptr;
    }
    // MixerInit gives the table its full size at once, so filling the next record never
    // reallocates and pointers returned earlier stay valid. Nothing is written before the file has
    // been read and parsed, so a failed load uses up no record.
    SoundSample& s = mixer.samples[mixer.sampleCount];
    s.length = s.loopLength = static_cast<int32_t>(data.size());
    s.data = std::move(data);
    s.sceneryOwned = 0;
    s.index = mixer.sampleCount++;
    return &s;
}

SoundSample* LoadScenerySound(SoundMixer& mixer, std::string_view fileName) {
    SoundSample* s = LoadSound(mixer, fileName);
    if (s) s->sceneryOwned = 1;
    return s;
}

int LoadStartupSounds(SoundMixer& mixer) {
    if (!mixer.initialised) return 0;
    int loaded = 0;
    for (int i = 0; i < kStartupSoundCount; ++i) {
        if (LoadSound(mixer, kStartupSoundFiles[i])) {
            ++loaded;
            continue;
        }
        // LoadSound also fails when the table is full, and then there is no room for a silent
        // record either.
        if (mixer.sampleCount >= kMaxSounds) break;
        platform::LogWarning("sound %s is missing; it stays silent", kStartupSoundFiles[i]);
        // The empty record keeps the later files at the indices that follow from the order of
        // kStartupSoundFiles. Playable refuses it, so playing it does nothing.
        SoundSample& s = mixer.samples[mixer.sampleCount];
        s = SoundSample{};
        s.index = mixer.sampleCount++;
    }
    return loaded;
}

SoundSample* SoundAt(SoundMixer& mixer, int index) {
    if (index < 0 || index >= mixer.sampleCount) return nullptr;
    return &mixer.samples[index];
}

// Records from the first scenery sound on may move or go, so pointers and indices that callers
// hold to them must be fetched again afterwards.
void ReleaseScenerySounds(SoundMixer& mixer) {
    int first = 0;
    while (first < mixer.sampleCount && !mixer.samples[first].sceneryOwned) ++first;
    if (first >= mixer.sampleCount) return;

    // Where each record from `first` on ends up: -1 when released.
    int newIndex[kMaxSounds];
    int w = first;
    // Kept records close up in order. With scenery sounds at 11 and 12 and another sound at 13,
    // first is 11, the new indices are -1, -1 and 11, and w ends at 12, the new count.
    for (int i = first; i < mixer.sampleCount; ++i) {
        newIndex[i] = mixer.samples[i].sceneryOwned ? -1 : w++;
    }
    SoundSample* base = mixer.samples.data();
    // Gives the pointer to a record's new place: unchanged before `first` or outside the table,
    // nullptr when the record is released.
    auto moved = [&](const SoundSample* s) -> const SoundSample* {
        if (!InTable(mixer, s, first)) return s;
        int to = newIndex[s - base];
        return to < 0 ? nullptr : base + to;
    };
    for (Voice& v : mixer.voices) {
        if (!v.sample) continue;
        int kept = 0;
        for (int c = 0; c < v.chainCount; ++c) {
            if (const SoundSample* s = moved(v.chain[c])) v.chain[kept++] = s;
        }
        for (int c = kept; c < kMaxChain; ++c) v.chain[c] = nullptr;
        v.chainCount = kept;
        if (InTable(mixer, v.sample, first)) {
            const SoundSample* s = moved(v.sample);
            if (s) {
                v.sample = s;
            } else {
                v.remaining = 0;
                EndVoice(mixer, v);  // its chain, if any, carries on
            }
        }
    }
    int kept = 0;
    for (int m = 0; m < mixer.messageCount; ++m) {
        if (const SoundSample* s = moved(mixer.messageQueue[m])) mixer.messageQueue[kept++] = s;
    }
    for (int m = kept; m < kMaxVoiceMessages; ++m) mixer.messageQueue[m] = nullptr;
    mixer.messageCount = kept;

    // Going upwards is necessary: a new index is never above the old one, so each move lands on a
    // record already released or moved.
    for (int i = first; i < mixer.sampleCount; ++i) {
        if (newIndex[i] < 0) continue;
        if (newIndex[i] != i) mixer.samples[newIndex[i]] = std::move(mixer.samples[i]);
        mixer.samples[newIndex[i]].index = newIndex[i];
    }
    // Resetting the tail frees its sample data and clears sceneryOwned, which a later LoadSound
    // expects of nothing but sets itself.
    for (int i = w; i < mixer.sampleCount; ++i) mixer.samples[i] = SoundSample{};
    mixer.sampleCount = w;
}

// ---- Mixer and device.

void MixerInit(SoundMixer& mixer, platform::WindowHandle window, int voiceCount, int ringShift) {
    if (mixer.state) MixerShutdown(mixer);
    mixer = SoundMixer{};
    mixer.state = 1;
    mixer.window = window;
    mixer.samples.assign(kMaxSounds, SoundSample{});
    mixer.voiceCount = std::max(voiceCount, 0);
    // Two records more than voiceCount, which the search in StartVoice and the mixing loop do not
    // visit; the vector is therefore never empty after this.
    mixer.voices.assign(static_cast<size_t>(mixer.voiceCount) + 2, Voice{});
    if (ringShift < kMinRingShift || ringShift > kMaxRingShift) {
        // state stays 1 with initialised 0, so loading and playing do nothing, while a later
        // MixerInit can still set everything up.
        platform::LogWarning("sound ring of 2^%d samples refused: no sound", ringShift);
        return;
    }
    mixer.ring.assign(size_t{1} << ringShift, 128);
    mixer.ringShift = ringShift;
    mixer.ringMask = (uint32_t{1} << ringShift) - 1;
    mixer.outputBlocks = kOutputBlocks;
    mixer.initialised = 1;
}

void OpenSoundDevice(SoundMixer& mixer) {
    if (!SoundOn() || mixer.state != 1 || !mixer.initialised || mixer.deviceOpen) return;
    if (mixer.voices.empty()) {
        Fatal(nullptr, __LINE__);
        return;
    }
    // Whatever a previous session left in the ring would be heard before the first tick.
    std::fill(mixer.ring.begin(), mixer.ring.end(), uint8_t{128});
    // The device is given the ring's own memory, so the vector must not be resized while the
    // device is open.
    if (!platform::OpenAudioDevice(mixer.ring.data(), static_cast<uint32_t>(mixer.ring.size()),
                                   mixer.outputBlocks)) {
        platform::LogWarning("the sound device cannot be opened: no sound");
        // Without a device the mixer counts as not set up: loading and playing are refused until
        // MixerInit runs again.
        mixer.initialised = 0;
        return;
    }
    mixer.openMark = -1;
    mixer.mixPosition = 0;
    mixer.deviceOpen = 1;
}

void CloseSoundDevice(SoundMixer& mixer) {
    if (!mixer.deviceOpen) return;
    mixer.deviceOpen = 0;
    platform::CloseAudioDevice();
}

uint32_t PlaybackPosition(const SoundMixer& mixer) {
    if (!mixer.deviceOpen) return 0;
    return platform::AudioPlayPosition();
}

void MixAhead(SoundMixer& mixer, uint32_t target) {
    if (!SoundOn() || mixer.state != 1 || !mixer.initialised || !mixer.deviceOpen) return;
    // Positions wrap at 32 bits: compare by difference.
    int64_t span = static_cast<int32_t>(target - mixer.mixPosition);
    if (span > 0) {
        uint32_t start = mixer.mixPosition;
        // More than a ring's worth would only overwrite itself.
        if (span > static_cast<int64_t>(mixer.ring.size())) {
            span = static_cast<int64_t>(mixer.ring.size());
            // With a ring of 4096, mixPosition 0 and target 10000, mixing starts at 5904. The
            // voices are not moved over the part left out; they go on from where they stood.
            start = target - static_cast<uint32_t>(span);
        }
        int32_t acc[kMixChunk];
        uint8_t* ring = mixer.ring.data();
        for (int64_t done = 0; done < span; done += kMixChunk) {
            int count = static_cast<int>(std::min<int64_t>(kMixChunk, span - done));
            std::fill(acc, acc + count, 0);
            uint32_t q = start + static_cast<uint32_t>(done);
            for (int k = 0; k < mixer.voiceCount; ++k) MixVoice(mixer, mixer.voices[k], acc, count, q);
            for (int j = 0; j < count; ++j) {
                // Clamped once, after all voices are summed in 32 bits, so that loud voices of
                // opposite sign can cancel: 100 and 90 and -80 give 110 + 128 = 238 before the
                // limit.
                int32_t v = std::clamp(acc[j] + 128, 0, static_cast<int32_t>(kMixCeiling));
                ring[(q + static_cast<uint32_t>(j)) & mixer.ringMask] = static_cast<uint8_t>(v);
            }
        }
    }
    // The filled part reaches the target before a message starts, so its immediate mix
    // covers all of it.
    mixer.mixPosition = target;
    ServeVoiceMessages(mixer);
}

void MixerShutdown(SoundMixer& mixer) {
    for (Voice& v : mixer.voices) v = Voice{};
    // The device must close before the reset below, which frees the ring it was given.
    CloseSoundDevice(mixer);
    mixer = SoundMixer{};
}

// ---- Voices.

Voice* PlaySound(SoundMixer& mixer, const SoundSample* sample, int32_t duration, int32_t pitch,
                 int32_t volume, int32_t priority) {
    return StartVoice(mixer, sample, duration, pitch, volume, priority, nullptr, nullptr, nullptr);
}

int32_t PointDistanceSquared(int32_t x, int32_t y, int32_t z) {
    // Gives value squared, divided by 32768, without overflow. Each halving divides the square by
    // 4, so the shift shrinks by 2: 65536 is halved twice to 16384, and 2^28 >> 11 = 131072, the
    // same as 2^32 >> 15.
    auto square = [](int32_t value) -> int64_t {
        int halvings = 0;
        while (value > 32767 || value < -32767) {
            value >>= 1;
            ++halvings;
        }
        int64_t product = static_cast<int64_t>(value) * value;  // below 2^30
        int shift = 15 - 2 * halvings;
        if (shift >= 0) return product >> shift;
        // Far away: the square is at least 2^29 / 2 and only its size matters.
        return std::min<int64_t>(product << std::min(-shift, 32), INT32_MAX);
    };
    int64_t d2 = square(x) + square(y) + square(z);
    return static_cast<int32_t>(std::min<int64_t>(d2, INT32_MAX));
}

Voice* PlaySoundAtPoint(SoundMixer& mixer, int32_t x, int32_t y, int32_t z,
                        const SoundSample* sample, int32_t priority) {
    int32_t d2 = PointDistanceSquared(x, y, z);
    // The cut-off also comes before the multiplication by 32, which could overflow for a point far
    // away.
    if (d2 >= kPositionalCutoff) return nullptr;
    // Half the amplitude for every 64 units of d2.
    return PlaySound(mixer, sample, 0, 256, d2 * 32, priority);
}

void SetVoicePitch(SoundMixer& mixer, Voice* voice, int32_t pitch) {
    if (!voice || mixer.state != 1 || !mixer.initialised || !voice->sample) return;
    if (pitch == voice->pitch) return;
    int64_t change = static_cast<int64_t>(pitch) - voice->pitch;
    // A change of pitch rewinds the sample, so differences up to 16 are ignored. The stored pitch
    // then stays, so small changes add up: from 256, 272 does nothing and 273 takes effect.
    if (change < 17 && change > -17) return;
    if (voice->sample->length == 0) return;
    voice->pitch = pitch;
    SetUpStepping(*voice);
}

// A disabled voice keeps its sample, position and remaining time and still occupies its place,
// though a sound of equal or higher priority may take it.
void SetVoiceEnabled(SoundMixer& mixer, Voice* voice, int32_t enabled) {
    if (!voice || mixer.state != 1) return;
    voice->enabled = enabled ? 1 : 0;
}

void SetVoiceSample(SoundMixer& mixer, Voice* voice, const SoundSample* sample) {
    if (!voice || mixer.state != 1 || !voice->sample || voice->sample == sample) return;
    if (!Playable(sample)) return;
    // Starts the new sample from its beginning at the voice's pitch, but the remaining time and
    // the chain stay as they were.
    voice->sample = sample;
    SetUpStepping(*voice);
}

// False when the voice has already run out, so the caller must then start the sound anew. A
// chained sample plays for its own length once the current one ends.
bool ChainSound(SoundMixer& mixer, Voice* voice, const SoundSample* sample) {
    if (!voice || mixer.state != 1 || !voice->sample || !Playable(sample)) return false;
    if (voice->chainCount >= kMaxChain) return false;
    voice->chain[voice->chainCount++] = sample;
    return true;
}

void StopVoice(SoundMixer& mixer, Voice* voice) {
    if (!voice || !voice->sample) return;
    // With the chain emptied, EndVoice frees the voice and calls its callback instead of moving
    // on. What is already mixed into the ring is still heard.
    voice->chainCount = 0;
    voice->remaining = 0;
    EndVoice(mixer, *voice);
}

// ---- Voice messages.

void QueueVoiceMessage(SoundMixer& mixer, const SoundSample* sample) {
    // Only queues: the message starts at the end of a later MixAhead. When the queue is full the
    // new message is dropped and the waiting ones stay.
    if (!sample || mixer.messageCount >= kMaxVoiceMessages) return;
    mixer.messageQueue[mixer.messageCount++] = sample;
}

// ---- Engine noise.

void StartEngineSound(SoundMixer& mixer, Voice** engineVoice) {
    if (!engineVoice) return;
    int32_t level = foundation::gEngine.engineNoise;
    // Levels 0 to 3 become the volume shift itself: level 2 gives 4096 >> 11 = 2, a quarter of the
    // amplitude. From 4 on the noise is off. Priority 255 keeps sounds of lower priority from
    // taking the voice.
    if (level >= 4) {
        StopEngineSound(mixer, engineVoice);
        return;
    }
    if (*engineVoice) return;
    level = std::max(level, 0);
    *engineVoice = PlaySound(mixer, SoundAt(mixer, kSoundEngine3), kEngineDuration, 256,
                             level * 2048, 255);
}

void StopEngineSound(SoundMixer& mixer, Voice** engineVoice) {
    if (!engineVoice || !*engineVoice) return;
    StopVoice(mixer, *engineVoice);
    *engineVoice = nullptr;
}

}  // namespace audio
