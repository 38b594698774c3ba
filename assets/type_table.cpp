/*
 * Turns the text into two parallel vectors, one name and one class for each accepted row, so an
 * index is valid in both. Errors go through one local function that empties the table again, so
 * rows read before a bad line never reach the caller.
 */
#include "assets/type_table.h"

#include <sstream>

#include "platform/text.h"

namespace assets {

bool ParseTypeTable(std::string_view text, TypeTableFile* table, std::string* why) {
    *table = {};
    auto fail = [&](int line, const std::string& what) {
        *table = {};
        if (why) *why = (line > 0 ? "line " + std::to_string(line) + ": " : "") + what;
        return false;
    };
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Skipped lines count too, so the number in an error is the one a text editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name, objectClass, extra;
        // The first word decides: an indented # still makes a comment line, while a # after the
        // name is taken as a class or an extra word.
        if (!(words >> name) || name[0] == '#') continue;
        int value = 0;
        if (words >> objectClass) {
            if (objectClass.size() != 1 || objectClass[0] < '0' || objectClass[0] > '6')
                return fail(number, "the class \"" + objectClass + "\" is not a number from 0 to 6");
            value = objectClass[0] - '0';
        }
        if (words >> extra) return fail(number, "more than a file name and a class");
        if (static_cast<int>(table->names.size()) >= kMaxTypeTableRows)
            return fail(number, "more than " + std::to_string(kMaxTypeTableRows) + " rows");
        table->names.push_back(platform::Utf8ToCp1252(name));
        table->classes.push_back(value);
    }
    if (table->names.empty()) return fail(0, "no object file named");
    return true;
}

}  // namespace assets
