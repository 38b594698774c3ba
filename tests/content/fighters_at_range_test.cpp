// Every fighter of the game folder drawn by the game's renderer at the ranges fights happen
// at: it must span enough pixels of the 240-pixel view to be told apart, and its markings
// must keep their brightness there, where shading dims a lit hull with the distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "assets/images.h"
#include "assets/model.h"
#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "foundation/math.h"
#include "foundation/settings.h"
#include "platform/display.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "render/palette.h"
#include "render/raster.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "tests/content/game_folder.h"

namespace {

constexpr uint8_t kSky = 10;  // black: hue 0 of the brightest row
constexpr int kHues = 19;
constexpr int kFirstShaded = 10;

// What one fighter shows in one pose at one range.
struct Seen {
    int across = 0;  // the larger side of the box of its pixels
    int pixels = 0;
    int bright = 0;  // pixels of the palette's two brightest rows, other than black
};

class FightersAtRange : public content_test::GameFolder {
protected:
    void SetUp() override {
        GameFolder::SetUp();
        if (HasFatalFailure()) return;
        // The picture settings of a fresh installation, which a mission applies.
        kept_ = foundation::gEngine;
        foundation::EngineVars& e = foundation::gEngine;
        e = foundation::EngineVars{};
        e.detailDistance1 = 1000000;
        e.detailDistance2 = 2000000;
        e.detailDistance3 = 50000000;
        foundation::BuildMathTables();
        render::BuildPalette(1.0, 15);
        ASSERT_TRUE(render::FrameBufferCreate(fb_, platform::kNoWindow, 240, 220));
    }
    void TearDown() override {
        foundation::gEngine = kept_;
        GameFolder::TearDown();
    }

    // The model `range` world units ahead of the eye, turned by the angles, as a mission's
    // view draws a fighter (zoom 320: the focal length is the view's width).
    Seen Draw(assets::Model3D& model, int scaleShift, int range, int a, int b, int c) {
        render::View view;
        render::ViewInit(view);
        render::FrameBufferBegin(fb_, view.zoom);
        std::memset(fb_.bits.data(), kSky, fb_.bits.size());
        fb_.coverOn = 1;
        render::FrameParams frame;
        frame.light = {-64, -64, 90};
        const render::Placement placed =
            render::PlaceObject(view, {{range, 0, 0}, sim::kClassFighter, scaleShift});
        frame.coordShift = placed.coordShift;
        render::SceneObjectInfo info;
        info.typeClass = sim::kClassFighter;
        render::DrawObject(fb_, frame, model, render::ObjectToCamera(view, foundation::MatFromAngles(a, b, c)),
                           placed.t, render::SceneFacetFilter, &info);
        render::ClearToIndex(fb_, kSky);
        fb_.coverOn = 0;
        render::FrameBufferEnd(fb_);
        Seen s;
        int left = fb_.width, right = -1, bottom = fb_.height, top = -1;
        for (int y = 0; y < fb_.height; ++y) {
            for (int x = 0; x < fb_.width; ++x) {
                const uint8_t p = *render::PixelAt(fb_, x, y);
                if (p == kSky) continue;
                ++s.pixels;
                if (p >= kFirstShaded && p < kFirstShaded + 2 * kHues && (p - kFirstShaded) % kHues != 0) ++s.bright;
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
        if (right >= left) s.across = std::max(right - left + 1, top - bottom + 1);
        return s;
    }

    foundation::EngineVars kept_;
    render::FrameBuffer fb_;
};

TEST_F(FightersAtRange, EachFighterSpansItsPixelsAndKeepsItsMarkingsBright) {
    // Ranges: 2048, within which the computer pilots fire their lasers; 2600, the reach of a
    // bolt of 1,300 ms (about the player's); 4096, within which they launch missiles.
    struct Case {
        const char* pose;
        int a, b, c;
        int range;
        int across, pixels, bright;
    };
    const Case kCases[] = {
        {"from above", -8192, 0, 0, 2048, 11, 35, 10},
        {"from the side", 0, 0, 0, 2048, 11, 12, 0},
        {"from the front", 0, 0, -8192, 2048, 7, 8, 0},
        {"from above", -8192, 0, 0, 2600, 9, 20, 4},
        {"from above", -8192, 0, 0, 4096, 5, 11, 2},
    };
    std::set<std::string> files;
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        const sim::ObjectTypeRow& row = sim::ObjectTypeTable[i];
        if (row.objectClass != sim::kClassFighter || row.fileName[0] == '*' || !files.insert(row.fileName).second)
            continue;
        sim::ObjectType* t = sim::LoadObjectType(i);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->model, nullptr);
        assets::Model3D model = *t->model;  // the scene's filter may recolour facets
        for (const Case& c : kCases) {
            const Seen s = Draw(model, t->scaleShift, c.range, c.a, c.b, c.c);
            SCOPED_TRACE(std::string(row.fileName) + " " + c.pose + " at " + std::to_string(c.range));
            EXPECT_GE(s.across, c.across);
            EXPECT_GE(s.pixels, c.pixels);
            EXPECT_GE(s.bright, c.bright);
        }
        sim::ReleaseObjectType(i);
    }
}

}  // namespace
