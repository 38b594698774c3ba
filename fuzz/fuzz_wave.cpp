// The .wav readers on arbitrary bytes: the mixer's fixed framing (what LoadSound takes) and
// the PCM reader the content tools feed speech through. A sample that loads must also play.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> samples;
    if (audio::ParseSound(data, size, &samples)) {
        audio::SoundSample s;
        s.length = s.loopLength = static_cast<int32_t>(samples.size());
        s.data = std::move(samples);
        // Play it through a mixer without a device: resampling at an input-chosen pitch.
        static audio::SoundMixer mixer;
        if (!mixer.state) audio::MixerInit(mixer, 0, 8, 16);
        int32_t pitch = size > 50 ? data[48] * 4 + data[49] : 256;
        audio::Voice* v = audio::PlaySound(mixer, &s, 3000, pitch, 0, 255);
        if (v) {
            mixer.deviceOpen = 1;  // mix without a device: the ring is ours alone
            audio::MixAhead(mixer, mixer.mixPosition + 2000);
            audio::StopVoice(mixer, v);
            mixer.deviceOpen = 0;
        }
    }
    std::string why;
    audio::ReadPcmWave(data, size, &samples, &why);
    return 0;
}
