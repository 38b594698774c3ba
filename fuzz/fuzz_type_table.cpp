// The object type table of `orvex-tool scn --types` on arbitrary text: a table that reads
// holds at least one row and no more than its cap, every name is one word, every class is
// 0 ... 6; a scenery source naming its first row then compiles against it and reads back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/scenery.h"
#include "assets/scenery_json.h"
#include "assets/type_table.h"
#include "platform/log.h"
#include "platform/text.h"

namespace {

void Silent(const char*) {}
assets::TypeTableFile gTable;
const char* Name(int row) { return gTable.names[row].c_str(); }
int Class(int row) { return gTable.classes[row]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetLogSink(Silent);
    std::string why;
    if (!assets::ParseTypeTable(std::string_view(reinterpret_cast<const char*>(data), size), &gTable, &why)) {
        if (!gTable.names.empty() || why.empty()) __builtin_trap();
        return 0;
    }
    if (gTable.names.empty() || gTable.names.size() > assets::kMaxTypeTableRows) __builtin_trap();
    if (gTable.names.size() != gTable.classes.size()) __builtin_trap();
    for (size_t i = 0; i < gTable.names.size(); ++i) {
        if (gTable.names[i].empty() || gTable.names[i].find_first_of(" \t\n") != std::string::npos) __builtin_trap();
        if (gTable.classes[i] < 0 || gTable.classes[i] > 6) __builtin_trap();
    }
    const assets::ObjectTypeNames names{static_cast<int>(gTable.names.size()), Name, Class, nullptr};
    assets::SetObjectTypeNames(&names);
    // A source naming the first row: whatever the table holds, it compiles or says why.
    const std::string json = std::string("{\"title\":\"t\",\"groups\":[{\"objectType\":") +
                             nlohmann::json(platform::Cp1252ToUtf8(gTable.names[0])).dump() + ",\"shipCount\":1}]}";
    auto s = std::make_unique<assets::Scenery>();
    if (assets::SceneryFromJson(json, s.get(), &why)) {
        std::vector<uint8_t> bytes = assets::sceneryToBytes(*s);
        auto back = std::make_unique<assets::Scenery>();
        if (assets::sceneryFromBytes(bytes.data(), bytes.size(), *back, nullptr, {false, false}) !=
            assets::SceneryLoad::Loaded)
            __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    assets::SetObjectTypeNames(nullptr);
    return 0;
}
