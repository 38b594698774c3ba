// Game controllers as the handheld's keys: each control of a pad (a button, a stick pushed
// one way, a trigger) holds a chord of game keys while it is pressed. The left stick is the
// arrow keys the keyboard steers with, the triggers the throttle keys, the face buttons and
// shoulders the six application buttons (lasers, target ahead, missile, nearest enemy), the
// d-pad the radio orders, Start the pause and Back the abandon key. The table is read from
// the settings file's [PAD] section over the defaults. Nothing here knows SDL: the backend
// fills a PadState and asks PadHeldKeys which keys are down.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The buttons and axes of a standard pad, numbered as SDL's game-controller API numbers them.
constexpr int kPadButtonCount = 15;  // A B X Y BACK GUIDE START LSTICK RSTICK LB RB DPUP DPDOWN DPLEFT DPRIGHT
constexpr int kPadAxisCount = 6;     // LEFTX LEFTY RIGHTX RIGHTY LT RT

struct PadState {
    std::array<bool, kPadButtonCount> buttons{};
    std::array<int16_t, kPadAxisCount> axes{};  // sticks -32768 ... 32767 (down and right positive), triggers 0 ... 32767
};

// The controls: the 15 buttons, then each stick axis pushed either way, then the triggers.
constexpr int kPadControlCount = kPadButtonCount + 8 + 2;
constexpr int kPadChordKeys = 3;

// The game keys one control holds (0 for an unused place).
struct PadChord {
    std::array<uint8_t, kPadChordKeys> keys{};
};

struct PadMapping {
    std::array<PadChord, kPadControlCount> chords{};
};

// The settings name of a control: A, B, X, Y, BACK, GUIDE, START, LSTICK, RSTICK, LB, RB,
// DPUP, DPDOWN, DPLEFT, DPRIGHT, LEFTX-, LEFTX+, LEFTY-, LEFTY+, RIGHTX-, RIGHTX+, RIGHTY-,
// RIGHTY+, LT, RT.
const char* PadControlName(int control);

// The mapping the game starts with.
PadMapping DefaultPadMapping();

// A chord as the settings file writes it: key names joined by '+' ("SHIFT+A"), or NONE.
std::string PadChordText(const PadChord& chord);

// The mapping of the settings' [PAD] entries ("DPUP=SHIFT+A") over the defaults. An entry
// naming no control, or whose value is not one to three key names joined by '+' (or NONE),
// is described in *problems and the control keeps its default.
PadMapping ResolvePadMapping(const std::vector<std::pair<std::string, std::string>>& entries,
                             std::vector<std::string>* problems);

// How far a stick or trigger must go before its control counts as pressed.
constexpr int kPadStickThreshold = 12000;
constexpr int kPadTriggerThreshold = 8000;

// The keys the pads hold: down[k] is set for every key of every pressed control of every pad
// in `pads` (and cleared for the rest).
void PadHeldKeys(const PadMapping& mapping, const std::vector<PadState>& pads, std::array<bool, 256>* down);

}  // namespace platform
