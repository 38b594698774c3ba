// The string table: every text the program shows, compiled in from foundation/strings.tsv.
// A text is loaded by the id of its Spanish version plus LanguageIndex (the English text
// sits at the next id); the panel's help captions are single texts loaded by their own id.
#pragma once

#include <cstddef>
#include <span>

namespace foundation {

struct StringEntry {
    int id = 0;
    const char* text = "";  // Windows-1252, NUL-terminated, never null
};

// Ids named by the system's own code (the others are used by number where they are shown).
enum : int {
    kStringInternalError = 5,   // general text for a fatal error reported without a message
    kStringFileNotFound = 790,  // "File <%s%s> not found", formatted with folder and name
    kStringWindowError = 1100,  // "Window error"
};

// The text at `id` (Windows-1252, lives for the whole run); "" for an unknown id.
const char* StringText(int id);

// The text at spanishId + LanguageIndex(), as every displayed text is loaded.
const char* LanguageText(int spanishId);

// Every text of the table, sorted by id (for tools and tests).
std::span<const StringEntry> AllStrings();

}  // namespace foundation
