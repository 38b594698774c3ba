// The readable scenery source (orvex-tool scn compile) on arbitrary text: what compiles
// decompiles to a source that compiles again to the same scenery.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assets/scenery.h"
#include "assets/scenery_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*first);
    std::string why;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!assets::SceneryFromJson(text, first.get(), &why)) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    std::string source = assets::SceneryToJson(*first);
    auto second = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*second);
    if (!assets::SceneryFromJson(source, second.get(), &why)) __builtin_trap();
    if (assets::SceneryToJson(*second) != source) __builtin_trap();
    assets::sceneryRelease(*first);
    assets::sceneryRelease(*second);
    return 0;
}
