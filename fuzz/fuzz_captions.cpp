// The caption file reader of the help film on arbitrary bytes; every caption it gives fits
// an entry and is found again by its start time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hud/film_overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const hud::CaptionTable table =
        hud::ParseCaptions(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const hud::Caption& c : table.entries) {
        if (c.text.size() > hud::kCaptionTextMax) __builtin_trap();
        const int64_t ms = int64_t{c.startSeconds} * 1000;
        if (ms >= INT32_MIN && ms <= INT32_MAX && !hud::CaptionAt(table, static_cast<int32_t>(ms)))
            __builtin_trap();
    }
    return 0;
}
