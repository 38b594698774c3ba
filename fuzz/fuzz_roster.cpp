// The pilot roster reader on arbitrary bytes; what it keeps writes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "assets/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto roster = std::make_unique<assets::Roster>();
    // The result is ignored on purpose: even after a refusal, the roster left behind must keep its
    // limits and be writable.
    assets::ParseRoster(data, size, roster.get());
    if (roster->pilotCount < 0 || roster->pilotCount > assets::kMaxPilots) __builtin_trap();
    for (int i = 0; i < roster->pilotCount; ++i) {
        // strnlen gives 128 when it meets no terminator, so this catches an unterminated name as
        // well.
        if (strnlen(roster->pilots[i].name, 128) > 127 || strnlen(roster->pilots[i].campaignFile, 128) > 127) {
            __builtin_trap();
        }
    }
    std::vector<uint8_t> bytes = assets::RosterBytes(*roster);
    auto back = std::make_unique<assets::Roster>();
    if (!assets::ParseRoster(bytes.data(), bytes.size(), back.get())) __builtin_trap();
    if (assets::RosterBytes(*back) != bytes) __builtin_trap();
    return 0;
}
