// The view window and the panel in the game: the frame buffer made once at the first
// non-empty size, the touch on the view, and the real program flown by scripts with the
// stylus on the panel and on the view, and F1 held for the key reference.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/paintplane.h"
#include "frontend/script_run.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/windows.h"

namespace {

using frontend::ViewPane;

intptr_t Quiet(platform::WindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }

class ViewPaneTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetWindows(); }
    void TearDown() override {
        render::FrameBufferDestroy(pane.surface);
        platform::ResetWindows();
    }
    ViewPane pane;
};

TEST_F(ViewPaneTest, FrameBufferIsMadeOnceAtTheFirstNonEmptySize) {
    pane.window = platform::CreateWindow("PAINTPLANE", platform::kNoWindow, {0, 0, 0, 0}, Quiet, nullptr);
    frontend::SizeViewPane(pane);
    EXPECT_EQ(pane.surface.pixels, nullptr) << "an empty client area changes nothing";
    platform::MoveWindow(pane.window, {0, 0, 240, 220});
    frontend::SizeViewPane(pane);
    ASSERT_NE(pane.surface.pixels, nullptr);
    const auto* pixels = pane.surface.pixels;
    const int width = pane.surface.width;
    platform::MoveWindow(pane.window, {0, 0, 120, 100});
    frontend::SizeViewPane(pane);
    EXPECT_EQ(pane.surface.pixels, pixels);
    EXPECT_EQ(pane.surface.width, width);
}

TEST_F(ViewPaneTest, TouchCapturesTheStylusWhileItIsDown) {
    pane.window = platform::CreateWindow("PAINTPLANE", platform::kNoWindow, {0, 0, 240, 220}, Quiet, nullptr);
    frontend::ViewPaneTouch(pane, true, 70, 40);
    EXPECT_TRUE(pane.touching);
    EXPECT_EQ(platform::Capture(), pane.window);
    frontend::ViewPaneTouch(pane, false, 70, 40);
    EXPECT_FALSE(pane.touching);
    EXPECT_EQ(platform::Capture(), platform::kNoWindow);
}

// The real program (build/game/orvex) flying sim1.scn on the headless backend.
class ScriptedPanel : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = platform::CreateTemporaryFolder("orvex-panel-test");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);  // scripts, shots, settings and the error log
    }
    struct Shot {
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        bool operator==(const Shot& o) const { return rgb == o.rgb; }
        uint32_t At(int x, int y) const {
            size_t i = (static_cast<size_t>(y) * width + x) * 3;
            return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
        }
        // Whether rows y0 ... y1 - 1 are the same in both shots.
        bool SameRows(const Shot& o, int y0, int y1) const {
            return std::equal(rgb.begin() + y0 * width * 3, rgb.begin() + y1 * width * 3, o.rgb.begin() + y0 * width * 3);
        }
    };
    // The shots of a run of `script`, in the order taken.
    std::vector<Shot> Run(const std::string& script) {
        std::string n = std::to_string(++runs_);
        std::string path = folder_ + "/script" + n + ".txt", shots = folder_ + "/shots" + n;
        EXPECT_TRUE(platform::WriteWholeFile(path, script.data(), script.size()));
        std::string command = std::string("'") + ORVEX_GAME_DIR + "/orvex' --headless --fly sim1.scn --script '" + path +
                              "' --shots '" + shots + "' --config '" + folder_ + "/config' 2>'" + folder_ + "/err'";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
        frontend::ProgramScript parsed;
        std::string error;
        EXPECT_TRUE(frontend::ParseProgramScript(script, &parsed, &error)) << error;
        std::vector<Shot> out;
        for (const frontend::ScriptStep& s : parsed.steps) {
            if (s.verb != frontend::ScriptVerb::Shot) continue;
            out.emplace_back();
            EXPECT_TRUE(platform::ReadPng(shots + "/" + s.text + ".png", &out.back().rgb, &out.back().width,
                                          &out.back().height))
                << s.text;
            if (out.back().width != 240 || out.back().height != 320) ADD_FAILURE() << s.text << " is not 240 x 320";
        }
        return out;
    }
    std::string folder_;
    int runs_ = 0;
};

constexpr int kPanelTop = 220;  // the panel's first row on the screen

TEST_F(ScriptedPanel, ThePanelIsDrawnAndItsYokeAndThrottleFly) {
    const std::string still = "300 tap 9\n1500 shot a\n3000 shot b\n3100 quit\n";
    // The yoke pulled right and up; then the throttle pushed to the top of its strip.
    const std::string flown =
        "300 tap 9\n500 pointer down 119 269\n600 pointer move 150 250\n1500 shot a\n1600 pointer up 150 250\n"
        "1700 pointer down 166 260\n1800 pointer move 166 227\n3000 shot b\n3050 pointer up 166 227\n3100 quit\n";
    const auto plain = Run(still), steered = Run(flown);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(steered.size(), 2u);
    int lit = 0;
    for (int y = kPanelTop; y < 320; ++y)
        for (int x = 0; x < 240; ++x) lit += plain[0].At(x, y) != 0;
    EXPECT_GT(lit, 240 * 100 / 2) << "the panel's picture is missing";
    EXPECT_FALSE(plain[0].SameRows(steered[0], 0, kPanelTop)) << "the yoke does not steer";
    EXPECT_FALSE(plain[1].SameRows(steered[1], kPanelTop, 320)) << "the throttle gauge does not follow the strip";
    EXPECT_TRUE(Run(flown) == steered) << "two runs of one script differ";
}

TEST_F(ScriptedPanel, TheKeypadShowsWhileTheViewIsTouched) {
    const auto shots = Run("500 pointer down 120 210\n1000 shot touching\n1100 pointer up 120 210\n1500 shot after\n1600 quit\n");
    ASSERT_EQ(shots.size(), 2u);
    // The top edge of the F1 and F6 buttons: one white row across the keypad.
    int white = 0, whiteAfter = 0;
    for (int x = 20; x < 220; ++x) {
        white += shots[0].At(x, 20) == 0xFFFFFFu;
        whiteAfter += shots[1].At(x, 20) == 0xFFFFFFu;
    }
    EXPECT_EQ(white, 200);
    EXPECT_LT(whiteAfter, 100);
}

TEST_F(ScriptedPanel, TheKeyReferenceShowsWhileF1IsHeld) {
    // A tap of F1 looks ahead; holding it as long also opens the sheet, until it comes up.
    const auto tapped = Run("0 tap F1\n1500 shot held\n1700 shot up\n2000 shot later\n2100 quit\n");
    const auto held = Run("0 down F1\n1500 shot held\n1550 up F1\n1700 shot up\n2000 shot later\n2100 quit\n");
    ASSERT_EQ(tapped.size(), 3u);
    ASSERT_EQ(held.size(), 3u);
    EXPECT_FALSE(tapped[0].SameRows(held[0], 0, 320));
    EXPECT_TRUE(tapped[1].SameRows(held[1], 0, 320)) << "the sheet stays after F1 came up";
    EXPECT_TRUE(tapped[2].SameRows(held[2], 0, 320));
}

}  // namespace
