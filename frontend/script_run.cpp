/*
 * Turns a text script into time-ordered steps and plays them against the headless platform.
 * ParseProgramScript checks the text and builds the list; RunScriptLoop moves the clock to each
 * step in turn and hands it to Play. While Play is busy, a timer window lets NestedProc go on with
 * the same list from inside a dialog's loop. Both take steps through the one index in Nested,
 * which moves on before a step is played, so no step is played twice. Errors and the shot count
 * gather in ScriptRun.
 */
#include "frontend/script_run.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "sim/input_script.h"

namespace frontend {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole of s must be the number: from_chars skips no leading space and takes no '+', and the
// end test refuses leftovers, so "12ms" fails. A value too large for T fails as well.
template <typename T>
bool ToNumber(std::string_view s, T* value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

// No slash passes, so the file stays directly inside the shots folder. "." and ".." are refused by
// name because their characters alone would pass.
bool GoodShotName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Delivers one step; false when the run must stop (quit, or a shot that failed).
bool Play(const ScriptStep& step, ScriptRun& run) {
    namespace h = platform::headless;
    sim::ScriptEvent pointer;
    pointer.x = step.x;
    pointer.y = step.y;
    switch (step.verb) {
        case ScriptVerb::Down: h::PressKey(step.key); break;
        case ScriptVerb::Up: h::ReleaseKey(step.key); break;
        case ScriptVerb::Text:
            for (char c : step.text) platform::DeliverChar(c);
            break;
        // The stylus as the flight scripts press it, key byte included.
        case ScriptVerb::PointerDown: pointer.action = sim::ScriptAction::PointerDown; sim::ApplyScriptEvent(pointer); break;
        case ScriptVerb::PointerMove: pointer.action = sim::ScriptAction::PointerMove; sim::ApplyScriptEvent(pointer); break;
        case ScriptVerb::PointerUp: pointer.action = sim::ScriptAction::PointerUp; sim::ApplyScriptEvent(pointer); break;
        case ScriptVerb::Shot: {
            platform::DeliverMessages();  // the paints already asked for
            std::string path = run.shotsFolder + "/" + step.text + ".png";
            // A failed shot and a quit both return false; callers tell them apart by run.error,
            // which only the failed shot fills.
            if (!platform::WriteScreenPng(path)) {
                run.error = "line " + std::to_string(step.line) + ": cannot write " + path;
                return false;
            }
            ++run.shotsWritten;
            break;
        }
        case ScriptVerb::Quit: platform::PostQuit(0); return false;
    }
    // The program handles what the step caused before the next step is looked at. If that opens a
    // modal dialog, this call does not return until the dialog closes.
    platform::DeliverMessages();
    return true;
}

}  // namespace

bool ParseProgramScript(std::string_view text, ProgramScript* script, std::string* error) {
    *script = ProgramScript{};
    // Steps collect here and move to *script only after the last line passes, so an error midway
    // hands over no partial list.
    ProgramScript parsed;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    uint32_t last = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // The cut comes before the words are split, so a '#' inside typed text also starts a
        // comment: "500 text a#b" types just "a".
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        // A carriage return left by a Windows line ending would otherwise be typed as the last
        // character of a text line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        ScriptStep step;
        step.line = number;
        // The upper limit also leaves room for the kTapHoldMs added to a tap, so the sum cannot
        // wrap around in 32 bits.
        if (!ToNumber(w[0], &step.ms) || step.ms > 0x7FFFFFFFu)
            return fail("a time in milliseconds expected, not '" + w[0] + "'");
        // Equal times are allowed and play in written order. The comparison uses the written time,
        // not a tap's release, so "100 tap A" may be followed by a line at 150.
        if (step.ms < last) return fail(w[0] + " ms is before the line above (" + std::to_string(last) + " ms)");
        last = step.ms;
        if (w.size() < 2) return fail("an event expected after the time");
        std::string verb = Upper(w[1]);
        if (verb == "DOWN" || verb == "UP" || verb == "TAP") {
            if (w.size() != 3) return fail(w[1] + " takes one key name");
            step.key = platform::VirtualKeyByName(w[2]);
            if (step.key < 0) return fail("unknown key '" + w[2] + "'");
            step.verb = verb == "UP" ? ScriptVerb::Up : ScriptVerb::Down;
            parsed.steps.push_back(step);
            // One line becomes two steps: "100 tap A" gives Down at 100 and Up at 200. With "150
            // tap B" next, the sort below yields A down 100, B down 150, A up 200, B up 250.
            if (verb == "TAP") {
                step.verb = ScriptVerb::Up;
                step.ms += kTapHoldMs;
                parsed.steps.push_back(step);
            }
        } else if (verb == "TEXT") {
            // The characters after the verb and one space, spaces inside kept.
            size_t at = line.find(w[1]) + w[1].size();
            // Exactly one space is dropped, so a second one is typed. A tab after the verb is
            // refused, and so is a line with nothing after that space.
            if (at >= line.size() || line[at] != ' ' || at + 1 >= line.size())
                return fail("text takes the characters to type");
            step.verb = ScriptVerb::Text;
            step.text = platform::Utf8ToCp1252(line.substr(at + 1));
            parsed.steps.push_back(step);
        } else if (verb == "POINTER") {
            if (w.size() != 5) return fail("pointer takes down, move or up, then x and y");
            std::string what = Upper(w[2]);
            if (what == "DOWN") step.verb = ScriptVerb::PointerDown;
            else if (what == "MOVE") step.verb = ScriptVerb::PointerMove;
            else if (what == "UP") step.verb = ScriptVerb::PointerUp;
            else return fail("unknown pointer event '" + w[2] + "' (down, move or up)");
            if (!ToNumber(w[3], &step.x) || !ToNumber(w[4], &step.y) || step.x < 0 ||
                step.x >= platform::kScreenWidth || step.y < 0 || step.y >= platform::kScreenHeight)
                return fail("the pointer's x and y are screen pixels, 0 ... 239 and 0 ... 319");
            parsed.steps.push_back(step);
        } else if (verb == "SHOT") {
            if (w.size() != 3 || !GoodShotName(w[2]))
                return fail("shot takes one name of letters, digits, '-', '_' and '.'");
            step.verb = ScriptVerb::Shot;
            step.text = w[2];
            parsed.hasShots = true;
            parsed.steps.push_back(step);
        } else if (verb == "QUIT") {
            // Parsing goes on after a quit: later lines must still be well formed, though they are
            // not played.
            if (w.size() != 2) return fail("quit takes nothing");
            step.verb = ScriptVerb::Quit;
            parsed.steps.push_back(step);
        } else {
            return fail("unknown event '" + w[1] + "'");
        }
    }
    // A tap's release falls among the later lines.
    std::stable_sort(parsed.steps.begin(), parsed.steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.ms < b.ms; });
    *script = std::move(parsed);
    return true;
}

namespace {

// A step that opens a modal dialog waits in the dialog's own loop, which turns the clock: the
// steps falling due meanwhile are played from this window's timer, so they reach the dialog.
struct Nested {
    ScriptRun* run = nullptr;
    size_t next = 0;          // the next step to play
    uint32_t start = 0;       // clock at the script's start
    bool stopped = false;     // a step ended the run (quit, or a failed shot)
    bool failed = false;
};

constexpr uint32_t kNestedTimer = 1;

// Plays every step already due, not just one per timer message, since the clock may have passed
// several. The index moves on before Play because that step may open another dialog, whose loop
// can re-enter this procedure.
intptr_t NestedProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    auto* n = static_cast<Nested*>(platform::WindowData(window));
    if (message != platform::kMsgTimer || !n) return 0;
    const std::vector<ScriptStep>& steps = n->run->script->steps;
    while (!n->stopped && n->next < steps.size() && platform::TickCount() - n->start >= steps[n->next].ms) {
        if (!Play(steps[n->next++], *n->run)) {
            n->stopped = true;
            n->failed = !n->run->error.empty();
        }
    }
    return 0;
}

}  // namespace

int RunScriptLoop(void* context) {
    ScriptRun& run = *static_cast<ScriptRun*>(context);
    Nested nested{&run, 0, platform::TickCount()};
    platform::WindowHandle timer =
        platform::CreateWindow("SCRIPTSTEPS", platform::kNoWindow, {}, NestedProc, &nested);
    // Lets the program handle messages already waiting before the first step reaches it.
    platform::DeliverMessages();
    const std::vector<ScriptStep>& steps = run.script->steps;
    uint32_t elapsed = 0;
    while (nested.next < steps.size() && !nested.stopped) {
        if (platform::QuitPosted()) break;
        const ScriptStep& step = steps[nested.next];
        // elapsed is the script time reached so far. Steps sharing a time play one after another
        // without moving the clock.
        if (step.ms > elapsed) {
            platform::headless::AdvanceTime(step.ms - elapsed);
            elapsed = step.ms;
        }
        // Checked again because a timer fired during the advance may have ended the program.
        if (platform::QuitPosted()) break;
        // Ties script time to the clock afresh, since a dialog may have run the clock past the
        // last step played. With the clock at 10500 and a step at 500, start is 10000, so a step
        // at 700 falls due inside a dialog at 10700.
        nested.start = platform::TickCount() - step.ms;
        ++nested.next;
        // The timer runs only while a step does: between steps the clock is this loop's.
        platform::SetTimer(timer, kNestedTimer, 1);
        const bool goOn = Play(step, run);
        platform::KillTimer(timer, kNestedTimer);
        // Steps played inside a dialog moved the script on.
        if (nested.next > 0) elapsed = std::max(elapsed, steps[nested.next - 1].ms);
        // Covers only the step played here. A quit or failure inside a dialog has already set
        // nested.stopped, which ends the loop even when this Play returned true.
        if (!goOn) {
            if (!run.error.empty()) nested.failed = true;
            nested.stopped = true;
        }
    }
    // The window holds a pointer to nested, a local of this function, so it must go before the
    // function returns.
    platform::DestroyWindow(timer);
    if (nested.failed) return 1;
    // A script that simply runs out ends the program with code 0; a quit already posted keeps its
    // own code.
    if (!platform::QuitPosted()) platform::PostQuit(0);
    platform::DeliverMessages();
    return platform::QuitCode();
}

}  // namespace frontend
