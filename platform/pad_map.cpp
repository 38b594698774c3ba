#include "platform/pad_map.h"

#include <cctype>

#include "platform/keys.h"

namespace platform {
namespace {

constexpr const char* kControlNames[kPadControlCount] = {
    "A",      "B",      "X",      "Y",       "BACK",    "GUIDE",   "START",   "LSTICK", "RSTICK",
    "LB",     "RB",     "DPUP",   "DPDOWN",  "DPLEFT",  "DPRIGHT", "LEFTX-",  "LEFTX+", "LEFTY-",
    "LEFTY+", "RIGHTX-", "RIGHTX+", "RIGHTY-", "RIGHTY+", "LT",     "RT",
};

// By control, as key names; "" for none.
constexpr const char* kDefaults[kPadControlCount] = {
    "BUTTON1",  // A: fire the lasers
    "BUTTON3",  // B: launch a missile
    "BUTTON4",  // X: the nearest enemy fighter
    "BUTTON2",  // Y: the ship ahead
    "ESCAPE",   // BACK: abandon the mission
    "",         // GUIDE
    "P",        // START: pause
    "F1",       // LSTICK: the cockpit, looking ahead
    "F8",       // RSTICK: the outside camera
    "BUTTON5",  // LB
    "BUTTON6",  // RB
    "SHIFT+A",  // DPUP: wingman, attack my target
    "SHIFT+J",  // DPDOWN: all, join formation
    "SHIFT+H",  // DPLEFT: all, go home
    "SHIFT+E",  // DPRIGHT: all, attack the target's group
    "LEFT",     "RIGHT", "UP", "DOWN",  // the left stick steers as the arrow keys do
    "J",        "L",                    // the right stick turns the outside camera
    "PAD+",     "PAD-",
    "4",        // LT: throttle down
    "5",        // RT: throttle up
};

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// False for text that is not NONE or 1 ... kPadChordKeys key names joined by '+'. The '+'
// of PAD+ belongs to the name, so a '+' right after "PAD" is not a separator.
bool ParseChord(const std::string& text, PadChord* chord) {
    *chord = PadChord{};
    std::string t = Upper(text);
    if (t == "NONE" || t.empty()) return !t.empty();
    int count = 0;
    size_t start = 0;
    while (start <= t.size()) {
        size_t plus = t.find('+', start);
        while (plus != std::string::npos && plus >= 3 && t.compare(plus - 3, 3, "PAD") == 0 && plus - 3 == start)
            plus = t.find('+', plus + 1);
        std::string name = t.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        int key = VirtualKeyByName(name);
        if (key <= 0 || count == kPadChordKeys) return false;
        chord->keys[count++] = static_cast<uint8_t>(key);
        if (plus == std::string::npos) break;
        start = plus + 1;
        if (start == t.size()) return false;
    }
    return count > 0;
}

bool Pressed(const PadState& pad, int control) {
    if (control < kPadButtonCount) return pad.buttons[control];
    int c = control - kPadButtonCount;
    if (c < 8) {
        int value = pad.axes[c / 2];
        return c % 2 == 0 ? value < -kPadStickThreshold : value > kPadStickThreshold;
    }
    return pad.axes[4 + (c - 8)] > kPadTriggerThreshold;
}

}  // namespace

const char* PadControlName(int control) {
    return control >= 0 && control < kPadControlCount ? kControlNames[control] : "";
}

PadMapping DefaultPadMapping() {
    PadMapping mapping;
    for (int i = 0; i < kPadControlCount; ++i)
        if (*kDefaults[i]) ParseChord(kDefaults[i], &mapping.chords[i]);
    return mapping;
}

std::string PadChordText(const PadChord& chord) {
    std::string text;
    for (uint8_t key : chord.keys) {
        if (!key) continue;
        if (!text.empty()) text += '+';
        text += VirtualKeyName(key);
    }
    return text.empty() ? "NONE" : text;
}

PadMapping ResolvePadMapping(const std::vector<std::pair<std::string, std::string>>& entries,
                             std::vector<std::string>* problems) {
    PadMapping mapping = DefaultPadMapping();
    for (const auto& [name, value] : entries) {
        std::string upper = Upper(name);
        int control = -1;
        for (int i = 0; i < kPadControlCount; ++i)
            if (upper == kControlNames[i]) control = i;
        if (control < 0) {
            if (problems) problems->push_back("[PAD] " + name + ": no such control of a game controller");
            continue;
        }
        PadChord chord;
        if (!ParseChord(value, &chord)) {
            if (problems)
                problems->push_back("[PAD] " + name + "=" + value + ": not key names joined by '+' (or NONE); keeping " +
                                    PadChordText(mapping.chords[control]));
            continue;
        }
        mapping.chords[control] = chord;
    }
    return mapping;
}

void PadHeldKeys(const PadMapping& mapping, const std::vector<PadState>& pads, std::array<bool, 256>* down) {
    down->fill(false);
    for (const PadState& pad : pads)
        for (int c = 0; c < kPadControlCount; ++c)
            if (Pressed(pad, c))
                for (uint8_t key : mapping.chords[c].keys)
                    if (key) (*down)[key] = true;
}

}  // namespace platform
