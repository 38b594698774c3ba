// The HUD and the instruments against the game's own art in the built game folder: the font
// char.iab, the status template inst1.iab and the two cockpit models with their panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "hud/hud.h"
#include "hud/instruments.h"
#include "hud/text.h"
#include "assets/images.h"
#include "assets/model.h"
#include "tests/hud/hud_support.h"
#include "tests/render/render_support.h"
#include "tests/support/game_folder.h"

namespace {

class GameArtTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        game_.emplace(test_support::ObjectFiles::kLeave);
        ASSERT_TRUE(game_->opened()) << "build the content target first";
        ASSERT_TRUE(assets::loadFont());
        assets::loadImageTable();
    }
    void TearDown() override {
        hud::ReleaseCockpits();
        HudTest::TearDown();  // ending the mission writes a setting: the folder goes after it
        game_.reset();
    }
    std::optional<test_support::OpenGameFolder> game_;
};

// The centre messages, in both languages, drawn whole on one line of the 240-pixel view of
// a mission (the screen less the panel), with a glyph for every character but spaces; the
// message line's texts fit from its column 10.
TEST_F(GameArtTest, CentreMessagesAndMessageLinesFitTheNarrowView) {
    const assets::IabImage& font = assets::FontImage;
    auto drawnPixels = [](const render::FrameBuffer& fb) { return render_test::Count(fb, 11); };
    for (int32_t id : {735, 1700, 755}) {
        for (int32_t language : {0, 1}) {
            const char* raw = foundation::StringText(id + language);
            ASSERT_NE(raw, nullptr);
            std::string text = raw;
            SCOPED_TRACE(text);
            ASSERT_FALSE(text.empty());
            for (char c : text) EXPECT_TRUE(c == ' ' || hud::GlyphFor(static_cast<unsigned char>(c)) >= 0) << c;
            universe->bigMessage = text;
            universe->bigMessageShown = 1;
            auto view = Frame(240, 220);
            hud::DrawCentreMessage(*universe, *view);
            auto wide = render_test::MakeBuffer(1024, 16, 0);
            hud::DrawText(*wide, text.c_str(), 8, 0, 11, hud::kTransparent, font);
            EXPECT_EQ(drawnPixels(*view), drawnPixels(*wide)) << "cut at the edges";
            EXPECT_LE(hud::TextWidth(text.c_str(), font), 236);
        }
    }
    for (int32_t id : {890, 895, 900, 905, 910, 915, 920, 925, 930, 935, 940, 1115, 1120, 1125, 1195, 1200}) {
        for (int32_t language : {0, 1}) {
            const char* raw = foundation::StringText(id + language);
            if (raw == nullptr || *raw == '\0') continue;
            std::string text = raw;
            SCOPED_TRACE(text);
            char line[256];
            std::snprintf(line, sizeof line, text.c_str(), 12);
            EXPECT_LE(10 + hud::TextWidth(line, font), 239);
        }
    }
}

TEST_F(GameArtTest, FontHasEveryGlyphTheTextUses) {
    const assets::IabImage& font = assets::FontImage;
    EXPECT_EQ(font.width, 256);
    EXPECT_GE(font.height, 16);
    for (int g = 0; g <= hud::kGlyphLast; ++g) {
        auto fb = render_test::MakeBuffer(8, 8, 0);
        hud::DrawGlyph(*fb, g, 0, 0, 1, hud::kTransparent, font);
        int lit = render_test::Count(*fb, 1);
        EXPECT_GT(lit, g < hud::kGlyphPeriod ? 3 : 1) << "glyph " << g;  // punctuation is small
        EXPECT_LT(lit, 56) << "glyph " << g;
    }
    // The letter O and the digit 0 must not be the same glyph.
    auto o = render_test::MakeBuffer(8, 8, 0), zero = render_test::MakeBuffer(8, 8, 0);
    hud::DrawGlyph(*o, hud::kGlyphLetterA + ('O' - 'A'), 0, 0, 1, hud::kTransparent, font);
    hud::DrawGlyph(*zero, 0, 0, 0, 1, hud::kTransparent, font);
    EXPECT_NE(o->bits, zero->bits);
}

TEST_F(GameArtTest, HudTextsReadWithTheGameFont) {
    sim::SimObject* t = Add(0, 1, {1500, 0, 0});
    player->target = t;
    view().lookAngles[1] = 8192;  // no ring across the texts
    auto fb = Frame(320, 220);
    hud::DrawHud(*universe, *fb, hud::CockpitLayouts[0].radar, view());
    // "D: 1500 M" one text row below the target's name, at the centre.
    int lit = 0;
    for (int y = 100; y < 108; ++y)
        for (int x = 172; x < 172 + 9 * 7; ++x) lit += render_test::At(*fb, x, y) == 12;
    EXPECT_GT(lit, 20);
    if (std::getenv("ORVEX_WRITE_FRAMES")) {
        std::string path = (std::filesystem::temp_directory_path() / "orvex-hud-game-font.png").string();
        render::FrameBufferWritePng(*fb, path.c_str());
    }
}

TEST_F(GameArtTest, StatusTemplateHoldsRegionCodes) {
    const assets::ImageEntry& t = assets::ImageTable[hud::kStatusTemplateRow];
    ASSERT_EQ(t.width, 128);
    ASSERT_EQ(t.height, 128);
    int regions[256] = {};
    for (int i = 0; i < 128 * 128; ++i) ++regions[t.pixels[i]];
    for (int code : {1, 2, 3, 4, 5, 7, 16}) EXPECT_GT(regions[code], 0) << "region " << code;
}

TEST_F(GameArtTest, CockpitPanelsHoldTheirInstruments) {
    hud::LoadCockpits();
    for (int i = 0; i < hud::kCockpitCount; ++i) {
        SCOPED_TRACE(i);
        hud::Cockpit& c = hud::Cockpits[i];
        ASSERT_TRUE(c.model);
        ASSERT_GE(c.panelFacet, 0);
        ASSERT_EQ(c.layout, &hud::CockpitLayouts[i]);
        render::FrameBuffer& s = c.panelSurface;
        const hud::CockpitLayout& l = *c.layout;
        int monitorLeft = s.width / 2 - l.monitorShift - hud::kMonitorWidth / 2;
        EXPECT_GE(monitorLeft, 0);
        EXPECT_LE(monitorLeft + hud::kMonitorWidth, s.width);
        EXPECT_LE(l.monitorRow + hud::kMonitorHeight, s.height);
        EXPECT_LT(l.radarScreen.x1, s.width);
        EXPECT_LT(l.radarScreen.y1, s.height);
        EXPECT_LT(l.statusScreen.y1, s.height);

        // A frame of the instruments, written for a look when it is wanted.
        Add(0, 1, {3000, 200, -400});
        player->params[21] = 2;
        ASSERT_TRUE(render::FrameBufferBegin(s, 0));
        hud::DrawCockpitInstruments(*universe, s, l, player, view());
        render::FrameBufferEnd(s);
        EXPECT_EQ(render_test::At(s, l.radarScreen.x0, (l.radarScreen.y0 + l.radarScreen.y1) / 2), 9);
        if (std::getenv("ORVEX_WRITE_FRAMES")) {
            std::string path = (std::filesystem::temp_directory_path() /
                                ("orvex-panel-" + std::to_string(i) + ".png")).string();
            render::FrameBufferWritePng(s, path.c_str());
        }
    }
}

}  // namespace
