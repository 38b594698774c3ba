// An object type table read from text, for tools that read sceneries made for another game
// data set: one object file name a line in row order, optionally followed by the row's object
// class (0 ... 6); blank lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace assets {

constexpr int kMaxTypeTableRows = 4096;
constexpr size_t kMaxTypeTableBytes = 1 << 20;

struct TypeTableFile {
    std::vector<std::string> names;  // Windows-1252, as the scenery reader compares them
    std::vector<int> classes;        // 0 when the line names none
};

// Reads a table from UTF-8 text. False with *why ("line N: ...") on a line whose class is not
// a number from 0 to 6 or that carries more than a name and a class, on more than
// kMaxTypeTableRows rows, or on no row at all; *table is left empty then.
bool ParseTypeTable(std::string_view text, TypeTableFile* table, std::string* why);

}  // namespace assets
