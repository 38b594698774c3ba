/*
 * Checks how a game controller plays as a keyboard. A mapping gives each control a chord of keys,
 * PadHeldKeys turns the state of the connected pads into a table of 256 held keys, and settings
 * entries replace single chords of the default mapping. Controls and chords are compared by their
 * text names, which ties these tests to the names used in the settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/pad_map.h"

namespace {

using namespace platform;

// The values index PadState::buttons, from kA at 0 to kRight at 14, so their order must match the
// order of that array.
enum Button { kA, kB, kX, kY, kBack, kGuide, kStart, kLStick, kRStick, kLB, kRB, kUp, kDown, kLeft, kRight };
// Indexes PadState::axes. A stick axis counts as two controls, one for each direction, and a
// trigger as one.
enum Axis { kLeftX, kLeftY, kRightX, kRightY, kLT, kRT };

// Finds a control's index by its name, or -1. The result is used to index chords, so a name in a
// test table has to exist.
int Control(const std::string& name) {
    for (int c = 0; c < kPadControlCount; ++c)
        if (name == PadControlName(c)) return c;
    return -1;
}

// The mapping a player starts with, control by control.
TEST(PadMap, DefaultTable) {
    const std::pair<const char*, const char*> table[] = {
        {"A", "BUTTON1"},    {"B", "BUTTON3"},    {"X", "BUTTON4"},     {"Y", "BUTTON2"},
        {"BACK", "ESCAPE"},  {"GUIDE", "NONE"},   {"START", "P"},       {"LSTICK", "F1"},
        {"RSTICK", "F8"},    {"LB", "BUTTON5"},   {"RB", "BUTTON6"},    {"DPUP", "SHIFT+A"},
        {"DPDOWN", "SHIFT+J"}, {"DPLEFT", "SHIFT+H"}, {"DPRIGHT", "SHIFT+E"}, {"LEFTX-", "LEFT"},
        {"LEFTX+", "RIGHT"}, {"LEFTY-", "UP"},    {"LEFTY+", "DOWN"},   {"RIGHTX-", "J"},
        {"RIGHTX+", "L"},    {"RIGHTY-", "PAD+"}, {"RIGHTY+", "PAD-"},  {"LT", "4"},
        {"RT", "5"},
    };
    // 15 buttons, 8 stick directions and 2 triggers make 25 rows. A control added without a row
    // here fails at this line.
    ASSERT_EQ(std::size(table), static_cast<size_t>(kPadControlCount));
    PadMapping mapping = DefaultPadMapping();
    for (auto [control, chord] : table) {
        int c = Control(control);
        ASSERT_GE(c, 0) << control;
        EXPECT_EQ(PadChordText(mapping.chords[c]), chord) << control;
    }
}

TEST(PadMap, HeldKeysFollowTheControls) {
    struct Case {
        const char* what;
        std::vector<PadState> pads;
        std::vector<const char*> held;
    };
    // Builds a pad from its pressed buttons and its moved axes. Values must fit in 16 bits, -32768
    // to 32767.
    auto pad = [](std::vector<int> buttons, std::vector<std::pair<int, int>> axes) {
        PadState p;
        for (int b : buttons) p.buttons[b] = true;
        for (auto [a, v] : axes) p.axes[a] = static_cast<int16_t>(v);
        return p;
    };
    // A control counts as held only beyond its threshold: a stick or trigger exactly at it gives
    // no key, while 12001 on a stick gives DOWN. The full push of -32768 is included because its
    // positive counterpart does not fit in 16 bits.
    const Case cases[] = {
        {"nothing touched", {pad({}, {})}, {}},
        {"no pad", {}, {}},
        {"fire and missile", {pad({kA, kB}, {})}, {"BUTTON1", "BUTTON3"}},
        {"a radio order is Shift with its letter", {pad({kUp}, {})}, {"SHIFT", "A"}},
        {"the stick inside its dead zone", {pad({}, {{kLeftX, -kPadStickThreshold}, {kLeftY, 9000}})}, {}},
        {"the stick pushed up and left", {pad({}, {{kLeftX, -20000}, {kLeftY, -32768}})}, {"LEFT", "UP"}},
        {"the stick pushed down and right", {pad({}, {{kLeftX, 32767}, {kLeftY, 12001}})}, {"RIGHT", "DOWN"}},
        {"a trigger pressed lightly", {pad({}, {{kRT, kPadTriggerThreshold}})}, {}},
        {"a trigger pressed", {pad({}, {{kLT, 30000}})}, {"4"}},
        {"two pads add up", {pad({kStart}, {}), pad({kBack}, {{kRightX, 30000}})}, {"P", "ESCAPE", "L"}},
    };
    for (const Case& c : cases) {
        std::array<bool, 256> down{};
        // Starts with all keys down, so PadHeldKeys has to write the whole table. If it merely
        // added keys, even the case without a pad would fail.
        down.fill(true);
        PadHeldKeys(DefaultPadMapping(), c.pads, &down);
        std::array<bool, 256> want{};
        // A chord is listed as its separate keys, so SHIFT+A marks both Shift and A.
        for (const char* name : c.held) want[VirtualKeyByName(name)] = true;
        for (int k = 0; k < 256; ++k) EXPECT_EQ(down[k], want[k]) << c.what << ": key " << VirtualKeyName(k);
    }
}

TEST(PadMap, SettingsChangeControlsAndReportWhatTheyCannotRead) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* control;
        const char* chord;        // the control's chord after reading
        const char* problem;      // a word of the one report, or nullptr for none
    };
    // A plus both joins keys and ends the names PAD+ and so "SHIFT+PAD+" is two keys, while the
    // plus in "P+" has no key after it. A chord holds at most three keys. A refused entry leaves
    // the control's default chord, and an unknown control changes nothing on A.
    const Case cases[] = {
        {"a new chord", {{"guide", "shift+c"}}, "GUIDE", "SHIFT+C", nullptr},
        {"the keypad's plus inside a chord", {{"RB", "SHIFT+PAD+"}}, "RB", "SHIFT+PAD+", nullptr},
        {"switched off", {{"BACK", "none"}}, "BACK", "NONE", nullptr},
        {"three keys", {{"A", "CTRL+SHIFT+F5"}}, "A", "CTRL+SHIFT+F5", nullptr},
        {"four keys are too many", {{"A", "CTRL+SHIFT+F5+X"}}, "A", "BUTTON1", "keeping BUTTON1"},
        {"an unknown key", {{"A", "SHIFT+F40"}}, "A", "BUTTON1", "not key names"},
        {"a dangling plus", {{"START", "P+"}}, "START", "P", "not key names"},
        {"empty", {{"START", ""}}, "START", "P", "not key names"},
        {"no such control", {{"PADDLE", "A"}}, "A", "BUTTON1", "no such control"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        PadMapping m = ResolvePadMapping(c.entries, &problems);
        EXPECT_EQ(PadChordText(m.chords[Control(c.control)]), c.chord) << c.what;
        // Stops before problems[0] is read from an empty list, and also catches a report for an
        // entry that should pass.
        ASSERT_EQ(problems.size(), c.problem ? 1u : 0u) << c.what;
        if (c.problem) {
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.what << ": " << problems[0];
        }
    }
}

}  // namespace
