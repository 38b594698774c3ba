#include "sim/sound.h"

#include "foundation/engine.h"
#include "missions/snd.h"
#include "sim/universe.h"

namespace sim {

void SoundOn(Universe& u) {
    if (!foundation::gEngine.sound) return;
    missions::StartEngineSound(missions::gSoundMixer, &u.engineVoice);
    missions::OpenSoundDevice(missions::gSoundMixer);
}

void SoundOff(Universe& u) {
    missions::StopEngineSound(missions::gSoundMixer, &u.engineVoice);
    missions::CloseSoundDevice(missions::gSoundMixer);
}

void EngineVoice(Universe& u, int32_t soundIndex, bool enabled) {
    missions::SoundMixer& mixer = missions::gSoundMixer;
    if (!u.engineVoice) return;
    if (enabled) {
        missions::SetVoiceSample(mixer, u.engineVoice, missions::SoundAt(mixer, soundIndex));
        // The engine sounds higher as the followed ship opens its throttle.
        if (const SimObject* followed = u.views[0].followed) {
            missions::SetVoicePitch(mixer, u.engineVoice, followed->throttle + 128);
        }
    }
    missions::SetVoiceEnabled(mixer, u.engineVoice, enabled ? 1 : 0);
}

void AdvanceMixer(Universe&, int32_t amount) {
    missions::SoundMixer& mixer = missions::gSoundMixer;
    missions::MixAhead(mixer, missions::PlaybackPosition(mixer) + static_cast<uint32_t>(amount));
}

void QueueVoice(Universe&, int32_t soundIndex) {
    missions::SoundMixer& mixer = missions::gSoundMixer;
    if (const missions::SoundSample* sample = missions::SoundAt(mixer, soundIndex)) {
        missions::QueueVoiceMessage(mixer, sample);
    }
}

void PlayEffectSound(Universe&, int32_t soundIndex, int32_t volume, int32_t priority) {
    missions::SoundMixer& mixer = missions::gSoundMixer;
    if (const missions::SoundSample* sample = missions::SoundAt(mixer, soundIndex))
        missions::PlaySound(mixer, sample, 0, 256, volume, priority);
}

void PlayEffectSoundAt(Universe&, foundation::Vec3 cameraSpace, int32_t soundIndex, int32_t priority) {
    missions::SoundMixer& mixer = missions::gSoundMixer;
    if (const missions::SoundSample* sample = missions::SoundAt(mixer, soundIndex))
        missions::PlaySoundAtPoint(mixer, cameraSpace.x, cameraSpace.y, cameraSpace.z, sample, priority);
}

}  // namespace sim
