/*
 * Guards the active backend's audio output with one open flag, so position reads give 0 and
 * closing does nothing while no device is open.
 */
#include "platform/audio.h"

#include "platform/backend.h"

namespace platform {
namespace {
bool gOpen = false;
}

bool OpenAudioDevice(const uint8_t* ring, uint32_t size, int blocks) {
    // Closing comes before the checks, so a rejected ring also leaves no device open.
    if (gOpen) CloseAudioDevice();
    if (!ring || size == 0 || blocks <= 0 || size % static_cast<uint32_t>(blocks) != 0) return false;
    gOpen = ActiveBackend().openAudio(ring, size, blocks);
    return gOpen;
}

uint32_t AudioPlayPosition() { return gOpen ? ActiveBackend().audioPosition() : 0; }

void CloseAudioDevice() {
    if (!gOpen) return;
    ActiveBackend().closeAudio();
    gOpen = false;
}

bool AudioDeviceOpen() { return gOpen; }

}  // namespace platform
