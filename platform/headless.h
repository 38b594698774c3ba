// The headless backend: the whole platform without a display or a sound card. Time is a
// virtual millisecond clock that only moves when a test or tool advances it; input is
// scripted; presented frames stay readable; message boxes are recorded and answered by
// themselves; the audio device consumes its ring as virtual time passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace platform::headless {

// Back to a clean start: clock 0, no windows, timers, boxes, audio or captures.
void Reset();

// Moves the virtual clock forward by `ms`, firing each timer at its own expiry time in
// expiry order and delivering the messages that result, then delivers what is queued.
void AdvanceTime(uint32_t ms);

// Sets the virtual clock (for the 32-bit wrap); timers keep their distances.
void SetTime(uint32_t now);

// Scripted input, delivered as the SDL backend would deliver real input.
void PressKey(int virtualKey);
void ReleaseKey(int virtualKey);
void Pointer(PointerEvent event, int screenX, int screenY);

struct BoxRecord {
    WindowHandle owner = kNoWindow;
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    unsigned flags = 0;
    int answer = 0;
};
// The message boxes shown since the last Reset, in order.
const std::vector<BoxRecord>& MessageBoxes();
// Answers for the next boxes, first in first out; without one a box gets its first button.
void QueueBoxAnswer(int answer);
// Also print each box on stderr (tools do, so their users see failures).
void EchoMessageBoxes(bool on);

bool FullScreenRequested();

// How many times the screen was presented to.
int PresentCount();

// While on, opening the audio device fails, as on a machine without a sound card.
void RefuseAudioDevice(bool on);

// Starts keeping what the audio device plays; WriteAudioWav writes it as a WAV file.
void CaptureAudio(bool on);
const std::vector<uint8_t>& CapturedAudio();
bool WriteAudioWav(std::string_view path);

}  // namespace platform::headless
