// The database's texts reader on arbitrary bytes: every row it keeps is a row of the table,
// and no text runs over its line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend/database_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto texts = frontend::ParseDatabaseTexts(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [row, t] : texts) {
        if (row < 0 || row >= sim::kObjectTypeCount) __builtin_trap();
        if (t.name.find('\n') != std::string::npos || t.description.find('\n') != std::string::npos) __builtin_trap();
        if (t.name.find('\t') != std::string::npos) __builtin_trap();
    }
    return 0;
}
