/*
 * Holds the table of keys the game uses and reads the desktop's key and pad settings against it.
 * ReadDesktopControls fetches the two sections from the settings store, passes the key entries on
 * together with the table's codes, and gathers the complaints of both resolvers in one list. The
 * table is the single source of the codes, so a key added there reaches the binding check without
 * further change.
 */
#include "frontend/game_keys.h"

#include <cctype>

#include "platform/settings_store.h"

namespace frontend {
namespace {

// Rows stand in ascending order of code. Digits and capital letters are written as characters
// because their virtual-key codes equal their ASCII values: '0' is 48 and 'A' is 65. The keypad
// digits have codes of their own, such as 98 for keypad 2, and so get separate rows. The text is
// for people to read; the binding check receives the codes alone.
const std::vector<GameKey> kGameKeys = {
    {1, "the stylus (left mouse button)"},
    {2, "the stylus's secondary button (right mouse button)"},
    {8, "Backspace: launch a missile at the target"},
    {9, "Tab: the next control of a screen"},
    {13, "Enter: the ship ahead becomes the target; a screen's default button"},
    {16, "Shift: the second meaning of a key"},
    {17, "Ctrl: with F5 ... F8 recall a target; Ctrl+C, Ctrl+D, Ctrl+S, Ctrl+V the menus' accelerators"},
    {18, "Alt: Alt+Enter switches the frame transfer mode (MODEBLT)"},
    {27, "Escape: abandon the mission; with Shift eject; closes a dialog"},
    {32, "Space: fire the lasers"},
    {35, "End: follow the previous ship (with Shift look at it)"},
    {36, "Home: follow the next ship (with Shift look at it)"},
    {37, "Left: steer; move in a control"},
    {38, "Up: steer; move in a control"},
    {39, "Right: steer; move in a control"},
    {40, "Down: steer; move in a control"},
    {46, "Delete: the next camera mode"},
    {'0', "throttle full"},
    {'1', "missile bay 1"},
    {'2', "missile bay 2"},
    {'3', "missile bay 3"},
    {'4', "throttle down"},
    {'5', "throttle up"},
    {'6', "engines stopped"},
    {'7', "throttle a quarter"},
    {'8', "throttle half"},
    {'9', "throttle three quarters"},
    {'A', "with Shift: wingman, attack my target"},
    {'C', "with Shift: all, continue the mission; Ctrl+C the campaign"},
    {'D', "Ctrl+D the ship database"},
    {'E', "with Shift: all, attack the target's group"},
    {'F', "with Shift: the group's next formation"},
    {'G', "alternate laser fire; with Shift: wingman, go to my target"},
    {'H', "the head-up display's mode; with Shift: all, go home"},
    {'J', "turn the outside camera left; with Shift: all, join formation"},
    {'L', "turn the outside camera right"},
    {'M', "the map camera"},
    {'N', "radar range down; with Shift up"},
    {'O', "the ship's special manoeuvre"},
    {'P', "pause; with Shift the next flight model"},
    {'R', "the nearest enemy fighter becomes the target"},
    {'S', "zoom in; with Shift out; Ctrl+S the quick missions"},
    {'T', "the next enemy fighter (with Shift the next ship)"},
    {'V', "the frame rate shown or hidden"},
    {'W', "the zoom switched; with Shift: all, wait"},
    {'X', "roll right (the rudder in flight model 1)"},
    {'Y', "the previous enemy fighter (with Shift the previous ship)"},
    {'Z', "roll left; with Shift fly the ship the view follows"},
    {98, "keypad 2: look back"},
    {100, "keypad 4: look left"},
    {101, "keypad 5: look up"},
    {102, "keypad 6: look right"},
    {103, "keypad 7: turn the outside camera left"},
    {104, "keypad 8: look ahead"},
    {105, "keypad 9: turn the outside camera right"},
    {106, "keypad *: the outside camera nearer"},
    {107, "keypad +: the outside camera up"},
    {109, "keypad -: the outside camera down"},
    {111, "keypad /: the outside camera farther"},
    {112, "F1: look ahead (with Shift down at the instruments); held, the key reference"},
    {113, "F2: look back"},
    {114, "F3: look left"},
    {115, "F4: look right"},
    {116, "F5: look up; with Shift remember the target, with Ctrl recall it"},
    {117, "F6: follow the target from the cockpit; Shift / Ctrl remember, recall"},
    {118, "F7: the fly-by camera; Shift / Ctrl remember, recall"},
    {119, "F8: the outside camera; Shift / Ctrl remember, recall"},
    {120, "F9: look at the target"},
    {122, "F11: the next camera mount of the ship"},
    {193, "application button 1: fire the lasers"},
    {194, "application button 2: the ship ahead becomes the target"},
    {195, "application button 3: launch a missile"},
    {196, "application button 4: the nearest enemy fighter"},
    {197, "application button 5"},
    {198, "application button 6"},
};

// Finds a section whatever its case in the settings, so "Keys" and "keys" both match "KEYS". Just
// the stored name is raised to upper case, so `name` must be passed in capitals. The first match
// wins, and a section that is absent gives an empty list.
std::vector<std::pair<std::string, std::string>> SectionEntries(const char* name) {
    for (const auto& [section, entries] : platform::AllSettings()) {
        // Equal lengths are required first, which keeps name[i] within the string in the loop
        // below.
        if (section.size() != std::string(name).size()) continue;
        bool same = true;
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char above 127 can have.
        for (size_t i = 0; i < section.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(section[i])) == name[i];
        if (same) return entries;
    }
    return {};
}

}  // namespace

// The table is filled during static initialisation, so this should be called once the program has
// started, not from another source's static initialiser. The reference stays good until the
// program exits.
const std::vector<GameKey>& GameKeys() { return kGameKeys; }

// Builds a new list on each call, in table order, which the caller may keep or change.
std::vector<int> GameKeyCodes() {
    std::vector<int> codes;
    for (const GameKey& k : kGameKeys) codes.push_back(k.code);
    return codes;
}

DesktopControls ReadDesktopControls() {
    DesktopControls controls;
    // Keys are resolved before the pad, both with the same problem list.
    controls.keys = platform::ResolveKeyBindings(SectionEntries("KEYS"), GameKeyCodes(), &controls.problems);
    controls.pad = platform::ResolvePadMapping(SectionEntries("PAD"), &controls.problems);
    return controls;
}

}  // namespace frontend
