// The settings file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/log.h"
#include "platform/settings_store.h"

namespace {
void Silent(const char*) {}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    bool damaged = false;
    auto sections = platform::ParseSettings(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &damaged);
    for (const auto& section : sections) {
        if (section.first.empty()) __builtin_trap();  // never a section without a name
    }
    return 0;
}
