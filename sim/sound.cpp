/*
 * Passes the simulation's sound requests to the program's one mixer, turning sound indexes into
 * samples on the way. SoundOn leaves the engine voice in the universe, EngineVoice works on it,
 * and SoundOff gives it back.
 */
#include "sim/sound.h"

#include "foundation/engine.h"
#include "audio/mixer.h"
#include "sim/universe.h"

namespace sim {

void SoundOn(Universe& u) {
    // With sound disabled no engine voice is started here, and EngineVoice returns early while
    // there is none.
    if (!foundation::gEngine.sound) return;
    audio::StartEngineSound(audio::gSoundMixer, &u.engineVoice);
    audio::OpenSoundDevice(audio::gSoundMixer);
}

void SoundOff(Universe& u) {
    // The sound option is not tested, so sound still stops if the option was turned off while it
    // was playing.
    audio::StopEngineSound(audio::gSoundMixer, &u.engineVoice);
    audio::CloseSoundDevice(audio::gSoundMixer);
}

void EngineVoice(Universe& u, int32_t soundIndex, bool enabled) {
    audio::SoundMixer& mixer = audio::gSoundMixer;
    if (!u.engineVoice) return;
    if (enabled) {
        audio::SetVoiceSample(mixer, u.engineVoice, audio::SoundAt(mixer, soundIndex));
        // The engine sounds higher as the followed ship opens its throttle.
        if (const SimObject* followed = u.views[0].followed) {
            // A throttle of 128 gives 256, the pitch PlayEffectSound uses; the starting throttle
            // of 180 gives 308.
            audio::SetVoicePitch(mixer, u.engineVoice, followed->throttle + 128);
        }
    }
    audio::SetVoiceEnabled(mixer, u.engineVoice, enabled ? 1 : 0);
}

void AdvanceMixer(Universe&, int32_t amount) {
    audio::SoundMixer& mixer = audio::gSoundMixer;
    // The target counts from the play position, not from the last mix, so repeated calls do not
    // pile up delay: position 1000 and amount 500 mix up to 1500.
    audio::MixAhead(mixer, audio::PlaybackPosition(mixer) + static_cast<uint32_t>(amount));
}

void QueueVoice(Universe&, int32_t soundIndex) {
    audio::SoundMixer& mixer = audio::gSoundMixer;
    // An index without a sample is dropped silently.
    if (const audio::SoundSample* sample = audio::SoundAt(mixer, soundIndex)) {
        audio::QueueVoiceMessage(mixer, sample);
    }
}

void PlayEffectSound(Universe&, int32_t soundIndex, int32_t volume, int32_t priority) {
    audio::SoundMixer& mixer = audio::gSoundMixer;
    if (const audio::SoundSample* sample = audio::SoundAt(mixer, soundIndex))
        audio::PlaySound(mixer, sample, 0, 256, volume, priority);
}

void PlayEffectSoundAt(Universe&, foundation::Vec3 cameraSpace, int32_t soundIndex, int32_t priority) {
    audio::SoundMixer& mixer = audio::gSoundMixer;
    if (const audio::SoundSample* sample = audio::SoundAt(mixer, soundIndex))
        audio::PlaySoundAtPoint(mixer, cameraSpace.x, cameraSpace.y, cameraSpace.z, sample, priority);
}

}  // namespace sim
