#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/game_keys.h"
#include "frontend/script_run.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"

namespace {

using namespace frontend;

TEST(ProgramScript, ReadsEveryEvent) {
    ProgramScript s;
    std::string error;
    ASSERT_TRUE(ParseProgramScript("# a comment\n\n"
                                   "0 down left\n"
                                   "50 tap F8   # held over a tick\n"
                                   "60 text Ana María  x\n"
                                   "70 pointer down 0 319\n"
                                   "70 pointer MOVE 239 0\n"
                                   "80 pointer up 5 6\r\n"
                                   "90 shot first-1.a\n"
                                   "200 up LEFT\n"
                                   "300 quit\n",
                                   &s, &error))
        << error;
    struct Want {
        uint32_t ms;
        ScriptVerb verb;
        int key, x, y;
        std::string text;
        int line;
    };
    const Want want[] = {
        {0, ScriptVerb::Down, 37, 0, 0, "", 3},
        {50, ScriptVerb::Down, 119, 0, 0, "", 4},
        {60, ScriptVerb::Text, 0, 0, 0, platform::Utf8ToCp1252("Ana María  x"), 5},
        {70, ScriptVerb::PointerDown, 0, 0, 319, "", 6},
        {70, ScriptVerb::PointerMove, 0, 239, 0, "", 7},
        {80, ScriptVerb::PointerUp, 0, 5, 6, "", 8},
        {90, ScriptVerb::Shot, 0, 0, 0, "first-1.a", 9},
        {150, ScriptVerb::Up, 119, 0, 0, "", 4},  // the tap's release, in time order
        {200, ScriptVerb::Up, 37, 0, 0, "", 10},
        {300, ScriptVerb::Quit, 0, 0, 0, "", 11},
    };
    ASSERT_EQ(s.steps.size(), std::size(want));
    EXPECT_TRUE(s.hasShots);
    for (size_t i = 0; i < std::size(want); ++i) {
        const ScriptStep& g = s.steps[i];
        EXPECT_EQ(g.ms, want[i].ms) << i;
        EXPECT_EQ(g.verb, want[i].verb) << i;
        EXPECT_EQ(g.key, want[i].key) << i;
        EXPECT_EQ(g.x, want[i].x) << i;
        EXPECT_EQ(g.y, want[i].y) << i;
        EXPECT_EQ(g.text, want[i].text) << i;
        EXPECT_EQ(g.line, want[i].line) << i;
    }
}

// A key let go sooner than a tap's hold after its press is held until then, as the desktop
// keyboard holds it, so that a press shorter than a simulation tick is still seen.
TEST(ProgramScript, ShortPressesAreHeldOverATick) {
    ProgramScript s;
    std::string error;
    ASSERT_TRUE(ParseProgramScript("10 down SPACE\n"
                                   "20 up SPACE\n"      // 10 ms: held to 110
                                   "30 down R\n"
                                   "200 up R\n"         // long enough: as written
                                   "300 up T\n"         // never pressed: as written
                                   "400 down SPACE\n"
                                   "499 up SPACE\n",    // 99 ms: held to 500
                                   &s, &error))
        << error;
    struct Want {
        uint32_t ms;
        ScriptVerb verb;
        int key;
    } want[] = {{10, ScriptVerb::Down, 32}, {30, ScriptVerb::Down, 'R'}, {110, ScriptVerb::Up, 32},
                {200, ScriptVerb::Up, 'R'}, {300, ScriptVerb::Up, 'T'}, {400, ScriptVerb::Down, 32},
                {500, ScriptVerb::Up, 32}};
    ASSERT_EQ(s.steps.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(s.steps[i].ms, want[i].ms) << i;
        EXPECT_EQ(s.steps[i].verb, want[i].verb) << i;
        EXPECT_EQ(s.steps[i].key, want[i].key) << i;
    }
}

TEST(ProgramScript, MalformedLinesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"down A", "line 1: a time in milliseconds expected, not 'down'"},
        {"0 down A\n-5 up A", "line 2: a time"},
        {"0 down A\n\n# c\n12x up A", "line 4: a time"},
        {"99999999999 quit", "line 1: a time"},
        {"100 quit\n50 quit", "line 2: 50 ms is before the line above (100 ms)"},
        {"5", "line 1: an event expected"},
        {"5 jump", "line 1: unknown event 'jump'"},
        {"5 down", "line 1: down takes one key name"},
        {"5 tap A B", "line 1: tap takes one key name"},
        {"5 up NOKEY", "line 1: unknown key 'NOKEY'"},
        {"5 text", "line 1: text takes the characters"},
        {"5 text ", "line 1: text takes the characters"},
        {"5 pointer down 1", "line 1: pointer takes down, move or up"},
        {"5 pointer press 1 2", "line 1: unknown pointer event 'press'"},
        {"5 pointer down 240 0", "line 1: the pointer's x and y are screen pixels"},
        {"5 pointer down 0 -1", "line 1: the pointer's x and y"},
        {"5 pointer down a 1", "line 1: the pointer's x and y"},
        {"5 shot", "line 1: shot takes one name"},
        {"5 shot ../up", "line 1: shot takes one name"},
        {"5 shot a b", "line 1: shot takes one name"},
        {"5 quit now", "line 1: quit takes nothing"},
    };
    for (auto [text, message] : cases) {
        ProgramScript s;
        s.steps.resize(3);
        std::string error;
        EXPECT_FALSE(ParseProgramScript(text, &s, &error)) << text;
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " gave: " << error;
        EXPECT_TRUE(s.steps.empty()) << text;
    }
}

// The real program (build/game/orvex) on the headless backend flying sim1.scn straight away,
// driven by a script, with its screen kept. Each run is a process of its own, as a player's would be.
class ScriptedGame : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = platform::CreateTemporaryFolder("orvex-script-test");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);  // scripts, shots, settings and the error log
    }
    // The PNG bytes of every shot of a run of `script`, in the order taken.
    std::vector<std::vector<uint8_t>> Run(const std::string& script, int* code = nullptr) {
        std::string n = std::to_string(++runs_);
        std::string path = folder_ + "/script" + n + ".txt", shots = folder_ + "/shots" + n;
        EXPECT_TRUE(platform::WriteWholeFile(path, script.data(), script.size()));
        std::string command = std::string("'") + ORVEX_GAME_DIR + "/orvex' --headless --fly sim1.scn --script '" + path +
                              "' --shots '" + shots + "' --config '" + folder_ + "/config' 2>'" + folder_ + "/err'";
        int status = std::system(command.c_str());
        if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ProgramScript parsed;
        std::string error;
        EXPECT_TRUE(ParseProgramScript(script, &parsed, &error)) << error;
        std::vector<std::vector<uint8_t>> out;
        for (const ScriptStep& s : parsed.steps) {
            if (s.verb != ScriptVerb::Shot) continue;
            out.emplace_back();
            platform::ReadWholeFile(shots + "/" + s.text + ".png", &out.back());
        }
        return out;
    }
    std::string folder_;
    int runs_ = 0;
};

// Shots compared without printing their bytes.
bool Same(const std::vector<std::vector<uint8_t>>& a, const std::vector<std::vector<uint8_t>>& b) { return a == b; }

// Steering, then three shots: the same script shows the same screens, and pressing every key
// the game is said not to read (with Shift, with Ctrl, alone) changes nothing, while a key it
// reads does. So the table of the game's keys misses none the simulation acts on.
TEST_F(ScriptedGame, KeysOutsideTheGameTableChangeNothing) {
    std::vector<int> unread;
    for (int k = 3; k < 256; ++k) {
        std::vector<int> game = GameKeyCodes();
        if (std::find(game.begin(), game.end(), k) == game.end()) unread.push_back(k);
    }
    auto script = [](const std::string& modifier, const std::vector<int>& keys) {
        std::ostringstream s;
        s << "0 down LEFT\n";
        if (!modifier.empty()) s << "100 down " << modifier << "\n";
        for (int k : keys) s << "200 down " << platform::VirtualKeyName(k) << "\n";
        s << "900 shot a\n1000 up LEFT\n1000 down UP\n";
        for (int k : keys) s << "1200 up " << platform::VirtualKeyName(k) << "\n";
        for (int k : keys) s << "1300 tap " << platform::VirtualKeyName(k) << "\n";
        s << "2000 shot b\n2100 up UP\n3000 shot c\n3100 quit\n";
        return s.str();
    };
    int code = -1;
    const auto baseline = Run(script("", {}), &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(baseline.size(), 3u);
    EXPECT_FALSE(baseline[0].empty());
    EXPECT_TRUE(baseline[0] != baseline[1]) << "the view does not move";
    EXPECT_TRUE(Same(Run(script("", {})), baseline)) << "two runs of one script differ";
    for (const char* modifier : {"", "SHIFT", "CTRL"}) {
        const auto plain = Run(script(modifier, {}));
        EXPECT_TRUE(Same(Run(script(modifier, unread)), plain)) << "a key outside the table acts, with '" << modifier << "'";
    }
    EXPECT_FALSE(Same(Run(script("", {platform::VirtualKeyByName("F8")})), baseline)) << "the probe cannot see a game key";
}

TEST_F(ScriptedGame, EndsWithTheScriptAndLeavesTheGameFolderAlone) {
    std::string film = std::string(ORVEX_GAME_DIR) + "/flis/camera.fli";
    std::vector<uint8_t> before;
    bool had = platform::ReadWholeFile(film, &before);
    int code = -1;
    // Escape abandons the mission, which ends the program before the shot.
    const auto shots = Run("0 tap ESCAPE\n5000 shot never\n", &code);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].empty());
    EXPECT_EQ(code, 0);
    std::vector<uint8_t> after;
    EXPECT_EQ(platform::ReadWholeFile(film, &after), had);
    EXPECT_EQ(after, before);
}

}  // namespace
