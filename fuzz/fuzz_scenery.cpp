// The scenery reader on arbitrary bytes, through the memory mode of the record stream. A
// scenery that reads must write and read back to the same bytes, and its JSON source form
// must compile to a scenery that writes those bytes again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "assets/scenery.h"
#include "assets/scenery_json.h"
#include "platform/log.h"

namespace {

void Silent(const char*) {}
const char* Name(int row) {
    static const char* names[] = {"N9.SPO", "FRAGATA.SPO", "MISIL1.SPO"};
    return names[row];
}
int Class(int row) { return row + 1; }
bool Defaults(int row, int32_t out[assets::kGroupParameters]) {
    for (int i = 0; i < assets::kGroupParameters; ++i) out[i] = row * 100 + i;
    return true;
}
const assets::ObjectTypeNames kTable = {3, Name, Class, Defaults};

std::vector<uint8_t> Stored(const std::vector<uint8_t>& bytes, assets::Scenery& s) {
    if (assets::sceneryFromBytes(bytes.data(), bytes.size(), s, nullptr, {false, false}) !=
        assets::SceneryLoad::Loaded) {
        __builtin_trap();  // what we wrote must read
    }
    return assets::sceneryToBytes(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    assets::SetObjectTypeNames(&kTable);
    auto s = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*s);
    std::string why;
    if (assets::sceneryFromBytes(data, size, *s, &why) != assets::SceneryLoad::Loaded) {
        if (s->groupCount != 0 && why.empty()) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> first = assets::sceneryToBytes(*s);
    std::vector<uint8_t> again = Stored(first, *s);
    if (Stored(again, *s) != again) __builtin_trap();

    // The binary form can name groups it lacks; the source form refuses them.
    if (!assets::CheckSceneryReferences(*s, &why)) return 0;
    auto compiled = std::make_unique<assets::Scenery>();
    if (!assets::SceneryFromJson(assets::SceneryToJson(*s), compiled.get(), &why)) __builtin_trap();
    std::vector<uint8_t> ours = assets::sceneryToBytes(*compiled);
    auto back = std::make_unique<assets::Scenery>();
    Stored(ours, *back);
    auto recompiled = std::make_unique<assets::Scenery>();
    if (!assets::SceneryFromJson(assets::SceneryToJson(*back), recompiled.get(), &why)) __builtin_trap();
    if (assets::sceneryToBytes(*recompiled) != ours) __builtin_trap();
    return 0;
}
