// The game's own sounds, made rather than recorded: the effects of the start-up sound table
// synthesised in integer arithmetic (the same bytes on every machine), the .wav framing the
// mixer reads, the reading of a plain PCM .wav (what a speech synthesiser writes) and
// beeps that stand in for a voice line when no speech synthesiser is at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

constexpr int kWaveTrailerBytes = 52;  // after the samples, so that samples = size - 96

// A .wav as the mixer reads it: a 44-byte RIFF/WAVE header of 22,050 Hz mono 8-bit, the
// samples (one 128 added when their count is odd, for the RIFF chunk alignment), and a
// 52-byte LIST chunk naming the tool. Players and editors read it as an ordinary .wav.
std::vector<uint8_t> FrameWave(const std::vector<uint8_t>& samples);

// The samples of a PCM .wav of any chunk layout: mono, 22,050 Hz, 8-bit unsigned or 16-bit
// signed (rounded to 8 bits). False, with *error saying why, for anything else.
bool ReadPcmWave(const uint8_t* bytes, size_t size, std::vector<uint8_t>* samples,
                 std::string* error);

// The samples of start-up sound `index` (0 ... 10, the sound table's order); empty for any
// other index.
std::vector<uint8_t> SynthesiseEffect(int index);

// A short radio click and one beep per word of `text` (at most 12), pitched by its letters:
// the stand-in for a spoken line.
std::vector<uint8_t> SynthesiseBeeps(std::string_view text);

}  // namespace audio
