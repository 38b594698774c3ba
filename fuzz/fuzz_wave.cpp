// The .wav readers on arbitrary bytes: the mixer's fixed framing (what LoadSound takes) and
// the PCM reader the content tools feed speech through. A sample that loads must also play.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "missions/snd.h"
#include "missions/sound_synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> samples;
    if (missions::ParseSound(data, size, &samples)) {
        missions::SoundSample s;
        s.length = s.loopLength = static_cast<int32_t>(samples.size());
        s.data = std::move(samples);
        // Play it through a mixer without a device: resampling at an input-chosen pitch.
        static missions::SoundMixer mixer;
        if (!mixer.state) {
            missions::gSoundDevice.supportsFormat = [](const missions::WaveFormat&) { return true; };
            missions::MixerInit(mixer, 0, 8, 16);
        }
        int32_t pitch = size > 50 ? data[48] * 4 + data[49] : 256;
        missions::Voice* v = missions::PlaySound(mixer, &s, 3000, pitch, 0, 255);
        if (v) {
            mixer.deviceOpen = 1;  // mix without a device: the ring is ours alone
            missions::MixAhead(mixer, mixer.mixPosition + 2000);
            missions::StopVoice(mixer, v);
            mixer.deviceOpen = 0;
        }
    }
    std::string why;
    missions::ReadPcmWave(data, size, &samples, &why);
    return 0;
}
