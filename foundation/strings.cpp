#include "foundation/strings.h"

#include <algorithm>

#include "foundation/language.h"

namespace foundation {
namespace detail {
// Generated at build time from strings.tsv (strings_table.cpp in the build folder).
extern const StringEntry kStringTable[];
extern const size_t kStringTableSize;
}  // namespace detail

std::span<const StringEntry> AllStrings() {
    return {detail::kStringTable, detail::kStringTableSize};
}

const char* StringText(int id) {
    auto table = AllStrings();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringEntry& e, int wanted) { return e.id < wanted; });
    return it != table.end() && it->id == id ? it->text : "";
}

const char* LanguageText(int spanishId) { return StringText(spanishId + LanguageIndex()); }

}  // namespace foundation
