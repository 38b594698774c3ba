/*
 * Turns a text script of timed key and pointer events into a list in tick order, feeds single
 * events to the headless platform, and flies a whole mission under such a list. ParseInputScript
 * builds the list and leaves it empty on failure; RunScriptedMission lends it to
 * RunMissionHeadless for the length of the run and then hands over the tick count, the reason for
 * the end and the film. ApplyScriptEvent is where an event becomes platform input, and
 * WriteFilmFile puts the film on disk.
 */
#include "sim/input_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/windows.h"
#include "sim/film.h"
#include "sim/headless_run.h"
#include "sim/input.h"
#include "sim/master.h"

namespace sim {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The whole string has to be a number that fits: "12" passes, while "12x", "+5" and an overflowing
// value are refused. *value may have been written even when the result is false, as with "12x".
bool ToInt(std::string_view s, int32_t* value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

// The window that stands for the main window: it hears the mission's end.
}  // namespace

void ApplyScriptEvent(const ScriptEvent& e) {
    namespace h = platform::headless;
    switch (e.action) {
        case ScriptAction::KeyDown: h::PressKey(e.key); break;
        case ScriptAction::KeyUp: h::ReleaseKey(e.key); break;
        case ScriptAction::PointerDown:
            h::Pointer(platform::PointerEvent::Down, e.x, e.y);
            h::PressKey(kKeyLeftButton);
            break;
        case ScriptAction::PointerMove: h::Pointer(platform::PointerEvent::Move, e.x, e.y); break;
        case ScriptAction::PointerUp:
            h::Pointer(platform::PointerEvent::Up, e.x, e.y);
            h::ReleaseKey(kKeyLeftButton);
            break;
        case ScriptAction::SecondaryDown:
            h::Pointer(platform::PointerEvent::SecondaryDown, e.x, e.y);
            h::PressKey(kKeyRightButton);
            break;
        case ScriptAction::SecondaryUp:
            h::Pointer(platform::PointerEvent::SecondaryUp, e.x, e.y);
            h::ReleaseKey(kKeyRightButton);
            break;
        case ScriptAction::Stop: break;
    }
}

int32_t KeyCodeByName(std::string_view name) { return platform::VirtualKeyByName(name); }

// Events collect in a local list and reach *script after the last line has passed, so a failure
// halfway leaves nothing behind. *error is written on failure and otherwise left alone.
bool ParseInputScript(std::string_view text, InputScript* script, std::string* error) {
    script->events.clear();
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    std::vector<ScriptEvent> events;
    std::array<std::optional<int32_t>, 256> pressedAt{};  // the tick of each key's last press
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // The comment is cut before the line is split, so a line with just a comment has no words
        // and is skipped, yet still counts towards lineNumber.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        ScriptEvent e;
        if (!ToInt(w[0], &e.tick) || e.tick < 1) return fail("a tick number from 1 expected, not '" + w[0] + "'");
        std::string verb = w.size() > 1 ? Upper(w[1]) : "";
        if (verb == "DOWN" || verb == "UP" || verb == "TAP") {
            if (w.size() != 3) return fail(w[1] + " takes one key name");
            e.key = KeyCodeByName(w[2]);
            if (e.key < 0) return fail("unknown key '" + w[2] + "'");
            // TAP starts as a press and gets its release further down. With "5 down A" read, "5 up
            // A" is stored at tick 6, while "9 up A" keeps its 9.
            e.action = verb == "UP" ? ScriptAction::KeyUp : ScriptAction::KeyDown;
            // A release in the tick of its press would come before any snapshot saw the key:
            // it waits for the next tick, as a tap does.
            if (e.action == ScriptAction::KeyDown) pressedAt[e.key & 255] = e.tick;
            else if (auto at = pressedAt[e.key & 255]; at && e.tick <= *at && *at < INT32_MAX) e.tick = *at + 1;
            events.push_back(e);
            if (verb == "TAP") {
                ScriptEvent up = e;
                up.action = ScriptAction::KeyUp;
                // Checked before the sum below, which would overflow.
                if (e.tick == INT32_MAX) return fail("tick too large");
                up.tick = e.tick + 1;
                events.push_back(up);
            }
        } else if (verb == "POINTER") {
            if (w.size() != 5) return fail("pointer takes what, x and y");
            std::string what = Upper(w[2]);
            if (what == "DOWN") e.action = ScriptAction::PointerDown;
            else if (what == "MOVE") e.action = ScriptAction::PointerMove;
            else if (what == "UP") e.action = ScriptAction::PointerUp;
            else if (what == "RDOWN") e.action = ScriptAction::SecondaryDown;
            else if (what == "RUP") e.action = ScriptAction::SecondaryUp;
            else return fail("unknown pointer event '" + w[2] + "'");
            if (!ToInt(w[3], &e.x) || !ToInt(w[4], &e.y)) return fail("pointer position must be two numbers");
            events.push_back(e);
        } else if (verb == "STOP") {
            if (w.size() != 2) return fail("stop takes nothing");
            e.action = ScriptAction::Stop;
            events.push_back(e);
        } else {
            return fail("unknown event '" + (w.size() > 1 ? w[1] : std::string()) + "'");
        }
    }
    // Lines may come in any tick order. The sort has to be stable: "5 down A", "5 up A", "6 down
    // A" puts a release and a press at tick 6, and the release must stay first or the key would
    // end up released.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
    script->events = std::move(events);
    return true;
}

bool RunScriptedMission(Scenery* scenery, const InputScript& script, const ScriptRunOptions& options,
                        ScriptRunResult* result) {
    HeadlessRunOptions run;
    // With the time limit out of reach, the run is bounded by ticks, the script's stop or the
    // mission's own end.
    run.maxMilliseconds = INT32_MAX;
    run.maxTicks = options.maxTicks > 0 ? options.maxTicks : 100000;
    run.tickPeriod = options.tickPeriod > 0 ? options.tickPeriod : kDefaultTimerPeriod;
    run.pilotForPlayer = false;
    run.keepFilm = true;
    run.script = &script;
    run.host = options.host;
    HeadlessRunResult flown;
    if (!RunMissionHeadless(scenery, run, &flown)) return false;
    *result = ScriptRunResult{};
    result->ticks = flown.ticks;
    result->missionTime = flown.missionTime;
    // If more than one flag is set, the order decides: a stop outranks an abandon, which outranks
    // the mission's end. With none set, the ticks ran out.
    result->end = flown.stopped     ? ScriptRunEnd::Stopped
                  : flown.abandoned ? ScriptRunEnd::Abandoned
                  : flown.ended     ? ScriptRunEnd::MissionOver
                                    : ScriptRunEnd::TickLimit;
    result->film = std::move(flown.film);
    return true;
}

bool WriteFilmFile(std::string_view path, const std::vector<uint8_t>& film) {
    return platform::WriteWholeFile(path, film.data(), film.size());
}

}  // namespace sim
