#include "frontend/script_run.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "sim/input_script.h"
#include "ui/dialog.h"

namespace frontend {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

template <typename T>
bool ToNumber(std::string_view s, T* value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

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
            if (!platform::WriteScreenPng(path)) {
                run.error = "line " + std::to_string(step.line) + ": cannot write " + path;
                return false;
            }
            ++run.shotsWritten;
            break;
        }
        case ScriptVerb::Quit: platform::PostQuit(0); return false;
    }
    platform::DeliverMessages();
    return true;
}

uint32_t Elapsed(const ScriptRun& run) { return platform::TickCount() - run.startTick; }

constexpr uint32_t kScriptTimer = 1;

// The timer stands ready for the next step, for when a modal loop holds the program.
void Arm(ScriptRun& run) {
    if (run.timerWindow == platform::kNoWindow) return;
    if (run.stopped) {
        platform::KillTimer(run.timerWindow, kScriptTimer);
        return;
    }
    // Past the last step the timer watches for a dialog the script leaves open.
    if (run.next >= run.script->steps.size()) {
        platform::SetTimer(run.timerWindow, kScriptTimer, 1);
        return;
    }
    uint32_t due = run.script->steps[run.next].ms, now = Elapsed(run);
    platform::SetTimer(run.timerWindow, kScriptTimer, due > now ? due - now : 1);
}

// A modal dialog runs its own loop, so the steps due meanwhile are played from the timer;
// otherwise the run's own loop plays them after every timer due at the same time.
intptr_t ScriptTimerProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    auto* run = static_cast<ScriptRun*>(platform::WindowData(window));
    if (!run || message != platform::kMsgTimer) return 0;
    const auto& steps = run->script->steps;
    while (ui::ActiveDialog() != platform::kNoWindow && !run->stopped && run->next < steps.size() &&
           steps[run->next].ms <= Elapsed(*run)) {
        const ScriptStep& step = steps[run->next++];
        Arm(*run);
        if (!Play(step, *run)) {
            run->stopped = true;
            if (!platform::QuitPosted()) platform::PostQuit(run->error.empty() ? 0 : 1);
        }
    }
    if (run->next >= steps.size() && !run->stopped && ui::ActiveDialog() != platform::kNoWindow) {
        // The script is over, so the run ends as it would outside the dialog.
        run->stopped = true;
        if (!platform::QuitPosted()) platform::PostQuit(0);
    }
    Arm(*run);
    return 0;
}

}  // namespace

bool ParseProgramScript(std::string_view text, ProgramScript* script, std::string* error) {
    *script = ProgramScript{};
    ProgramScript parsed;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    uint32_t last = 0;
    std::array<std::optional<uint32_t>, 256> pressedAt{};  // the time of each key's last press
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        ScriptStep step;
        step.line = number;
        if (!ToNumber(w[0], &step.ms) || step.ms > 0x7FFFFFFFu)
            return fail("a time in milliseconds expected, not '" + w[0] + "'");
        if (step.ms < last) return fail(w[0] + " ms is before the line above (" + std::to_string(last) + " ms)");
        last = step.ms;
        if (w.size() < 2) return fail("an event expected after the time");
        std::string verb = Upper(w[1]);
        if (verb == "DOWN" || verb == "UP" || verb == "TAP") {
            if (w.size() != 3) return fail(w[1] + " takes one key name");
            step.key = platform::VirtualKeyByName(w[2]);
            if (step.key < 0) return fail("unknown key '" + w[2] + "'");
            step.verb = verb == "UP" ? ScriptVerb::Up : ScriptVerb::Down;
            // As the desktop keyboard does: a release sooner than kTapHoldMs after the press
            // waits until then, so that a press shorter than a tick still reaches it.
            if (step.verb == ScriptVerb::Down) pressedAt[step.key & 255] = step.ms;
            else if (auto at = pressedAt[step.key & 255]; at && step.ms < *at + kTapHoldMs) step.ms = *at + kTapHoldMs;
            parsed.steps.push_back(step);
            if (verb == "TAP") {
                step.verb = ScriptVerb::Up;
                step.ms += kTapHoldMs;
                parsed.steps.push_back(step);
            }
        } else if (verb == "TEXT") {
            // The characters after the verb and one space, spaces inside kept.
            size_t at = line.find(w[1]) + w[1].size();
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

int RunScriptLoop(void* context) {
    ScriptRun& run = *static_cast<ScriptRun*>(context);
    const auto& steps = run.script->steps;
    run.next = 0;
    run.startTick = platform::TickCount();
    run.timerWindow = platform::CreateWindow("ORVEXSCRIPT", platform::kNoWindow, {0, 0, 0, 0}, ScriptTimerProc, &run);
    platform::DeliverMessages();
    while (run.next < steps.size() && !run.stopped) {
        if (platform::QuitPosted()) break;
        const size_t at = run.next;
        const ScriptStep& step = steps[at];
        Arm(run);
        if (uint32_t now = Elapsed(run); step.ms > now) platform::headless::AdvanceTime(step.ms - now);
        if (run.next != at) continue;  // a dialog's loop played it meanwhile
        if (platform::QuitPosted()) break;
        ++run.next;
        Arm(run);
        if (!Play(step, run)) run.stopped = true;
    }
    platform::DestroyWindow(run.timerWindow);
    run.timerWindow = platform::kNoWindow;
    if (!run.error.empty()) return 1;
    if (!platform::QuitPosted()) platform::PostQuit(0);
    platform::DeliverMessages();
    return platform::QuitCode();
}

}  // namespace frontend
