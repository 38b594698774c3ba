/*
 * Holds the current language index and uses it to cut one variant out of a text that carries
 * several. Loading goes through SetLanguageIndex, so the index stays 0 or 1. Picking splits a
 * private copy in place, leaving the caller's text unchanged.
 */
#include "foundation/language.h"

#include <cstring>

#include "foundation/settings.h"
#include "platform/log.h"

namespace foundation {
namespace {

int gLanguageIndex = kEnglish;
char gPickBuffer[kPickBufferSize];

bool IsSeparator(char c) { return c == '\\' || c == '|'; }

}  // namespace

int LanguageIndex() { return gLanguageIndex; }

void SetLanguageIndex(int index) { gLanguageIndex = index == kSpanish ? kSpanish : kEnglish; }

int LoadLanguageIndex() {
    // -1 doubles as the mark for no value, so a stored -1 gives English without a warning.
    int stored = ReadSettingInt("LANGUAGE", "LANGUAGE", -1);
    if (stored != -1 && stored != kSpanish && stored != kEnglish) {
        platform::LogWarning("setting LANGUAGE=%d is not a language (0 or 1); using English",
                             stored);
    }
    SetLanguageIndex(stored == -1 ? kEnglish : stored);
    return gLanguageIndex;
}

const char* PickLanguageText(std::string_view text) {
    // The text ends at its first NUL, as a C string would.
    size_t length = text.find('\0');
    if (length == std::string_view::npos) length = text.size();
    // Keeps one byte free for the terminator, which the loop may write again at index length.
    if (length > kPickBufferSize - 1) length = kPickBufferSize - 1;
    std::memcpy(gPickBuffer, text.data(), length);
    gPickBuffer[length] = '\0';

    const char* chosen = nullptr;
    int piece = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && IsSeparator(gPickBuffer[i])) ++i;
        if (i == length) break;
        size_t start = i;
        while (i < length && !IsSeparator(gPickBuffer[i])) ++i;
        gPickBuffer[i] = '\0';  // ends this piece; a separator or the terminator stood here
        // Set before the index test so that the last piece stands when there are too few: with
        // index 1, "Si|Yes" gives "Yes" and "Si" gives "Si".
        chosen = gPickBuffer + start;
        if (piece == gLanguageIndex) break;
        ++piece;
        ++i;
    }
    if (!chosen) {
        gPickBuffer[0] = '\0';
        return gPickBuffer;
    }
    return chosen;
}

const char* PickLanguageText(const char* text) {
    return PickLanguageText(std::string_view(text ? text : ""));
}

}  // namespace foundation
