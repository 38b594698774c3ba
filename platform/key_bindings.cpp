/*
 * Turns settings entries into a table of one desktop key per action, then uses such a table to
 * decide what a key press does. ResolveKeyBindings starts from the defaults, takes over the
 * entries that pass its checks and then settles clashes; RouteDesktopKey looks a key up in the
 * result. DesktopKeyOfUsage defines which keys exist and IsDesktopKey searches it, so a key added
 * there can be bound too.
 */
#include "platform/key_bindings.h"

#include <algorithm>
#include <cctype>

#include "platform/keys.h"

namespace platform {
namespace {

constexpr const char* kActionNames[kDesktopActionCount] = {
    "BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5", "BUTTON6", "FULLSCREEN", "SCREENSHOT"};

// Several usages may share a code: 40 and 88 both give 13, and left and right modifiers are not
// told apart.
struct Usage {
    int usage;
    int code;
};
// Letters, digits and the function keys run in order in both numberings; the rest by name.
constexpr Usage kUsages[] = {
    {40, 13},   {41, 27},   {42, 8},    {43, 9},    {44, 32},   {45, 0xBD}, {46, 0xBB},
    {51, 0xBA}, {54, 0xBC}, {55, 0xBE}, {56, 0xBF}, {70, 44},   {72, 19},   {73, 45},
    {74, 36},   {75, 33},   {76, 46},   {77, 35},   {78, 34},   {79, 39},   {80, 37},
    {81, 40},   {82, 38},   {84, 111},  {85, 106},  {86, 109},  {87, 107},  {88, 13},
    {98, 96},   {99, 110},  {224, 17},  {225, 16},  {226, 18},  {228, 17},  {229, 16},
    {230, 18},
};

std::string Upper(const std::string& s) {
    std::string out = s;
    // The cast matters: toupper is undefined for most negative values, and a byte of UTF-8 text
    // can be a negative char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const char* DesktopActionName(DesktopAction action) { return kActionNames[static_cast<int>(action)]; }

int DesktopKeyOfUsage(int usage) {
    // Usage 5 gives 'B' and 69 gives 123. Usage 39 stands apart because 0 follows 9 in the usages
    // but precedes 1 in the codes.
    if (usage >= 4 && usage <= 29) return 'A' + (usage - 4);
    if (usage >= 30 && usage <= 38) return '1' + (usage - 30);
    if (usage == 39) return '0';
    if (usage >= 58 && usage <= 69) return 112 + (usage - 58);
    if (usage >= 89 && usage <= 97) return 97 + (usage - 89);
    for (const Usage& u : kUsages)
        if (u.usage == usage) return u.code;
    return 0;
}

bool IsDesktopKey(int code) {
    // 0 must be turned away first: DesktopKeyOfUsage returns it for unknown usages, so the search
    // would find it. The -1 of VirtualKeyByName ends here too.
    if (code <= 0) return false;
    for (int usage = 0; usage < 256; ++usage)
        if (DesktopKeyOfUsage(usage) == code) return true;
    return false;
}

KeyBindings ResolveKeyBindings(const std::vector<std::pair<std::string, std::string>>& entries,
                               const std::vector<int>& gameKeys, std::vector<std::string>* problems) {
    const KeyBindings defaults;
    KeyBindings wanted;
    bool chosen[kDesktopActionCount] = {};
    auto problem = [&](const std::string& line) {
        if (problems) problems->push_back(line);
    };
    for (const auto& [name, value] : entries) {
        std::string upper = Upper(name);
        int action = -1;
        for (int i = 0; i < kDesktopActionCount; ++i)
            if (upper == kActionNames[i]) action = i;
        if (action < 0) {
            problem("[KEYS] " + name + ": no such action (BUTTON1 ... BUTTON6, FULLSCREEN, SCREENSHOT)");
            continue;
        }
        int key = VirtualKeyByName(value);
        if (!IsDesktopKey(key)) {
            problem("[KEYS] " + name + "=" + value + ": not a key of the keyboard; keeping " +
                    VirtualKeyName(defaults.keys[action]));
            continue;
        }
        if (std::find(gameKeys.begin(), gameKeys.end(), key) != gameKeys.end()) {
            problem("[KEYS] " + name + "=" + value + ": the game uses " + VirtualKeyName(key) + "; keeping " +
                    VirtualKeyName(defaults.keys[action]));
            continue;
        }
        // Clashes wait until all entries are read, so two actions can swap keys, as with
        // FULLSCREEN=F12 and SCREENSHOT=F10. Of several valid entries for one action the last
        // wins.
        wanted.keys[action] = key;
        chosen[action] = true;
    }
    // A clash sends every chosen action on that key back to its default, which may uncover
    // another clash; each round frees at least one choice, so this ends.
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < kDesktopActionCount; ++i) {
            for (int j = 0; j < kDesktopActionCount; ++j) {
                // Only a chosen action gives way; one on its default stays. With BUTTON1=F10 and
                // FULLSCREEN=F12, FULLSCREEN meets SCREENSHOT and returns to F10, so the next
                // round sends BUTTON1 back to Insert.
                if (i == j || wanted.keys[i] != wanted.keys[j] || !chosen[i]) continue;
                problem(std::string("[KEYS] ") + kActionNames[i] + "=" + VirtualKeyName(wanted.keys[i]) +
                        ": also the key of " + kActionNames[j] + "; keeping " + VirtualKeyName(defaults.keys[i]));
                wanted.keys[i] = defaults.keys[i];
                chosen[i] = false;
                again = true;
                break;
            }
        }
    }
    return wanted;
}

KeyRoute RouteDesktopKey(const KeyBindings& bindings, int desktopKey) {
    KeyRoute route;
    if (desktopKey <= 0) return route;
    for (int i = 0; i < kDesktopActionCount; ++i) {
        if (bindings.keys[i] != desktopKey) continue;
        auto action = static_cast<DesktopAction>(i);
        // A bound key loses its own meaning. Window actions leave gameKey at 0; the rest rely on
        // Button1 to Button6 being 0 to 5, so Button3 gives 195.
        if (action == DesktopAction::FullScreen) route.fullScreen = true;
        else if (action == DesktopAction::Screenshot) route.screenshot = true;
        else route.gameKey = 193 + i;
        return route;
    }
    route.gameKey = desktopKey;
    return route;
}

}  // namespace platform
