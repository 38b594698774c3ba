// Unpacking from the packed store against a plain copy of the same bytes, both from a file
// in 2048-byte pieces, so the figure shows what decoding costs over reading.
//   Decode/*: the store entry decoded into memory;    Copy/*: the loose file read into memory.
//   OpenData/*: OpenDataFile's whole path (unpack into the private copy, open, read, close);
//   CopyFile/*: the loose file copied to another file and read back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/store_format.h"
#include "foundation/store_writer.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace {

constexpr size_t kSize = 4 << 20;

// Strings together random words, each followed by a newline about one time in twelve and otherwise
// a space. The fixed seed gives the same text in every run. The loop can overshoot by up to 7
// bytes, so the resize cuts the end to exactly kSize, which may split a word.
std::vector<uint8_t> TextLike() {
    static const char* words[] = {"the", "ship", "fighter", "laser", "shield", "target", "group",
                                  "mission", "orbit", "of", "and", "to", "station", "wingman",
                                  "missile", "hull", "power", "speed", "enemy", "base"};
    std::mt19937 random(7);
    std::vector<uint8_t> out;
    while (out.size() < kSize) {
        const char* w = words[random() % 20];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(random() % 12 == 0 ? '\n' : ' ');
    }
    out.resize(kSize);
    return out;
}

// Keeps the low byte of each random number. The bytes have no pattern to compress, and the fixed
// seed repeats them in every run.
std::vector<uint8_t> Noise() {
    std::mt19937 random(8);
    std::vector<uint8_t> out(kSize);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// One folder with the data as a loose file and inside a store, made once per run.
struct Fixture {
    std::string folder;  // native, trailing '/'
    // The platform file calls here take Windows-1252 paths, while std::filesystem and
    // SetConfigFolder are given the native folder unconverted.
    std::string text(const char* name) const { return platform::Utf8ToCp1252(folder + name); }
    Fixture() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, not a literal.
        // The unique name keeps runs at the same time apart.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-XXXXXX").string();
        folder = std::string(::mkdtemp(pattern.data())) + "/";
        std::vector<foundation::StoreFile> files = {{"TEXT.TXT", TextLike()}, {"NOISE.BIN", Noise()}};
        for (const auto& f : files) platform::WriteWholeFile(text(f.name.c_str()), f.data.data(), f.data.size());
        std::vector<uint8_t> store;
        std::string error;
        foundation::BuildStore(files, &store, &error);
        platform::WriteWholeFile(text("orvex.sto"), store.data(), store.size());
        platform::SetConfigFolder(folder + "config");
        foundation::InitFolders();
        foundation::OpenPackedStore(text("orvex.sto"));
    }
    ~Fixture() {
        // The data-file layer is reset while the folder still exists, and only then is the folder
        // deleted. The error_code overload keeps a failed deletion from throwing out of the
        // destructor, which would end the program.
        foundation::ResetDataFiles();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built on the first call and destroyed at program exit. The benchmarks call it before their
// loops, so making the 4 MiB files and the store is never timed.
Fixture& F() {
    static Fixture fixture;
    return fixture;
}

const char* EntryName(int which) { return which == 0 ? "TEXT.TXT" : "NOISE.BIN"; }

void Decode(benchmark::State& state) {
    Fixture& f = F();
    platform::FileHandle store = platform::OpenFile(f.text("orvex.sto"), platform::FileMode::Read);
    uint32_t offset = 0;
    // Looks up where the wanted entry starts. The directory is that of the store the fixture
    // opened, so F() must have run first.
    for (const auto& e : foundation::StoreDirectory()) {
        if (e.name == EntryName(static_cast<int>(state.range(0)))) offset = e.offset;
    }
    auto decoder = std::make_unique<foundation::StoreDecoder>();
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        size_t at = 0;
        // The decoder hands over its output in pieces, and the callback appends each at `at`,
        // which restarts at 0 every iteration. `out` holds exactly kSize bytes, the length of
        // either entry, so the pieces fit without a check. Returning true asks for more.
        auto report = foundation::DecodeStoreEntry(*decoder, foundation::FileStoreReader(store), offset,
                                                   [&](const uint8_t* data, int size) {
                                                       std::memcpy(out.data() + at, data, size);
                                                       at += size;
                                                       return true;
                                                   });
        if (report.status != foundation::EntryStatus::Ok) state.SkipWithError("damaged");
        benchmark::DoNotOptimize(out.data());
    }
    platform::CloseFile(store);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void Copy(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        platform::FileHandle file = platform::OpenFile(f.text(EntryName(static_cast<int>(state.range(0)))),
                                                       platform::FileMode::Read);
        size_t at = 0;
        int64_t n;
        // The request shrinks to the room left, so a read cannot run past `out`. With full reads
        // that is 2048 pieces of 2048 bytes, then a request for 0 bytes that ends the loop.
        while ((n = platform::ReadFile(file, out.data() + at, std::min<int64_t>(2048, kSize - at))) > 0) {
            at += static_cast<size_t>(n);
        }
        platform::CloseFile(file);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// Fills `out` from an open file in pieces of 64 KiB and leaves closing to the caller. OpenData and
// CopyFile share it, so reading back costs both the same.
void ReadBack(platform::FileHandle file, std::vector<uint8_t>& out) {
    size_t at = 0;
    int64_t n;
    while ((n = platform::ReadFile(file, out.data() + at, std::min<int64_t>(65536, kSize - at))) > 0) {
        at += static_cast<size_t>(n);
    }
}

void OpenData(benchmark::State& state) {
    F();
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        // Opening stays inside the loop because the unpacking happens there. Each handle goes back
        // through CloseDataFile, the partner of OpenDataFile, and not through the platform's own
        // close.
        platform::FileHandle file =
            foundation::OpenDataFile(EntryName(static_cast<int>(state.range(0))), foundation::kModeRead);
        ReadBack(file, out);
        foundation::CloseDataFile(file);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void CopyFile(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> block(2048), out(kSize);
    for (auto _ : state) {
        platform::FileHandle in = platform::OpenFile(f.text(EntryName(static_cast<int>(state.range(0)))),
                                                     platform::FileMode::Read);
        platform::FileHandle copy = platform::OpenFile(f.text("copy.tmp"), platform::FileMode::WriteTruncate);
        int64_t n;
        while ((n = platform::ReadFile(in, block.data(), 2048)) > 0) platform::WriteFile(copy, block.data(), n);
        platform::CloseFile(in);
        // The copy is closed before it is opened again for reading, so the read-back sees the
        // finished file.
        platform::CloseFile(copy);
        platform::FileHandle back = platform::OpenFile(f.text("copy.tmp"), platform::FileMode::Read);
        ReadBack(back, out);
        platform::CloseFile(back);
        // Deleting the copy makes every iteration create its file anew, so the deletion is part of
        // the time too.
        platform::DeleteFile(f.text("copy.tmp"));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// Argument 0: text-like data (compressed), 1: noise (stored blocks).
BENCHMARK(Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Copy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
