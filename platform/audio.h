// The audio device: one 22,050 Hz, 8-bit, mono output that plays a ring of bytes endlessly
// and reports how far it has played. The mixer writes ahead of the play position; the
// device never calls back into the system.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr int kAudioRate = 22050;

// Starts playing `ring` (`size` bytes, played as `blocks` equal blocks) from its start.
// False when no device can be opened; the system then runs silent.
bool OpenAudioDevice(const uint8_t* ring, uint32_t size, int blocks);

// Samples played since the device was opened (wraps at 32 bits).
uint32_t AudioPlayPosition();

// Stops and closes the device; the ring is no longer read after this returns.
void CloseAudioDevice();

bool AudioDeviceOpen();

}  // namespace platform
