// Frames of the game's own data (the built game folder): a fighter, a capital ship, a
// planet and the sun over the Milky Way, from outside and from the cockpit. Skipped when
// the game folder has not been built; with ORVEX_FRAME_DIR set the frames are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "hud/draw_view.h"
#include "hud/instruments.h"
#include "assets/images.h"
#include "platform/files.h"
#include "render/cockpit_layer.h"
#include "render/palette.h"
#include "sim/frame.h"
#include "sim/object_types.h"
#include "sim/universe.h"
#include "tests/render/render_support.h"
#include "tests/support/game_folder.h"

namespace {

class GameDataView : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ORVEX_GAME_DIR "/orvex.sto")) GTEST_SKIP() << "game folder not built";
        // A settings folder of each test's own: the tests of this file run at once.
        game_ = std::make_unique<test_support::OpenGameFolder>();
        ASSERT_TRUE(game_->opened());
        assets::loadImageTable();
        saved_ = foundation::gEngine;
        foundation::gEngine.detailDistance1 = 1000000;
        foundation::gEngine.detailDistance2 = 2000000;
        foundation::gEngine.detailDistance3 = 50000000;
        fb_ = render_test::MakeBuffer(240, 294, 0);
        render::BuildPalette(1.0, 15);
        universe_ = std::make_unique<sim::Universe>();
        sim::InitUniverse(universe_.get());
        universe_->recorder.savesCameraFilm = false;  // never into the game folder
    }
    void TearDown() override {
        if (!universe_) return;
        sim::DestroyUniverse(universe_.get());
        foundation::gEngine = saved_;
        hud::ReleaseCockpits();
        game_.reset();
    }
    void Write(const std::string& name) {
        if (const char* dir = std::getenv("ORVEX_FRAME_DIR"))
            render::FrameBufferWritePng(*fb_, (std::string(dir) + "/" + name + ".png").c_str());
    }
    std::unique_ptr<test_support::OpenGameFolder> game_;
    foundation::EngineVars saved_;
    std::unique_ptr<render::FrameBuffer> fb_;
    std::unique_ptr<sim::Universe> universe_;
};

TEST_F(GameDataView, OutsideAndCockpit) {
    sim::Universe& u = *universe_;
    sim::SimObject* player = sim::CreateObject(&u, 0, 0, 0, 10);
    sim::SimObject* wingman = sim::CreateObject(&u, 700, -60, 120, 10);
    sim::CreateObject(&u, 4000, 300, -1500, 15);
    sim::CreateObject(&u, 60000, 8000, 20000, 31);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(wingman, nullptr);
    u.sunColour = 0xFFFFFF;
    u.lightDir[0] = -90;
    u.lightDir[1] = -50;
    u.lightDir[2] = -70;
    u.frameTime = 70;
    sim::View& view = u.views[0];
    view.followed = player;
    view.cameraMode = 3;
    view.cameraPos = {-300, 60, 0};
    sim::AdvanceFrame(u, 0);
    hud::DrawView(u, *fb_, 0);
    Write("game_outside");
    EXPECT_GT(240 * 294 - render_test::Count(*fb_, 10), 1000);

    // The fighters' cockpit as the game loads it.
    hud::LoadCockpits();
    ASSERT_NE(hud::CockpitFor(10), nullptr);
    ASSERT_TRUE(hud::CockpitFor(10)->model) << "cabina.ob3";
    view.cameraMode = 5;
    view.inCockpit = 1;
    view.cameraPos = player->pos;
    sim::AdvanceFrame(u, 0);
    hud::DrawView(u, *fb_, 0);
    Write("game_cockpit");
    EXPECT_GT(240 * 294 - render_test::Count(*fb_, 10), 1000);
}

// Only the views out of the cockpit (modes 5 and 6) carry the head-up display; drawing it
// puts the display's detail level to 3, which an outside view leaves alone.
TEST_F(GameDataView, OnlyCockpitViewsHaveTheHeadUpDisplay) {
    sim::Universe& u = *universe_;
    sim::SimObject* player = sim::CreateObject(&u, 0, 0, 0, 0);
    ASSERT_NE(player, nullptr);
    hud::LoadCockpits();
    ASSERT_NE(hud::CockpitLayoutFor(0), nullptr);
    u.frameTime = 70;
    sim::View& view = u.views[0];
    view.followed = player;
    struct Case {
        int32_t mode, inCockpit;
        bool hud;
    } cases[] = {{1, 0, false}, {3, 0, false}, {4, 0, false}, {7, 0, false}, {5, 1, true}, {6, 1, true}};
    for (const Case& c : cases) {
        view.cameraMode = c.mode;
        view.inCockpit = c.inCockpit;
        view.cameraPos = c.inCockpit ? player->pos : foundation::Vec3{-300, 60, 0};
        u.hudMode = 0;
        sim::AdvanceFrame(u, 0);
        hud::DrawView(u, *fb_, 0);
        EXPECT_EQ(u.hudMode == 3, c.hud) << "mode " << c.mode;
    }
}

}  // namespace
