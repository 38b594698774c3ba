// The simulation's sound: switching the mixer and the engine voice on and off with the
// timer and the pause, the engine noise of the followed ship, the mixer's advance after
// each tick and the voice messages. All of it goes to the program's one mixer.
#pragma once

#include <cstdint>

#include "foundation/math.h"

namespace sim {

struct Universe;

// Sound on (when the options allow it): the engine voice is created and the mixer started.
void SoundOn(Universe& universe);
// Sound off: the engine voice is released and the mixer stopped.
void SoundOff(Universe& universe);
// The engine voice plays sound `soundIndex` at the pitch of the followed ship's throttle
// when enabled; it is muted otherwise.
void EngineVoice(Universe& universe, int32_t soundIndex, bool enabled);
// Mixes `amount` samples ahead of the device's play position.
void AdvanceMixer(Universe& universe, int32_t amount);
// Queues sound `soundIndex` as a voice message, after the ones waiting.
void QueueVoice(Universe& universe, int32_t soundIndex);
// Weapon, hit and explosion sounds: sound `soundIndex` at once (pitch 256, the sample once),
// and placed at a camera-space point of the active view (quieter with distance).
void PlayEffectSound(Universe& universe, int32_t soundIndex, int32_t volume, int32_t priority);
void PlayEffectSoundAt(Universe& universe, foundation::Vec3 cameraSpace, int32_t soundIndex, int32_t priority);

}  // namespace sim
