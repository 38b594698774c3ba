// The input script reader (orvex-tool sim --input) on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::InputScript script;
    std::string error;
    bool ok = sim::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), &script, &error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
