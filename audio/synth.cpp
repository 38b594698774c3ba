#include "audio/synth.h"

#include <algorithm>
#include <cstring>

#include "audio/mixer.h"

namespace audio {
namespace {

// Everything below is integer arithmetic: no libm, no floating point, so the bytes do not
// depend on the machine, the compiler or its flags.

constexpr int kRate = kSoundRate;
constexpr int32_t kOne = 32768;  // 1.0 in the Q15 values below

// Samples in `ms`, rounded down to even so that no file needs a padding sample.
int Ms(int ms) { return ms * kRate / 1000 & ~1; }

// Peak swing of each kind of sound, of the 127 a byte holds. Engine, shots and a near blast
// at once stay well inside it; the radio voice sits above the shots so it is understood.
constexpr int32_t kPeakEngine = 24;
constexpr int32_t kPeakShot = 26;
constexpr int32_t kPeakHit = 30;
constexpr int32_t kPeakBlast = 34;
constexpr int32_t kPeakLargeBlast = 40;
constexpr int32_t kPeakAlarm = 28;
constexpr int32_t kPeakVoice = 36;

// The effects' own noise source (the game's generator is left alone).
struct Noise {
    uint32_t state;
    int32_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>(state >> 16) - 32768;
    }
};

// Sine of a 32-bit phase (a whole turn = 2^32), Q15, by Bhaskara's rational approximation.
int32_t Sine(uint32_t phase) {
    int64_t p = phase >> 21;  // 0 ... 2047
    int64_t h = p & 1023;
    int64_t u = h * (1024 - h);
    int32_t y = static_cast<int32_t>(32767 * 16 * u / (5 * 1024 * 1024 - 4 * u));
    return p >= 1024 ? -y : y;
}

int32_t Saw(uint32_t phase) { return static_cast<int32_t>(phase >> 16) - 32768; }
int32_t Square(uint32_t phase) { return phase < 0x80000000u ? 26000 : -26000; }

// Phase step per sample for a frequency in millihertz.
uint32_t Step(int64_t milliHz) {
    return static_cast<uint32_t>((milliHz << 32) / (int64_t{kRate} * 1000));
}

int64_t Lerp(int64_t a, int64_t b, int64_t t, int64_t n) { return a + (b - a) * t / n; }

// Q15 fall from 1 at t = 0 to 0 at t = n, raised to `power`.
int32_t Decay(int64_t t, int64_t n, int power) {
    int64_t e = kOne;
    int64_t lin = (n - std::min(t, n)) * kOne / n;
    for (int i = 0; i < power; ++i) e = e * lin >> 15;
    return static_cast<int32_t>(e);
}

// Q15 rise over `samples`, then 1.
int32_t Attack(int64_t t, int64_t samples) {
    return t >= samples ? kOne : static_cast<int32_t>(t * kOne / samples);
}

int32_t Mul(int64_t a, int64_t b) { return static_cast<int32_t>(a * b >> 15); }

// One-pole low-pass; a is its coefficient, Q16 (65536 passes everything).
struct Lowpass {
    int32_t y = 0;
    int32_t Run(int32_t x, int64_t a) {
        y += static_cast<int32_t>((static_cast<int64_t>(x) - y) * a >> 16);
        return y;
    }
};

uint8_t ToByte(int32_t s) {
    return static_cast<uint8_t>(std::clamp((s >> 8) + 128, 1, 255));
}

std::vector<uint8_t> ToBytes(const std::vector<int32_t>& s) {
    std::vector<uint8_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = ToByte(s[i]);
    return out;
}

// The signal scaled so that its largest swing from silence is `peak` (of the 127 a byte
// holds). The mixer adds its voices without scaling them, so each effect's peak is chosen
// against the others: a battle's loudest moments must stay inside the byte.
std::vector<uint8_t> Levelled(std::vector<int32_t> s, int32_t peak) {
    int64_t largest = 0;
    for (int32_t v : s) largest = std::max<int64_t>(largest, v < 0 ? -int64_t{v} : v);
    if (largest > 0) {
        for (int32_t& v : s) v = static_cast<int32_t>(int64_t{v} * peak * 256 / largest);
    }
    return ToBytes(s);
}

// For looping sounds: runs `filter` over the signal twice and keeps the second pass, so the
// filter's state where the loop restarts continues where it ended.
template <typename Filter>
std::vector<int32_t> Seamless(const std::vector<int32_t>& in, Filter filter) {
    std::vector<int32_t> out(in.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = filter(in[i]);
    }
    return out;
}

// ---- The effects.

// 90 Hz saw over a 45 Hz pulse and low rumble noise; every part repeats within the loop.
std::vector<uint8_t> Engine3() {
    const int n = 22050;  // one second: 90 periods of 245 samples (even: no padding)
    Noise noise{0x5EED0001u};
    std::vector<int32_t> raw(n);
    Lowpass rumble;
    std::vector<int32_t> noiseRaw(n);
    for (int t = 0; t < n; ++t) noiseRaw[t] = noise.Next();
    std::vector<int32_t> rumbled = Seamless(noiseRaw, [&](int32_t x) { return rumble.Run(x, 3000); });
    for (int t = 0; t < n; ++t) {
        int32_t saw = (t % 245) * 65535 / 245 - 32768;
        int32_t sub = (t % 490) < 245 ? 20000 : -20000;
        raw[t] = Mul(saw, 11000) + Mul(sub, 9000) + rumbled[t] * 3;
    }
    Lowpass tone;
    return Levelled(Seamless(raw, [&](int32_t x) { return tone.Run(x, 9000); }), kPeakEngine);
}

// 150 Hz pulse with a 450 Hz edge, throbbing ten times a second.
std::vector<uint8_t> Engine1() {
    const int n = 22050;  // 150 periods of 147, 450 of 49, 10 of 2205
    std::vector<int32_t> raw(n);
    for (int t = 0; t < n; ++t) {
        int32_t pulse = (t % 147) < 44 ? 24000 : -10000;
        int32_t edge = (t % 49) * 65535 / 49 - 32768;
        uint32_t throbPhase = static_cast<uint32_t>((static_cast<uint64_t>(t) << 32) / 2205);
        int32_t throb = 26000 + Mul(Sine(throbPhase), 6500);
        raw[t] = Mul(Mul(pulse, 16000) + Mul(edge, 5000), throb);
    }
    Lowpass tone;
    return Levelled(Seamless(raw, [&](int32_t x) { return tone.Run(x, 14000); }), kPeakEngine);
}

// A falling square-wave zap.
std::vector<uint8_t> Photon() {
    const int n = Ms(220);
    std::vector<int32_t> s(n);
    uint32_t phase = 0;
    Lowpass soft;
    for (int t = 0; t < n; ++t) {
        int32_t fall = Decay(t, n, 2);
        phase += Step(400000 + int64_t{1800000} * fall / kOne);
        int32_t env = Mul(Attack(t, Ms(2)), Decay(t, n, 2));
        s[t] = soft.Run(Mul(Square(phase), env), 36000);
    }
    return Levelled(s, kPeakShot);
}

// A softer, longer shot with vibrato.
std::vector<uint8_t> Photon2() {
    const int n = Ms(300);
    std::vector<int32_t> s(n);
    uint32_t phase = 0, vibrato = 0;
    for (int t = 0; t < n; ++t) {
        vibrato += Step(30000);
        int64_t f = 250000 + int64_t{1250000} * Decay(t, n, 2) / kOne;
        f += f * Sine(vibrato) / kOne * 8 / 100;
        phase += Step(f);
        int32_t wave = Mul(Sine(phase), 20000) + Mul(Saw(phase), 12000);
        s[t] = Mul(wave, Mul(Attack(t, Ms(3)), Decay(t, n, 1)));
    }
    return Levelled(s, kPeakShot);
}

// Noise darkening as it fades; `deep` adds a second filter stage and a sinking rumble.
std::vector<uint8_t> Explosion(int ms, uint32_t seed, bool deep) {
    const int n = Ms(ms);
    Noise noise{seed};
    Lowpass first, second;
    std::vector<int32_t> s(n);
    uint32_t rumble = 0;
    for (int t = 0; t < n; ++t) {
        int64_t a = deep ? Lerp(23000, 1000, t, n) : Lerp(29500, 2000, t, n);
        int32_t x = first.Run(noise.Next(), a);
        if (deep) x = second.Run(x, Lerp(40000, 6000, t, n)) * 3 / 2;
        int32_t env = Mul(Attack(t, Ms(5)), Decay(t, n, 2));
        int32_t v = Mul(x, env) * 2;
        if (deep) {
            rumble += Step(Lerp(48000, 30000, t, n));
            v += Mul(Sine(rumble), Mul(Decay(t, n, 2), 14000));
        }
        s[t] = v;
    }
    return Levelled(s, deep ? kPeakLargeBlast : kPeakBlast);
}

// A rising whoosh with a climbing tone under it.
std::vector<uint8_t> Missile() {
    const int n = Ms(900);
    Noise noise{0x5EED0003u};
    Lowpass air;
    std::vector<int32_t> s(n);
    uint32_t phase = 0;
    for (int t = 0; t < n; ++t) {
        int32_t x = air.Run(noise.Next(), Lerp(2000, 23000, t, n)) * 2;
        phase += Step(Lerp(180000, 520000, t, n));
        int32_t release = t < n - Ms(300) ? kOne : Decay(t - (n - Ms(300)), Ms(300), 2);
        int32_t env = Mul(Attack(t, Ms(150)), release);
        s[t] = Mul(x + Mul(Sine(phase), 8000), env);
    }
    return Levelled(s, kPeakShot);
}

// Four beeps, high and low by turns.
std::vector<uint8_t> MissileAlarm() {
    const int beep = Ms(100), n = 8 * beep;
    std::vector<int32_t> s(n, 0);
    uint32_t phase = 0;
    for (int t = 0; t < n; ++t) {
        int slot = t / beep, in = t % beep;
        if (slot % 2) continue;
        phase += Step(slot % 4 == 0 ? 1320000 : 990000);
        int32_t edge = std::min(Attack(in, 60), Attack(beep - in, 60));
        s[t] = Mul(Square(phase), Mul(edge, 22000));
    }
    return Levelled(s, kPeakAlarm);
}

// A short bright blip.
std::vector<uint8_t> Select() {
    const int n = Ms(70);
    std::vector<int32_t> s(n);
    uint32_t a = 0, b = 0;
    for (int t = 0; t < n; ++t) {
        a += Step(1760000);
        b += Step(2640000);
        int32_t env = Mul(Attack(t, 20), Decay(t, n, 2));
        s[t] = Mul(Mul(Sine(a), 20000) + Mul(Sine(b), 10000), env);
    }
    return Levelled(s, kPeakAlarm);
}

// A crack of noise over a thump; `heavy` is the missile's, longer with a metallic ring.
std::vector<uint8_t> Hit(bool heavy) {
    const int n = heavy ? Ms(500) : Ms(200);
    Noise noise{heavy ? 0x5EED0005u : 0x5EED0004u};
    Lowpass crack;
    std::vector<int32_t> s(n);
    uint32_t thump = 0, ring = 0;
    for (int t = 0; t < n; ++t) {
        int64_t a = heavy ? Lerp(16000, 3300, t, n) : 20000;
        int32_t x = Mul(crack.Run(noise.Next(), a) * 2, Decay(t, n, heavy ? 2 : 3));
        thump += Step(heavy ? Lerp(70000, 40000, t, n) : Lerp(120000, 60000, t, n));
        x += Mul(Sine(thump), Mul(Decay(t, n, 2), heavy ? 23000 : 20000));
        if (heavy) {
            ring += Step(530000);
            x += Mul(Sine(ring), Mul(Decay(t, n, 4), 6500));
        }
        s[t] = Mul(x, Attack(t, 30));
    }
    return Levelled(s, heavy ? kPeakBlast : kPeakHit);
}

// ---- Reading little-endian fields.

uint32_t Get32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Writes little-endian fields into a buffer sized beforehand.
struct Writer {
    uint8_t* at;
    void U32(uint32_t x) {
        for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(x >> (8 * i));
    }
    void U16(uint16_t x) {
        *at++ = static_cast<uint8_t>(x);
        *at++ = static_cast<uint8_t>(x >> 8);
    }
    void Bytes(const void* data, size_t n) {
        std::memcpy(at, data, n);
        at += n;
    }
    void Tag(const char* tag) { Bytes(tag, 4); }
};

}  // namespace

std::vector<uint8_t> FrameWave(const std::vector<uint8_t>& samples) {
    uint32_t n = static_cast<uint32_t>(samples.size() + samples.size() % 2);
    std::vector<uint8_t> file(n + kWaveFramingBytes, 128);
    Writer w{file.data()};
    w.Tag("RIFF");
    w.U32(static_cast<uint32_t>(file.size() - 8));
    w.Tag("WAVE");
    w.Tag("fmt ");
    w.U32(16);
    w.U16(1);      // PCM
    w.U16(1);      // mono
    w.U32(kRate);  // samples per second
    w.U32(kRate);  // bytes per second
    w.U16(1);      // block align
    w.U16(8);      // bits per sample
    w.Tag("data");
    w.U32(n);
    if (!samples.empty()) w.Bytes(samples.data(), samples.size());
    w.at = file.data() + kWaveHeaderBytes + n;  // past the padding sample, if any
    w.Tag("LIST");
    w.U32(kWaveTrailerBytes - 8);
    w.Tag("INFO");
    w.Tag("ISFT");
    w.U32(32);
    char software[32] = "orvex-tool sound";
    w.Bytes(software, sizeof(software));
    return file;
}

bool ReadPcmWave(const uint8_t* bytes, size_t size, std::vector<uint8_t>* samples,
                 std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) || std::memcmp(bytes + 8, "WAVE", 4)) {
        return fail("not a RIFF/WAVE file");
    }
    bool haveFormat = false;
    uint16_t bits = 0;
    size_t at = 12;
    while (size - at >= 8) {
        const uint8_t* chunk = bytes + at;
        uint32_t length = Get32(chunk + 4);
        if (length > size - at - 8) return fail("a chunk runs past the end of the file");
        const uint8_t* body = chunk + 8;
        if (!std::memcmp(chunk, "fmt ", 4)) {
            if (length < 16) return fail("format chunk too short");
            if (Get16(body) != 1) return fail("not plain PCM");
            if (Get16(body + 2) != 1) return fail("not mono");
            if (Get32(body + 4) != static_cast<uint32_t>(kRate)) return fail("not 22,050 Hz");
            bits = Get16(body + 14);
            if (bits != 8 && bits != 16) return fail("not 8 or 16 bits per sample");
            haveFormat = true;
        } else if (!std::memcmp(chunk, "data", 4)) {
            if (!haveFormat) return fail("data before the format chunk");
            std::vector<uint8_t> out;
            if (bits == 8) {
                out.assign(body, body + length);
            } else {
                out.resize(length / 2);
                for (size_t i = 0; i < out.size(); ++i) {
                    int32_t v = static_cast<int16_t>(Get16(body + 2 * i));
                    out[i] = static_cast<uint8_t>(std::clamp((v + 32768 + 128) >> 8, 0, 255));
                }
            }
            if (out.empty()) return fail("no samples");
            *samples = std::move(out);
            return true;
        }
        at += 8 + length + (length & 1);
        if (at > size) break;
    }
    return fail("no data chunk");
}

std::vector<uint8_t> SynthesiseEffect(int index) {
    switch (index) {
        case kSoundEngine3: return Engine3();
        case kSoundPhoton: return Photon();
        case kSoundExplosion1: return Explosion(1000, 0x5EED0002u, false);
        case kSoundMissile: return Missile();
        case kSoundMissileAlarm: return MissileAlarm();
        case kSoundSelect: return Select();
        case kSoundExplosion2: return Explosion(1800, 0x5EED0006u, true);
        case kSoundHit: return Hit(false);
        case kSoundEngine1: return Engine1();
        case kSoundPhoton2: return Photon2();
        case kSoundMissileHit: return Hit(true);
        default: return {};
    }
}

std::vector<uint8_t> SynthesiseBeeps(std::string_view text) {
    std::vector<int32_t> s;
    Noise noise{0x5EED0100u};
    auto click = [&] {
        for (int t = 0; t < Ms(12); ++t) s.push_back(Mul(noise.Next(), Decay(t, Ms(12), 2)) / 2);
        s.insert(s.end(), static_cast<size_t>(Ms(40)), 0);
    };
    click();
    int words = 0;
    size_t i = 0;
    while (i < text.size() && words < 12) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        uint32_t hash = 0;
        while (i < text.size() && text[i] != ' ') hash = hash * 31 + static_cast<uint8_t>(text[i++]);
        if (i == start) break;
        ++words;
        int length = static_cast<int>(std::min<size_t>(i - start, 6));
        int n = Ms(90 + 20 * length);
        uint32_t phase = 0, step = Step(500000 + int64_t{hash % 7} * 90000);
        for (int t = 0; t < n; ++t) {
            phase += step;
            int32_t edge = std::min(Attack(t, Ms(5)), Attack(n - t, Ms(10)));
            s.push_back(Mul(Sine(phase), Mul(edge, 20000)));
        }
        s.insert(s.end(), static_cast<size_t>(Ms(50)), 0);
    }
    click();
    return Levelled(s, kPeakVoice);
}

}  // namespace audio
