/*
 * Translates between key names and virtual-key codes, with one table of special names serving both
 * directions. Reading upper-cases the name, then tries single characters, the table, the numbered
 * families and last a plain number. For codes 1 to 255, VirtualKeyName writes a name that reads
 * back as the same code.
 */
#include "platform/keys.h"

#include <cctype>
#include <charconv>

namespace platform {
namespace {

struct Named {
    const char* name;
    int code;
};
constexpr Named kNamedKeys[] = {
    {"BACKSPACE", 8}, {"TAB", 9},       {"ENTER", 13},     {"SHIFT", 16},     {"CTRL", 17},
    {"ALT", 18},      {"PAUSE", 19},    {"ESCAPE", 27},    {"SPACE", 32},     {"PAGEUP", 33},
    {"PAGEDOWN", 34}, {"END", 35},      {"HOME", 36},      {"LEFT", 37},      {"UP", 38},
    {"RIGHT", 39},    {"DOWN", 40},     {"PRINTSCREEN", 44}, {"INSERT", 45},  {"DELETE", 46},
    {"PAD*", 106},    {"PAD+", 107},    {"PAD-", 109},     {"PAD.", 110},     {"PAD/", 111},
};

// The whole text must be a number: "12x" and values too large for an int fail. A minus sign is
// accepted, so callers check the range.
bool ToInt(std::string_view s, int* value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

int VirtualKeyByName(std::string_view name) {
    std::string n(name);
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Comes before the plain number form, so "5" is the digit's key, code 53, and not code 5.
    if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
    for (const Named& k : kNamedKeys)
        if (n == k.name) return k.code;
    int number = 0;
    std::string_view v(n);
    // F5 gives 116; F13 fails the range, fits no later form and ends as -1.
    if (v.size() > 1 && v[0] == 'F' && ToInt(v.substr(1), &number) && number >= 1 && number <= 12) return 111 + number;
    if (v.size() == 4 && v.substr(0, 3) == "PAD" && v[3] >= '0' && v[3] <= '9') return 96 + (v[3] - '0');
    if (v.size() == 7 && v.substr(0, 6) == "BUTTON" && v[6] >= '1' && v[6] <= '6') return 193 + (v[6] - '1');
    if (v.size() > 2 && v.substr(0, 2) == "VK" && ToInt(v.substr(2), &number) && number >= 1 && number <= 255)
        return number;
    if (ToInt(v, &number) && number >= 1 && number <= 255) return number;
    return -1;
}

std::string VirtualKeyName(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
    for (const Named& k : kNamedKeys)
        if (code == k.code) return k.name;
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    if (code >= 96 && code <= 105) return "PAD" + std::to_string(code - 96);
    if (code >= 193 && code <= 198) return "BUTTON" + std::to_string(code - 192);
    // Codes outside 1 to 255 get a name here too, but VirtualKeyByName does not accept it.
    return "VK" + std::to_string(code);
}

}  // namespace platform
