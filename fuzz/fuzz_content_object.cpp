// The content build's object designs on arbitrary text: a design is JSON (parts, mounts,
// header, stats) that the build turns into an object file. Whatever the text, building ends
// cleanly (a malformed field may throw the JSON library's own error, which the content build
// catches and reports), and an object file it builds must read back whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/model.h"
#include "platform/log.h"
#include "tools/content/kit.h"

namespace {
void Silent(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    nlohmann::json design = nlohmann::json::parse(data, data + size, nullptr, false, true);
    if (design.is_discarded() || !design.is_object()) return 0;
    content::BuiltObject built;
    std::string why;
    bool ok = false;
    try {
        ok = content::BuildObject(design, &built, &why);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    if (!ok) return 0;
    assets::Model3D model;
    assets::ObjectTypeHeader header;
    assets::ObjectFileStatus status =
        built.objectClass == 0 && design.value("bare", false)
            ? assets::ReadModel3D(built.bytes.data(), built.bytes.size(), &model, &why)
            : assets::ReadObjectFile(built.bytes.data(), built.bytes.size(), &header, &model, &why);
    if (status != assets::ObjectFileStatus::Ok) __builtin_trap();  // what the build writes must read
    return 0;
}
