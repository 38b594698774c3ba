// Reading the string table's source file (foundation/strings.tsv), shared by the build step
// that compiles the table in and by the tests that check it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace foundation::strings_source {

// One text of the table, converted to Windows-1252.
struct Text {
    int id = 0;
    std::string text;
};

// One row as written: a pair (Spanish at id, English at id + 1) or a single text.
struct Row {
    int id = 0;
    bool single = false;
    std::string spanish;  // UTF-8, empty for a single text
    std::string english;  // UTF-8
    int line = 0;
};

constexpr int kMaxId = 65534;  // resource ids are 16-bit; a pair needs id + 1

// Parses the source; false with a message naming the line on the first bad row.
// Rows that take an id already taken, empty texts, characters outside Windows-1252 and
// malformed lines are refused.
inline bool ParseStringTable(std::string_view source, std::vector<Row>* rows,
                             std::vector<Text>* texts, std::string* error) {
    std::vector<Row> outRows;
    std::map<int, int> owner;  // id -> line that took it
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        *error = "strings.tsv:" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    auto representable = [](const std::string& utf8) {
        return platform::Cp1252ToUtf8(platform::Utf8ToCp1252(utf8)) == utf8;
    };
    size_t pos = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            size_t tab = line.find('\t', start);
            fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (fields.size() != 3) return fail("expected id, Spanish and English separated by tabs");
        const std::string& idText = fields[0];
        if (idText.empty() || idText.size() > 5 ||
            !std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return fail("bad id '" + idText + "'");
        }
        Row row;
        row.id = std::atoi(idText.c_str());
        row.line = lineNumber;
        row.single = fields[1] == "=";
        if (!row.single) row.spanish = fields[1];
        row.english = fields[2];
        if (row.id > kMaxId) return fail("id " + idText + " out of range");
        if (!row.single && row.spanish.empty()) return fail("id " + idText + " has no Spanish text");
        if (row.english.empty()) return fail("id " + idText + " has no English text");
        if (!representable(row.spanish) || !representable(row.english)) {
            return fail("id " + idText + " holds a character outside Windows-1252");
        }
        for (int id : {row.id, row.single ? -1 : row.id + 1}) {
            if (id < 0) continue;
            auto [it, fresh] = owner.emplace(id, lineNumber);
            if (!fresh) {
                return fail("id " + std::to_string(id) + " already taken on line " +
                            std::to_string(it->second));
            }
        }
        outRows.push_back(std::move(row));
    }
    std::vector<Text> outTexts;
    for (const Row& row : outRows) {
        if (row.single) {
            outTexts.push_back({row.id, platform::Utf8ToCp1252(row.english)});
        } else {
            outTexts.push_back({row.id, platform::Utf8ToCp1252(row.spanish)});
            outTexts.push_back({row.id + 1, platform::Utf8ToCp1252(row.english)});
        }
    }
    std::sort(outTexts.begin(), outTexts.end(),
              [](const Text& a, const Text& b) { return a.id < b.id; });
    if (rows) *rows = std::move(outRows);
    if (texts) *texts = std::move(outTexts);
    return true;
}

}  // namespace foundation::strings_source
