// orvex-tool sound: makes the game's sound files and tells what is in one.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/mixer.h"
#include "audio/synth.h"
#include "platform/files.h"
#include "tools/tool.h"

namespace {

constexpr const char* kName = "sound";

constexpr const char* kAbout =
        "synth  writes the eleven effect sounds of the start-up sound table into OUTDIR\n"
        "       (the same bytes on every machine).\n"
        "frame  turns a PCM .wav (mono, 22,050 Hz, 8 or 16 bits; what espeak-ng and sox\n"
        "       write) into the game's framing: 44-byte header, samples, 52-byte trailer.\n"
        "beeps  writes beeps standing in for a spoken line (one per word of TEXT).\n"
        "info   shows the samples the game takes from a .wav (bytes 44 to size - 52).\n";

// Adds a slash only where one is needed: "out" and "a.wav" give "out/a.wav", "out/" gives the
// same, and an empty folder gives plain "a.wav".
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

// Synth, Frame and Beeps all write through here, so their files share one framing. The samples
// come in bare, one byte each, and FrameWave puts the header and trailer around them.
bool Write(const std::string& path, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> file = audio::FrameWave(samples);
    return platform::WriteWholeFile(path, file.data(), file.size());
}

int Synth(const tool::Call& call) {
    const std::string& folder = call.args[0];
    if (!platform::FolderExists(folder) && !platform::CreateFolders(folder)) {
        return tool::Failure(kName, "cannot create " + folder);
    }
    // Stops at the first file that cannot be written; the ones already made stay in the folder.
    for (int i = 0; i < audio::kStartupSoundCount; ++i) {
        std::string path = Join(folder, audio::kStartupSoundFiles[i]);
        // The index picks both the file name and the effect, so the name table and
        // SynthesiseEffect must keep the same order.
        if (!Write(path, audio::SynthesiseEffect(i))) return tool::Failure(kName, "cannot write " + path);
    }
    return 0;
}

// Trouble with the input file is reported as a usage error, trouble with the output as a failure.
// Every check on the input comes before the write, so a refused file leaves OUT alone.
int Frame(const tool::Call& call) {
    const std::string& in = call.args[0];
    const std::string& out = call.args[1];
    std::vector<uint8_t> bytes, samples;
    std::string why;
    if (!platform::ReadWholeFile(in, &bytes, audio::kMaxWaveFileBytes, &why)) return tool::UsageError(kName, why);
    if (!audio::ReadPcmWave(bytes.data(), bytes.size(), &samples, &why)) {
        return tool::UsageError(kName, in + ": " + why);
    }
    // Measured on the converted samples and not on the file size, because a 16-bit input has two
    // bytes for each sample.
    if (samples.size() > static_cast<size_t>(audio::kMaxSoundLength)) {
        return tool::UsageError(kName, in + ": too long for the game");
    }
    if (!Write(out, samples)) return tool::Failure(kName, "cannot write " + out);
    return 0;
}

int Beeps(const tool::Call& call) {
    const tool::Args& args = call.args;
    std::string text;
    // args[0] is the output file, so the text starts at args[1]. "beeps out.wav hello there" gives
    // "hello there", with no space in front.
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    if (!Write(args[0], audio::SynthesiseBeeps(text))) return tool::Failure(kName, "cannot write " + args[0]);
    return 0;
}

int Info(const tool::Call& call) {
    const std::string& path = call.args[0];
    std::vector<uint8_t> bytes, samples;
    std::string why;
    if (!platform::ReadWholeFile(path, &bytes, audio::kMaxWaveFileBytes, &why)) return tool::UsageError(kName, why);
    // The 96 in the message is the 44-byte header plus the 52-byte trailer. A file of 100 bytes
    // leaves 4 samples, one of exactly 96 leaves none.
    if (!audio::ParseSound(bytes.data(), bytes.size(), &samples)) {
        return tool::UsageError(kName, path + ": " + std::to_string(bytes.size()) +
                                           " bytes holds no sound (needs more than 96)");
    }
    // Both start at the wrong end of the byte range, so the first sample sets lo and hi alike.
    int lo = 255, hi = 0;
    for (uint8_t b : samples) {
        lo = std::min<int>(lo, b);
        hi = std::max<int>(hi, b);
    }
    // Multiplies before dividing, in 64 bits, to keep the fraction of a second: 11,025 samples at
    // 22,050 Hz give 500 ms, where dividing first would give 0.
    long long ms = static_cast<long long>(samples.size()) * 1000 / audio::kSoundRate;
    if (call.json) {
        nlohmann::ordered_json out{{"file", path}, {"bytes", bytes.size()},
                                   {"samples", samples.size()}, {"milliseconds", ms},
                                   {"min", lo}, {"max", hi}};
        std::printf("%s\n", out.dump(2).c_str());
    } else {
        std::printf("%s: %zu bytes, %zu samples (%lld ms), values %d ... %d\n", path.c_str(),
                    bytes.size(), samples.size(), ms, lo, hi);
    }
    return 0;
}

// The argument counts given here are what lets the verbs index args directly. beeps needs at least
// 2, a file and one word, and has no upper limit.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"synth", 1, 1, false, Synth, "sound synth OUTDIR", "synth takes one folder (try --help)"},
              {"frame", 2, 2, false, Frame, "sound frame IN.wav OUT.wav", "frame takes IN.wav and OUT.wav (try --help)"},
              {"beeps", 2, tool::kAnyCount, false, Beeps, "sound beeps OUT.wav TEXT...",
               "beeps takes OUT.wav and a text (try --help)"},
              {"info", 1, 1, true, Info, "sound info FILE.wav [--json]", "info takes one file (try --help)"}},
    .about = kAbout,
    .noVerb = "expected synth, frame, beeps or info (try --help)",
    .unknownVerb = "unknown action '%s' (try --help)",
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "make the game's sounds, show what a .wav holds", kVerbs);
