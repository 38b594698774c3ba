// The scenery reader on arbitrary bytes, through the memory mode of the record stream. A
// scenery that reads must write and read back to the same bytes, and its JSON source form
// must compile to a scenery that writes those bytes again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "missions/scenery.h"
#include "missions/scenery_json.h"
#include "platform/log.h"

namespace {

void Silent(const char*) {}
const char* Name(int row) {
    static const char* names[] = {"N9.SPO", "FRAGATA.SPO", "MISIL1.SPO"};
    return names[row];
}
int Class(int row) { return row + 1; }
bool Defaults(int row, int32_t out[missions::kGroupParameters]) {
    for (int i = 0; i < missions::kGroupParameters; ++i) out[i] = row * 100 + i;
    return true;
}
const missions::ObjectTypeNames kTable = {3, Name, Class, Defaults};

std::vector<uint8_t> Stored(const std::vector<uint8_t>& bytes, missions::Scenery& s) {
    if (missions::sceneryFromBytes(bytes.data(), bytes.size(), s, nullptr, {false, false}) !=
        missions::SceneryLoad::Loaded) {
        __builtin_trap();  // what we wrote must read
    }
    return missions::sceneryToBytes(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    missions::SetObjectTypeNames(&kTable);
    auto s = std::make_unique<missions::Scenery>();
    missions::sceneryInit(*s);
    std::string why;
    if (missions::sceneryFromBytes(data, size, *s, &why) != missions::SceneryLoad::Loaded) {
        if (s->groupCount != 0 && why.empty()) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> first = missions::sceneryToBytes(*s);
    std::vector<uint8_t> again = Stored(first, *s);
    if (Stored(again, *s) != again) __builtin_trap();

    auto compiled = std::make_unique<missions::Scenery>();
    if (!missions::SceneryFromJson(missions::SceneryToJson(*s), compiled.get(), &why)) __builtin_trap();
    std::vector<uint8_t> ours = missions::sceneryToBytes(*compiled);
    auto back = std::make_unique<missions::Scenery>();
    Stored(ours, *back);
    auto recompiled = std::make_unique<missions::Scenery>();
    if (!missions::SceneryFromJson(missions::SceneryToJson(*back), recompiled.get(), &why)) __builtin_trap();
    if (missions::sceneryToBytes(*recompiled) != ours) __builtin_trap();
    return 0;
}
