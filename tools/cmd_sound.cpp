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

void Usage() {
    std::printf(
        "Usage: orvex-tool sound synth OUTDIR\n"
        "       orvex-tool sound frame IN.wav OUT.wav\n"
        "       orvex-tool sound beeps OUT.wav TEXT...\n"
        "       orvex-tool sound info FILE.wav [--json]\n"
        "synth  writes the eleven effect sounds of the start-up sound table into OUTDIR\n"
        "       (the same bytes on every machine).\n"
        "frame  turns a PCM .wav (mono, 22,050 Hz, 8 or 16 bits; what espeak-ng and sox\n"
        "       write) into the game's framing: 44-byte header, samples, 52-byte trailer.\n"
        "beeps  writes beeps standing in for a spoken line (one per word of TEXT).\n"
        "info   shows the samples the game takes from a .wav (bytes 44 to size - 52).\n");
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

bool Write(const std::string& path, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> file = audio::FrameWave(samples);
    return platform::WriteWholeFile(path, file.data(), file.size());
}

int Synth(const tool::Args& args) {
    if (args.size() != 2) return tool::UsageError(kName, "synth takes one folder (try --help)");
    const std::string& folder = args[1];
    if (!platform::FolderExists(folder) && !platform::CreateFolders(folder)) {
        return tool::Failure(kName, "cannot create " + folder);
    }
    for (int i = 0; i < audio::kStartupSoundCount; ++i) {
        std::string path = Join(folder, audio::kStartupSoundFiles[i]);
        if (!Write(path, audio::SynthesiseEffect(i))) return tool::Failure(kName, "cannot write " + path);
    }
    return 0;
}

int Frame(const tool::Args& args) {
    if (args.size() != 3) return tool::UsageError(kName, "frame takes IN.wav and OUT.wav (try --help)");
    std::vector<uint8_t> bytes, samples;
    if (!platform::ReadWholeFile(args[1], &bytes)) return tool::UsageError(kName, "cannot read " + args[1]);
    std::string why;
    if (!audio::ReadPcmWave(bytes.data(), bytes.size(), &samples, &why)) {
        return tool::UsageError(kName, args[1] + ": " + why);
    }
    if (samples.size() > static_cast<size_t>(audio::kMaxSoundLength)) {
        return tool::UsageError(kName, args[1] + ": too long for the game");
    }
    if (!Write(args[2], samples)) return tool::Failure(kName, "cannot write " + args[2]);
    return 0;
}

int Beeps(const tool::Args& args) {
    if (args.size() < 3) return tool::UsageError(kName, "beeps takes OUT.wav and a text (try --help)");
    std::string text;
    for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? " " : "") + args[i];
    if (!Write(args[1], audio::SynthesiseBeeps(text))) return tool::Failure(kName, "cannot write " + args[1]);
    return 0;
}

int Info(tool::Args args) {
    bool json = tool::TakeFlag(args, "--json");
    if (args.size() != 2) return tool::UsageError(kName, "info takes one file (try --help)");
    std::vector<uint8_t> bytes, samples;
    if (!platform::ReadWholeFile(args[1], &bytes)) return tool::UsageError(kName, "cannot read " + args[1]);
    if (!audio::ParseSound(bytes.data(), bytes.size(), &samples)) {
        return tool::UsageError(kName, args[1] + ": " + std::to_string(bytes.size()) +
                                           " bytes holds no sound (needs more than 96)");
    }
    int lo = 255, hi = 0;
    for (uint8_t b : samples) {
        lo = std::min<int>(lo, b);
        hi = std::max<int>(hi, b);
    }
    long long ms = static_cast<long long>(samples.size()) * 1000 / audio::kSoundRate;
    if (json) {
        nlohmann::ordered_json out{{"file", args[1]}, {"bytes", bytes.size()},
                                   {"samples", samples.size()}, {"milliseconds", ms},
                                   {"min", lo}, {"max", hi}};
        std::printf("%s\n", out.dump(2).c_str());
    } else {
        std::printf("%s: %zu bytes, %zu samples (%lld ms), values %d ... %d\n", args[1].c_str(),
                    bytes.size(), samples.size(), ms, lo, hi);
    }
    return 0;
}

int Run(const tool::Args& args) {
    if (tool::WantsHelp(args)) {
        Usage();
        return 0;
    }
    if (args.empty()) return tool::UsageError(kName, "expected synth, frame, beeps or info (try --help)");
    const std::string& verb = args[0];
    if (verb == "synth") return Synth(args);
    if (verb == "frame") return Frame(args);
    if (verb == "beeps") return Beeps(args);
    if (verb == "info") return Info(args);
    return tool::UsageError(kName, "unknown action '" + verb + "' (try --help)");
}

}  // namespace

ORVEX_TOOL_COMMAND(kName, "make the game's sounds, show what a .wav holds", Run);
