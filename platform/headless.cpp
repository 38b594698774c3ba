/*
 * Runs the platform on simulated time: one shared State holds a 64-bit millisecond clock, and
 * MoveClock also lets an open audio device consume its ring up to the new time. AdvanceTime steps
 * the clock from timer to timer, and the sleep and message pump callbacks move it too, so nothing
 * here waits in real time. The callbacks are gathered in kHeadless, which is the active backend
 * while no other is set. Message boxes take their answers from a queue and are recorded.
 */
#include "platform/headless.h"

#include <cstdio>
#include <deque>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/dialogs.h"
#include "platform/files_native.h"

namespace platform {
namespace headless {
namespace {

struct AudioState {
    // Borrowed from the caller of OpenAudio, so it must stay valid until CloseAudio, which may
    // read it one last time.
    const uint8_t* ring = nullptr;
    uint32_t size = 0;
    uint64_t openedAt = 0;  // virtual ms
    uint64_t consumed = 0;  // samples handed to the "speaker"
    bool open = false;
    bool refuse = false;
    bool capture = false;
    std::vector<uint8_t> captured;
};

struct State {
    uint64_t now = 0;  // virtual ms, unwrapped
    std::vector<BoxRecord> boxes;
    std::deque<int> answers;
    bool echo = false;
    bool fullScreen = false;
    int presents = 0;
    AudioState audio;
};

State& S() {
    static State state;
    return state;
}

// Callers pass the whole time since opening, not each step, so the rounding down to whole samples
// does not add up over many small moves.
uint64_t SamplesAt(uint64_t ms) { return ms * kAudioRate / 1000; }

// The device plays on by itself: whenever time moves, what it played meanwhile is consumed.
void Consume() {
    AudioState& a = S().audio;
    if (!a.open) return;
    uint64_t target = SamplesAt(S().now - a.openedAt);
    if (a.capture) {
        // Samples are one byte each and the index wraps: with a ring of 100 bytes, sample 250 is
        // read from offset 50. The ring is read as it stands now, so a jump longer than the ring
        // repeats its bytes.
        for (uint64_t s = a.consumed; s < target; ++s) a.captured.push_back(a.ring[s % a.size]);
    }
    a.consumed = target;
}

void MoveClock(uint64_t to) {
    S().now = to;
    Consume();
}

uint32_t Tick() { return static_cast<uint32_t>(S().now); }
void SleepFor(uint32_t ms) { MoveClock(S().now + ms); }
void Screen(const uint32_t*) { ++S().presents; }

int Box(WindowHandle owner, const std::string& text, const std::string& caption, unsigned flags) {
    State& s = S();
    int answer;
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    } else {
        unsigned buttons = flags & 0x0F;
        answer = buttons == kBoxYesNo || buttons == kBoxYesNoCancel ? 6 : 1;
    }
    if (s.echo) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    s.boxes.push_back({owner, text, caption, flags, answer});
    return answer;
}

void FullScreen(bool on) { S().fullScreen = on; }

bool OpenAudio(const uint8_t* ring, uint32_t size, int) {
    AudioState& a = S().audio;
    if (a.refuse) return false;
    a.ring = ring;
    a.size = size;
    a.openedAt = S().now;
    a.consumed = 0;
    a.open = true;
    return true;
}

uint32_t AudioPosition() {
    Consume();
    return static_cast<uint32_t>(S().audio.consumed);
}

void CloseAudio() {
    // Must come before the device is marked closed, or Consume would return at once and the last
    // samples would be lost.
    Consume();
    S().audio.open = false;
    S().audio.ring = nullptr;
}

void Pump(uint32_t ms) { AdvanceTime(ms); }

constexpr Backend kHeadless{
    .name = "headless",
    .tickCount = Tick,
    .sleep = SleepFor,
    .screenUpdated = Screen,
    .messageBox = Box,
    .setFullScreen = FullScreen,
    .confineCursor = nullptr,
    .openAudio = OpenAudio,
    .audioPosition = AudioPosition,
    .closeAudio = CloseAudio,
    .pumpMessages = Pump,
};

}  // namespace

// The device is closed before the state that holds its ring is replaced. Of that state only the
// echo setting survives, so RefuseAudioDevice, CaptureAudio and queued answers have to be set
// again after a Reset.
void Reset() {
    CloseAudioDevice();
    bool echo = S().echo;
    S() = State{};
    S().echo = echo;
    ResetWindows();
}

void AdvanceTime(uint32_t ms) {
    // Fixed before messages go out, so a handler that sleeps uses up part of `ms` instead of
    // extending it.
    uint64_t target = S().now + ms;
    DeliverMessages();
    for (;;) {
        int64_t wait = MillisecondsToNextTimer();
        // A timer due exactly at the target still fires: with timers due in 10 and 25 ms, a move
        // by 25 stops at both.
        if (wait < 0 || S().now + static_cast<uint64_t>(wait) > target) break;
        MoveClock(S().now + static_cast<uint64_t>(wait));
        FireDueTimers();
        DeliverMessages();
    }
    MoveClock(target);
    DeliverMessages();
}

void SetTime(uint32_t now) {
    // Keep the unwrapped clock monotonic: move forward to the next time the low 32 bits read `now`.
    uint64_t current = S().now;
    // With the clock at 0x100000005, a `now` of 3 first gives 0x100000003, which is in the past,
    // so 2^32 is added. The clock moves here without firing timers.
    uint64_t next = (current & ~uint64_t{0xFFFFFFFF}) | now;
    if (next < current) next += uint64_t{1} << 32;
    MoveClock(next);
}

void PressKey(int virtualKey) { DeliverKey(virtualKey, true); }
void ReleaseKey(int virtualKey) { DeliverKey(virtualKey, false); }
void Pointer(PointerEvent event, int screenX, int screenY) {
    DeliverPointer(event, screenX, screenY);
}

const std::vector<BoxRecord>& MessageBoxes() { return S().boxes; }
void QueueBoxAnswer(int answer) { S().answers.push_back(answer); }
void EchoMessageBoxes(bool on) { S().echo = on; }
bool FullScreenRequested() { return S().fullScreen; }
int PresentCount() { return S().presents; }

void RefuseAudioDevice(bool on) { S().audio.refuse = on; }

void CaptureAudio(bool on) { S().audio.capture = on; }
const std::vector<uint8_t>& CapturedAudio() {
    Consume();
    return S().audio.captured;
}

bool WriteAudioWav(std::string_view path) {
    const std::vector<uint8_t>& data = CapturedAudio();
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    auto put16 = [](std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    std::vector<uint8_t> file;
    auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
    tag("RIFF");
    // 36 is the rest of the header after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data chunk's tag and size.
    put32(file, static_cast<uint32_t>(36 + data.size()));
    tag("WAVE");
    tag("fmt ");
    put32(file, 16);
    put16(file, 1);           // PCM
    put16(file, 1);           // mono
    put32(file, kAudioRate);  // samples per second
    put32(file, kAudioRate);  // bytes per second
    put16(file, 1);           // block align
    put16(file, 8);           // bits per sample
    tag("data");
    put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return native::WriteWhole(std::string(path), file.data(), file.size());
}

}  // namespace headless

namespace {
const Backend* gActive = nullptr;
}

const Backend& HeadlessBackend() { return headless::kHeadless; }
const Backend& ActiveBackend() { return gActive ? *gActive : headless::kHeadless; }
void SetActiveBackend(const Backend* backend) { gActive = backend; }

}  // namespace platform
