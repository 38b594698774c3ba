/*
 * Checks how keys are named, translated and routed. Names turn into virtual key codes and back,
 * USB usages turn into the same codes, and a desktop key then becomes a key for the game, a full
 * screen request or a screenshot. Settings entries are laid over the default bindings, and those
 * that clash are reported and put back. The functions work on their arguments alone, so the tests
 * need no window, device or set-up.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/key_bindings.h"
#include "platform/keys.h"

namespace {

using namespace platform;
using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(KeyNames, ReadBackWhatTheyWrite) {
    struct Case {
        const char* name;
        int code;
    };
    // Letter case is ignored. A single digit means the digit key, so "4" gives '4', which is 52,
    // while "VK4" gives code 4. Longer numbers are codes themselves, as "200" is. Codes run from 1
    // to 255, and whatever cannot be read gives -1.
    const Case cases[] = {
        {"a", 'A'},        {"Z", 'Z'},         {"0", '0'},        {"F1", 112},       {"f12", 123},
        {"PAD0", 96},      {"pad9", 105},      {"PAD*", 106},     {"PAD+", 107},     {"PAD-", 109},
        {"PAD.", 110},     {"PAD/", 111},      {"SPACE", 32},     {"Enter", 13},     {"TAB", 9},
        {"HOME", 36},      {"END", 35},        {"DELETE", 46},    {"INSERT", 45},    {"PAGEUP", 33},
        {"PAGEDOWN", 34},  {"PRINTSCREEN", 44}, {"BUTTON1", 193}, {"BUTTON6", 198},  {"200", 200},    {"VK4", 4},        {"vk200", 200},
        {"4", '4'},        {"VK0", -1},        {"VK256", -1},
        {"F13", -1},       {"F0", -1},         {"BUTTON7", -1},   {"256", -1},       {"0x10", -1},
        {"", -1},          {"PAD10", -1},      {"HOMEX", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyByName(c.name), c.code) << c.name;
        if (c.code > 0) {
            // The name written may differ from the one read, so codes are compared. Code 4, for
            // one, cannot be written as "4", which would read back as 52.
            EXPECT_EQ(VirtualKeyByName(VirtualKeyName(c.code)), c.code) << c.name;
        }
    }
}

// The keyboard's keys by their USB usage (SDL's scancodes): the six-key block, the keypad
// and the function keys each keep their own codes.
TEST(KeyBindings, KeyboardKeysAreTheirOwnVirtualKeys) {
    // Letters run on from usage 4, so Z is 4 + 25 = 29, but 0 comes after 9 at usage 39. Keypad 1
    // to 9 are usage plus 8, and keypad 0 breaks that run: 98 gives 96. Left and right Shift share
    // code 16, and both Enter keys share 13. A usage without a key here gives 0.
    const std::pair<int, int> cases[] = {
        {4, 'A'},  {29, 'Z'}, {30, '1'}, {39, '0'}, {40, 13},  {41, 27},  {42, 8},   {43, 9},
        {44, 32},  {58, 112}, {69, 123}, {70, 44},  {73, 45},  {74, 36},  {75, 33},  {76, 46},
        {77, 35},  {78, 34},  {79, 39},  {80, 37},  {81, 40},  {82, 38},  {84, 111}, {85, 106},
        {86, 109}, {87, 107}, {88, 13},  {89, 97},  {97, 105}, {98, 96},  {99, 110}, {225, 16},
        {229, 16}, {224, 17}, {226, 18}, {0, 0},    {57, 0},   {255, 0},
    };
    for (auto [usage, code] : cases) EXPECT_EQ(DesktopKeyOfUsage(usage), code) << "usage " << usage;
}

TEST(KeyBindings, RoutesBoundKeysToTheirActionsAndTheRestToThemselves) {
    KeyBindings keys;
    struct Case {
        int desktopKey;
        KeyRoute route;
    };
    // The six button keys arrive as 193 to 198. Full screen (121) and screenshot (123) set their
    // flag and leave gameKey at 0, so the game gets no key for them. Unbound keys keep their own
    // code.
    const Case cases[] = {
        {45, {193}}, {33, {194}}, {34, {195}}, {97, {196}}, {99, {197}}, {96, {198}},
        {121, {0, true, false}}, {123, {0, false, true}},
        {36, {36}}, {35, {35}}, {46, {46}}, {'A', {'A'}}, {122, {122}}, {0, {0}},
    };
    for (const Case& c : cases) {
        KeyRoute r = RouteDesktopKey(keys, c.desktopKey);
        EXPECT_EQ(r.gameKey, c.route.gameKey) << c.desktopKey;
        EXPECT_EQ(r.fullScreen, c.route.fullScreen) << c.desktopKey;
        EXPECT_EQ(r.screenshot, c.route.screenshot) << c.desktopKey;
    }
}

// Settings entries over the defaults: what is taken, and what is reported and left.
TEST(KeyBindings, SettingsRebindAndRefuseClashes) {
    // Keys the game reads itself, which no action may take: Home, End, Delete, A, F11 and Enter.
    const std::vector<int> game = {36, 35, 46, 'A', 122, 13};
    struct Case {
        const char* what;
        Entries entries;
        std::vector<std::pair<DesktopAction, int>> expect;  // actions off their defaults
        std::vector<std::string> problems;                 // a word each report holds
    };
    // The swap works only if clashes are judged once all entries are in: taken alone, BUTTON1 on
    // PAGEUP would hit BUTTON2's default. When two entries share a key, the later action keeps it.
    // A revert can cause a new clash, so the check must go on: BUTTON1 loses Q to BUTTON2 and
    // returns to INSERT, which then takes INSERT from SCREENSHOT.
    const Case cases[] = {
        {"nothing set", {}, {}, {}},
        {"a free key", {{"fullscreen", "f9"}}, {{DesktopAction::FullScreen, 120}}, {}},
        {"a swap", {{"BUTTON1", "PAGEUP"}, {"BUTTON2", "INSERT"}},
         {{DesktopAction::Button1, 33}, {DesktopAction::Button2, 45}}, {}},
        {"a key the game reads", {{"BUTTON1", "HOME"}}, {}, {"game uses HOME"}},
        {"F11 is the game's", {{"FULLSCREEN", "F11"}}, {}, {"game uses F11"}},
        {"no such key", {{"SCREENSHOT", "F99"}}, {}, {"not a key of the keyboard"}},
        {"a button is no keyboard key", {{"SCREENSHOT", "BUTTON3"}}, {}, {"not a key of the keyboard"}},
        {"no such action", {{"JUMP", "Q"}}, {}, {"no such action"}},
        {"onto another action's default", {{"FULLSCREEN", "INSERT"}}, {}, {"also the key of BUTTON1"}},
        {"two onto one key", {{"BUTTON5", "Q"}, {"BUTTON6", "Q"}}, {{DesktopAction::Button6, 'Q'}},
         {"BUTTON5=Q: also the key of BUTTON6"}},
        {"a revert uncovers a clash", {{"BUTTON1", "Q"}, {"BUTTON2", "Q"}, {"SCREENSHOT", "INSERT"}},
         {{DesktopAction::Button2, 'Q'}}, {"BUTTON1=Q", "SCREENSHOT=INSERT"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        KeyBindings got = ResolveKeyBindings(c.entries, game, &problems);
        KeyBindings want;
        // Starts from the defaults and changes just the listed actions, so the loop below also
        // proves that the others were left alone.
        for (auto [action, key] : c.expect) want.keys[static_cast<int>(action)] = key;
        for (int i = 0; i < kDesktopActionCount; ++i)
            EXPECT_EQ(got.keys[i], want.keys[i]) << c.what << ": " << DesktopActionName(static_cast<DesktopAction>(i));
        // Stops here when the counts differ, because the loop below indexes both lists together.
        // The reports must also come in the listed order.
        ASSERT_EQ(problems.size(), c.problems.size()) << c.what;
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << c.what << ": " << problems[i];
    }
}

}  // namespace
