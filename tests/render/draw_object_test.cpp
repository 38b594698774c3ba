// Object drawing: visibility and the near/far threshold, far objects as one pixel, facets
// never drawn, moving parts, the scene filter, and golden frames of fixed scenes.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/engine.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render_support.h"
#include "test_models.h"

namespace {

using namespace render;
using foundation::Vec3;
using render_test::At;
using render_test::Count;

class DrawObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb = render_test::MakeBuffer(240, 294, 0);
        BuildPalette(1.0, 15);
        // The engine variables are global: saved before the changes here and put back by TearDown,
        // so later tests do not see these distances and modes.
        saved = foundation::gEngine;
        foundation::EngineVars& e = foundation::gEngine;
        e.detailDistance1 = 1000000;
        e.detailDistance2 = 2000000;
        e.detailDistance3 = 50000000;
        e.renderMode = 2;
        e.gouraud = 1;
        e.textureQuality = 1;
        e.fillSolid = 0;
        ViewInit(view);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        frame.light = {-60, -60, 100};
        identity = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    }
    void TearDown() override {
        foundation::gEngine = saved;
    }
    // Places the ship `distance` world units ahead, turned by the angles, and draws it.
    void DrawShipAt(assets::Model3D& model, int distance, foundation::Angle a, foundation::Angle b,
                    foundation::Angle c, FacetFilter filter = nullptr, void* context = nullptr) {
        // Class 5 with exponent 0 scales by 8, so a distance of 40 gives a depth of about 320. The
        // shift that comes with t must go into the frame parameters of the same call; a copy
        // carries it, so frame itself stays as the test set it.
        Placement at = PlaceObject(view, {{distance, 0, 0}, 5, 0});
        FrameParams placed = frame;
        placed.coordShift = at.coordShift;
        foundation::Mat3 rows = foundation::MatFromAngles(a, b, c);
        DrawObject(*fb, placed, model, ObjectToCamera(view, rows), at.t, filter, context);
    }
    // Counts pixels other than 0, so it needs a buffer filled with 0 beforehand, and misses a
    // facet painted in 0.
    int Drawn() const { return 240 * 294 - Count(*fb, 0); }

    std::unique_ptr<FrameBuffer> fb;
    foundation::EngineVars saved;
    View view;
    FrameParams frame;
    foundation::Mat3 identity;
};

// Three boxes behind and beside one another, their sides spread over three families so
// that each family holds overlapping sides of different boxes.
assets::Model3D FamilyBoxes() {
    assets::Model3D m = render_test::BoxShip();
    const std::vector<assets::Facet> box(m.facets.begin(), m.facets.begin() + m.facetCount);
    const Vec3 offsets[3] = {{0, 0, 0}, {-50, 10, 14}, {-100, -6, -18}};
    std::vector<assets::Facet> all;
    for (int k = 0; k < 3; ++k) {
        // Vertices and texture axes are stored in sixteenths of a unit, centres in whole units:
        // the x offset of -50 becomes -800 for the first two and stays -50 for f.centre.
        const Vec3 o = offsets[k], stored{o.x * 16, o.y * 16, o.z * 16};
        for (size_t i = 0; i < box.size(); ++i) {
            assets::Facet f = box[i];
            for (int v = 0; v < f.vertexCount; ++v) f.vertices[v] = foundation::Add3(f.vertices[v], stored);
            for (Vec3& axis : f.texAxes) axis = foundation::Add3(axis, stored);
            f.centre = foundation::Add3(f.centre, o);
            // Side i of box k goes to family (k + i) mod 3, so side 0 of the three boxes lands in
            // families 0, 1 and 2.
            f.family = static_cast<uint8_t>((k + i) % 3);
            all.push_back(f);
        }
        m.familyPoints[k] = {-stored.x, stored.z, stored.y};
    }
    m.familyCount = 3;
    // Counted before the spare entries are added, so they are room in the list and not facets to
    // draw.
    m.facetCount = static_cast<int32_t>(all.size());
    all.resize(all.size() + assets::kSpareFacets);
    m.facets = std::move(all);
    return m;
}

// Each scene starts with an empty buffer and coverage, so its hash depends on one ship alone. The
// two box-turned scenes differ in textureQuality alone and have hashes of their own.
TEST_F(DrawObjectTest, GoldenFrames) {
    struct Scene {
        const char* name;
        int distance;
        foundation::Angle a, b, c;
        int textureQuality;
        bool families;
        uint64_t golden;
    } scenes[] = {
        {"box-front", 40, 0, 0, 0, 1, false, 0xbcf87b4846b96721ull},
        {"box-turned-float", 45, 2000, 3000, 5000, 1, false, 0x95763b2832e9c3abull},
        {"box-turned-fixed", 45, 2000, 3000, 5000, 0, false, 0xe67d58132dd4510cull},
        {"box-near", 20, 1000, -2500, 7000, 1, false, 0x2e430f9ce58c741cull},
        {"boxes-in-families", 70, 2000, 3000, 5000, 1, true, 0x2efd443bd3151180ull},
        {"boxes-in-families-behind", 70, 15000, -1500, 3000, 0, true, 0xe6ad642509f260aeull},
    };
    for (const Scene& s : scenes) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        foundation::gEngine.textureQuality = s.textureQuality;
        assets::Model3D ship = s.families ? FamilyBoxes() : render_test::BoxShip();
        DrawShipAt(ship, s.distance, s.a, s.b, s.c);
        // Fills the pixels that nothing covered with 10, so the count below finds those the ship
        // painted otherwise. It catches a scene that draws nothing, which a hash recorded from an
        // empty frame would let pass.
        ClearToIndex(*fb, 10);
        EXPECT_GT(240 * 294 - Count(*fb, 10), 500) << s.name;
        render_test::ExpectFrame(*fb, s.name, s.golden);
    }
}

// An object is shaded with its own level of the shade table and puts level 0 back, whatever
// the table held before: built for another step or level, or left by the last object.
TEST_F(DrawObjectTest, ShadeTableOfEachObjectWhateverItHeldBefore) {
    struct Prior {
        int32_t step, minLevel;
    } priors[] = {{256, 0}, {200, 3}, {256, 5}, {256, -2}, {256, 10}};
    const int distances[] = {40, 900, 2500};  // near, and far enough for darker levels
    // Returns a copy, since the next draw reuses the buffer. Buffer, coverage and model start
    // afresh in each call, which leaves the shade table as what differs between two draws at one
    // distance.
    auto draw = [&](int distance) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        assets::Model3D ship = render_test::BoxShip();
        DrawShipAt(ship, distance, 2000, 3000, 5000);
        return std::vector<uint8_t>(fb->bits);
    };
    BuildShadeTable(256, 0);
    const std::vector<int32_t> levelZero(ShadeTable, ShadeTable + kShadeTableSize);
    for (int distance : distances) {
        // The reference picture starts from step 256 and level 0, the state that drawing must
        // leave behind. The loop then starts from the tables in priors and must reach the same
        // picture and the same table.
        BuildShadeTable(256, 0);
        const std::vector<uint8_t> want = draw(distance);
        for (const Prior& p : priors) {
            SCOPED_TRACE(testing::Message() << distance << " after " << p.step << ", " << p.minLevel);
            BuildShadeTable(p.step, p.minLevel);
            EXPECT_TRUE(draw(distance) == want);
            EXPECT_TRUE(std::vector<int32_t>(ShadeTable, ShadeTable + kShadeTableSize) == levelZero);
        }
    }
}

TEST_F(DrawObjectTest, NearThresholdAt4096) {
    // A thin, very wide quad straight ahead: unclipped it reaches far beyond the screen,
    // clipped it stops at the guard band (1.5 half-widths, column 300).
    assets::Model3D model;
    assets::Model3DInit(&model);
    model.familyCount = 0;
    assets::Facet f = render_test::Side({0, -1, -100000}, {0, -1, 100000}, {0, 1, 100000}, {0, 1, -100000},
                                {0, 0, -128}, 3);
    for (auto& v : f.vertices) v = {v.z / 16, v.y, 0};  // x spread in stored units
    f.centre = {0, 0, 0};
    model.facets = {f, assets::Facet{}, assets::Facet{}};
    model.facetCount = 1;
    struct Case {
        int32_t depth;
        bool clipped;
    } cases[] = {{4096, true}, {4097, false}};
    for (const Case& c : cases) {
        fb->coverOn = 0;
        frame.coordShift = 0;
        DrawObject(*fb, frame, model, identity, {0, 0, c.depth}, nullptr, nullptr);
        // The right edge of the centre row as the fill left it, which can lie beyond the 240
        // columns of the buffer. The guard band ends at 120 + 1.5 x 120 = 300; the unclipped edge
        // lies past 1000.
        int32_t right = fb->edgeTable[fb->centreY].xRight;
        if (c.clipped) {
            EXPECT_NEAR(right, 300, 4) << c.depth;
        } else {
            EXPECT_GT(right, 1000) << c.depth;
        }
    }
}

TEST_F(DrawObjectTest, BehindOrFarOffAxisDrawsNothing) {
    assets::Model3D ship = render_test::BoxShip();
    DrawShipAt(ship, -300, 0, 0, 0);
    EXPECT_EQ(Drawn(), 0);
    Vec3 t = PlaceObject(view, {{300, 0, 3000}, 5, 0}).t;  // about 84 degrees off
    DrawObject(*fb, frame, ship, identity, t, nullptr, nullptr);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(DrawObjectTest, FarObjectIsOnePixelInItsFirstFacetsColour) {
    struct Case {
        const char* name;
        bool nearerThingThere;  // the pixel was covered by something drawn before
        int expected;           // the pixel once the sky has cleared the free ones to 10
    } cases[] = {
        {"free: drawn and covering, so the sky keeps off it", false, 77},
        {"behind something nearer: not drawn", true, 5},
    };
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        if (c.nearerThingThere) {
            *PixelAt(*fb, 120, 147) = 5;
            // Marks columns around x 120 on row 147 as taken, though just the one pixel was
            // painted. That is why pixel 121 stays 0 below: the sky may not fill it, while in the
            // free case it turns 10.
            CoverAdd(*fb, 147, 118, 123);
        }
        assets::Model3D ship = render_test::BoxShip();
        ship.facets[0].colour = 77;
        // Below the ship's depth of about 40000 x 8 = 320000, so the ship is past the last
        // distance and becomes a pixel.
        foundation::gEngine.detailDistance3 = 100000;
        DrawShipAt(ship, 40000, 0, 0, 0);  // t.z about 320000
        ClearToIndex(*fb, 10);
        EXPECT_EQ(At(*fb, 120, 147), c.expected) << c.name;
        EXPECT_EQ(At(*fb, 121, 147), c.nearerThingThere ? 0 : 10) << c.name;
    }
}

TEST_F(DrawObjectTest, FacetsNeverDrawn) {
    struct Case {
        int slot, colour;
    } cases[] = {{253, 3}, {0, 247}};
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        assets::Model3D ship = render_test::BoxShip();
        // All the ship's facets get the values under test, so a single drawn pixel is enough to
        // fail. Slot 253 comes with colour 3 and colour 247 with slot 0, so the two rules are
        // tried apart.
        for (int i = 0; i < ship.facetCount; ++i) {
            ship.facets[i].slotId = static_cast<uint8_t>(c.slot);
            ship.facets[i].colour = c.colour;
            ship.facets[i].kind = 0;
        }
        DrawShipAt(ship, 40, 2000, 3000, 5000);
        EXPECT_EQ(Drawn(), 0) << c.slot << "/" << c.colour;
    }
}

TEST_F(DrawObjectTest, BackFacesAreCulledAndFamiliesNeedNotExist) {
    assets::Model3D ship = render_test::BoxShip();
    for (int i = 0; i < ship.facetCount; ++i) {
        ship.facets[i].kind = 0;
        // A colour per side tells the sides apart: the back is facet 1, hence the 21 in the
        // expected pixel.
        ship.facets[i].colour = 20 + i;
    }
    frame.light = {};  // every facet at light 0
    DrawShipAt(ship, 40, 0, 0, 0);  // the box points away: only its back faces the eye
    uint8_t back = static_cast<uint8_t>(Remap[ShadeTable[320] + 21]);
    EXPECT_GT(Count(*fb, back), 500);
    EXPECT_EQ(Drawn(), Count(*fb, back)) << "no other side is drawn";
}

TEST_F(DrawObjectTest, Part211MovesWithItsOwnMatrixThenPart201s) {
    assets::Model3D model;
    assets::Model3DInit(&model);
    model.familyCount = 0;
    assets::Facet f = render_test::Side({-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, -128}, 3);
    f.kind = 0;
    f.partId = 211;
    model.facets = {f, assets::Facet{}, assets::Facet{}};
    model.facetCount = 1;
    model.partCount = 2;
    assets::MovingPart& p201 = model.parts[0];
    p201.partIdent = 201;
    p201.baseMatrix = identity;
    p201.partAngle = 8192;  // a quarter turn about the view axis
    p201.pivot = {16 * 40, 0, 0};
    assets::MovingPart& p211 = model.parts[1];
    p211.partIdent = 211;
    p211.baseMatrix = identity;
    p211.partAngle = 0;
    // Part 211 at rest: the square turns a quarter about part 201's pivot, 40 units right,
    // so it ends up about 40 units below that pivot and 40 right of the centre.
    fb->coverOn = 0;
    DrawObject(*fb, frame, model, identity, {0, 0, 400}, nullptr, nullptr);
    int sumX = 0, sumY = 0, n = 0;
    // Sums up the positions of the drawn pixels to find the middle of the square. The check on n
    // keeps the division from 0 and rejects a mere sliver.
    for (int y = 0; y < fb->height; ++y)
        for (int x = 0; x < fb->width; ++x)
            if (At(*fb, x, y) != 0) sumX += x, sumY += y, ++n;
    ASSERT_GT(n, 50);
    int cx = sumX / n - fb->centreX, cy = sumY / n - fb->centreY;
    // 40 units at depth 400 come to 40 x 240 / 400 = 24 pixels, both across and down. The signs
    // are dropped, so the test does not fix the direction of the turn.
    int expected = 40 * 240 / 400;
    EXPECT_NEAR(std::abs(cx), expected, 3);
    EXPECT_NEAR(std::abs(cy), expected, 3);
}

// A square about the origin lit by its vertex normals, on a part turned half round the view
// axis: it lights as the rigid square with normals already turned, not as at rest.
TEST_F(DrawObjectTest, MovingPartsTurnTheirVertexNormals) {
    // A half turn maps the square onto itself, so the outline is the same in the three cases and
    // just the light can differ. It takes the normal (60, 60, -30) to (-60, -60, -30): x and y
    // change sign, z stays.
    auto square = [](Vec3 normal, int partId) {
        assets::Model3D model;
        assets::Model3DInit(&model);
        model.familyCount = 0;
        assets::Facet f = render_test::Side({-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, -128}, 3);
        f.normals.assign(4, normal);
        f.partId = static_cast<uint8_t>(partId);
        model.facets = {f};
        model.facetCount = 1;
        model.partCount = 1;
        // The part is there in the rigid cases too, but their facet has part id 0, which does not
        // match this 1, so the angle does not reach them.
        model.parts[0].partIdent = 1;
        model.parts[0].baseMatrix = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
        model.parts[0].partAngle = 16384;
        return model;
    };
    struct Case {
        const char* name;
        Vec3 normal;
        int partId;
    } cases[] = {
        {"turned by its part", {60, 60, -30}, 1},
        {"rigid, normals turned by hand", {-60, -60, -30}, 0},
        {"rigid, normals at rest", {60, 60, -30}, 0},
    };
    uint8_t centre[3];
    for (int i = 0; i < 3; ++i) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 0;
        assets::Model3D model = square(cases[i].normal, cases[i].partId);
        DrawObject(*fb, frame, model, identity, {0, 0, 400}, nullptr, nullptr);
        centre[i] = At(*fb, fb->centreX, fb->centreY);
        EXPECT_NE(centre[i], 0) << cases[i].name;
    }
    EXPECT_EQ(centre[0], centre[1]) << cases[0].name;
    // Backs up the check above: if the turn made no difference to the light, equal pixels would
    // prove nothing.
    EXPECT_NE(centre[0], centre[2]) << cases[0].name;
}

// Facets by family: a model with families draws in each pass the facets of that pass's
// family only, even when it has a single family.
TEST_F(DrawObjectTest, FacetsOfAnotherFamilyAreNotDrawn) {
    // A count of 2 gives passes for families 0 and 1, so a facet of family 2 is met in neither.
    // With a count of 0 the facet's family does not matter, as the 3 in the first row shows.
    struct Case {
        const char* name;
        int familyCount;
        int facetFamily;
        bool drawn;
    } cases[] = {
        {"no families: every facet", 0, 3, true},
        {"one family, its facet", 1, 0, true},
        {"one family, a facet of another", 1, 1, false},
        {"two families, a facet of the second", 2, 1, true},
        {"two families, a facet of neither", 2, 2, false},
    };
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        assets::Model3D model;
        assets::Model3DInit(&model);
        model.familyCount = c.familyCount;
        assets::Facet f = render_test::Side({-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, -128}, 3);
        f.family = static_cast<uint8_t>(c.facetFamily);
        model.facets = {f};
        model.facetCount = 1;
        DrawObject(*fb, frame, model, identity, {0, 0, 400}, nullptr, nullptr);
        EXPECT_EQ(Drawn() > 0, c.drawn) << c.name;
    }
}

// A frame that drew an object behind where its type's parts were left turns them back by the
// lag: the same picture as the parts at that angle.
TEST_F(DrawObjectTest, PartLagTurnsThePartsAsIfAtTheirEarlierAngle) {
    assets::Model3D model;
    assets::Model3DInit(&model);
    model.familyCount = 0;
    assets::Facet f = render_test::Side({-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, -128}, 3);
    f.kind = 0;
    f.partId = 201;
    model.facets = {f, assets::Facet{}, assets::Facet{}};
    model.facetCount = 1;
    model.partCount = 1;
    model.parts[0].partIdent = 201;
    model.parts[0].baseMatrix = identity;
    model.parts[0].pivot = {16 * 40, 0, 0};
    fb->coverOn = 0;
    struct Case {
        int32_t angle, lag;
    } cases[] = {{0, 3000}, {31000, 4000}, {-8192, 8192}};
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        // Angles wrap at 32768: 31000 + 4000 = 35000 becomes 2232, and -8192 + 8192 becomes 0. The
        // sum is made in 64 bits, so it cannot overflow before the mask.
        model.parts[0].partAngle = static_cast<int32_t>((int64_t{c.angle} + c.lag) & 32767);
        DrawObject(*fb, frame, model, identity, {0, 0, 400}, nullptr, nullptr);
        const uint64_t turned = render_test::FrameHash(*fb);
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        model.parts[0].partAngle = c.angle;
        // The lag goes in a copy of the parameters, and the model's own angle must come out
        // unchanged: a lag written back would add up from one draw to the next.
        FrameParams lagging = frame;
        lagging.partLag = c.lag;
        DrawObject(*fb, lagging, model, identity, {0, 0, 400}, nullptr, nullptr);
        EXPECT_EQ(render_test::FrameHash(*fb), turned) << c.angle << " + " << c.lag;
        EXPECT_EQ(model.parts[0].partAngle, c.angle) << "the model keeps its angle";
    }
}

// The steps build on one another: the same fighter and model are changed as the test goes, so
// their order matters. Slot 250 needs a throttle of at least 10 and no cockpit view to get 1; slot
// 251 gets 0 in the cockpit view and 1 without it; slot 252 gets 0 even without it.
TEST_F(DrawObjectTest, SceneFilterRules) {
    assets::Model3D ship = render_test::BoxShip();
    // Starts away from zero, so that the later check for zero proves the filter wrote it.
    Vec3 offset{5, 5, 5};
    ship.facets[0].slotId = 255;
    EXPECT_EQ(SceneFacetFilter(ship, 0, &offset, nullptr), 2);
    ship.facets[1].slotId = 250;
    SceneObjectInfo fighter{1, 5};
    EXPECT_EQ(SceneFacetFilter(ship, 1, &offset, &fighter), 0) << "throttle below 10";
    EXPECT_EQ(ship.facets[1].colour, 18);
    EXPECT_EQ(ship.facets[1].flags & 1, 1);
    fighter.throttle = 10;
    EXPECT_EQ(SceneFacetFilter(ship, 1, &offset, &fighter), 1);
    EXPECT_EQ(offset, (Vec3{})) << "no explosion: no offset";
    fighter.cockpitView = 1;
    EXPECT_EQ(SceneFacetFilter(ship, 1, &offset, &fighter), 0);
    ship.facets[2].slotId = 251;
    EXPECT_EQ(SceneFacetFilter(ship, 2, &offset, &fighter), 0);
    fighter.cockpitView = 0;
    EXPECT_EQ(SceneFacetFilter(ship, 2, &offset, &fighter), 1);
    ship.facets[2].slotId = 252;
    EXPECT_EQ(SceneFacetFilter(ship, 2, &offset, &fighter), 0);
    const Vec3 scatter[6] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}, {}, {}};
    // Facet 1 takes entry 1 of the scatter list as its offset. It still has slot 250 and the
    // throttle is 0 here, yet the answer is 1, so the throttle rule does not hold for an exploding
    // object.
    SceneObjectInfo exploding{2, 0, 3, scatter};
    EXPECT_EQ(SceneFacetFilter(ship, 1, &offset, &exploding), 1);
    EXPECT_EQ(offset, (Vec3{4, 5, 6}));
    EXPECT_EQ(SceneFacetFilter(ship, 4, &offset, &exploding), 0);
}

TEST_F(DrawObjectTest, FullTextureSlotIsTexturedEvenAtLowDetail) {
    // At distance 40 the depth is about 320, past this first limit, so an ordinary facet loses its
    // texture and slot 255 is what must bring it back.
    foundation::gEngine.detailDistance1 = 100;  // everything is at level 1
    assets::Model3D a = render_test::BoxShip(), b = render_test::BoxShip();
    b.facets[2].slotId = 255;
    b.textureSlots[0].slotId = 255;  // the side still finds its texture
    DrawShipAt(a, 40, 0, 0, 8192 + 1500, SceneFacetFilter, nullptr);
    auto flat = fb->bits;
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    // Without this the first ship's coverage would keep the second from being drawn, and the
    // pictures would differ for that reason instead of for the texture.
    CoverageClear(*fb);
    DrawShipAt(b, 40, 0, 0, 8192 + 1500, SceneFacetFilter, nullptr);
    EXPECT_NE(flat, fb->bits);
}

}  // namespace
