// Effects: bolts as lines or quads by depth and their clipping, space dust only over empty
// sky and its camera jumps, the effects' generator, emitters, debris and explosion sprites,
// and the cockpit layer's panel surface and eye placement.
#include <gtest/gtest.h>

#include "foundation/engine.h"
#include "assets/images.h"
#include "render/camera.h"
#include "render/cockpit_layer.h"
#include "render/coverage.h"
#include "render/draw_object.h"
#include "render/effects.h"
#include "render/raster.h"
#include "render_support.h"
#include "test_models.h"

namespace {

using namespace render;
using foundation::Vec3;
using render_test::At;
using render_test::Count;

// Shared ground for the tests below: a 240 by 294 buffer filled with index 10, the palette, a
// default view and the effects' generator at its start. The tests change global engine variables
// and image rows, so the fixture saves or releases these around each test.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb = render_test::MakeBuffer(240, 294, 10);
        BuildPalette(1.0, 15);
        // The copy has to be taken before a test changes the engine variables, because TearDown
        // writes it back whole.
        saved = foundation::gEngine;
        ViewInit(view);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        // Starting the generator from the same seed makes the random motes, particles and offsets
        // the same however the tests are ordered.
        EffectRandomReset();
    }
    void TearDown() override {
        foundation::gEngine = saved;
        assets::ReleaseImageTable();
    }
    // Pixels and coverage are cleared together: an interval left by an earlier draw would mask the
    // next one, and a count of 0 would then prove nothing.
    void Clear(uint8_t index = 10) {
        std::fill(fb->bits.begin(), fb->bits.end(), index);
        CoverageClear(*fb);
    }
    // Counts the pixels that differ from the background, so anything drawn in the background's own
    // index goes unnoticed.
    int Drawn(uint8_t background = 10) const { return 240 * 294 - Count(*fb, background); }

    std::unique_ptr<FrameBuffer> fb;
    foundation::EngineVars saved;
    View view;
};

TEST_F(EffectsTest, BoltDeeperThan8192IsALine) {
    // A bolt coming towards the eye: its head is near, so as a quad it is wide there.
    Vec3 head{-200, -100, 300};
    int line = 0, quad = 0;
    // The two tails differ by one unit of depth, so the jump in pixel count comes from the switch
    // between line and quad and not from the geometry. Head and tail lie on different sight lines
    // (x / z is about -0.67 at the head and -0.24 at the tail), so the bolt crosses the screen
    // instead of shrinking to a point.
    for (auto [tailDepth, out] : {std::pair{8193, &line}, {8192, &quad}}) {
        Clear();
        DrawLaserBolt(*fb, {-2000, -1000, tailDepth}, head, 3, 1);
        *out = Count(*fb, 13);
        // Colour 3 shows as index 13. If both counts agree, no pixel was left in another index.
        EXPECT_EQ(*out, Drawn()) << "only the bolt colour + 10 is drawn";
    }
    EXPECT_GT(line, 20);
    EXPECT_LT(line, 200) << "a line is one pixel wide";
    EXPECT_GT(quad, 4 * line) << "the near end of a quad is tens of pixels wide";
    // Either way what it drew is covered.
    EXPECT_TRUE(fb->coverCount[fb->centreY - 20] > 0 || fb->coverCount[fb->centreY - 40] > 0);
}

TEST_F(EffectsTest, BoltOutsideTheViewIsNotDrawn) {
    struct Case {
        Vec3 tail, head;
    } cases[] = {
        {{0, 0, -500}, {0, 0, -100}},          // behind the eye
        {{5000, 0, 1000}, {6000, 0, 1200}},    // far to the right
        {{0, -9000, 1000}, {0, -9500, 900}},   // below
    };
    for (const Case& c : cases) {
        Clear();
        DrawLaserBolt(*fb, c.tail, c.head, 5, 1);
        EXPECT_EQ(Drawn(), 0);
    }
    // Half behind the eye: the part in front is still drawn.
    Clear();
    // The bolt passes through depth 0, where a projection would divide by zero, so it has to be
    // cut in front of the eye before it is projected. Colour 5 shows as 15.
    DrawLaserBolt(*fb, {0, -50, -500}, {0, -50, 600}, 5, 1);
    EXPECT_GT(Count(*fb, 15), 0);
}

TEST_F(EffectsTest, TexturedBoltUsesTheImageOfItsColour) {
    assets::ImageEntry& image = assets::ImageTable[37];  // colour 3's bolt
    image.width = 32;
    image.height = 8;
    image.pixels.assign(32 * 8 + 1, 40);
    for (int quality : {0, 1}) {
        foundation::gEngine.textureQuality = quality;
        Clear();
        // With 2 as the last argument the bolt takes its pixels from the image row; the tests
        // above pass 1 and get the plain colour.
        DrawLaserBolt(*fb, {-300, 0, 2000}, {300, 0, 1000}, 3, 2);
        EXPECT_GT(Count(*fb, 50), 30) << "texel 40 shows as 50, quality " << quality;
        // Index 13 is what a plain bolt of colour 3 leaves, so a fall back to the untextured
        // drawing would show here.
        EXPECT_EQ(Count(*fb, 13), 0);
    }
}

TEST_F(EffectsTest, DustShowsOnlyAgainstEmptySky) {
    Clear();
    // A "ship" over the middle of the view.
    for (int y = 100; y < 200; ++y)
        for (int x = 60; x < 180; ++x) *PixelAt(*fb, x, y) = 77;
    SetProjection(*fb, view.zoom);
    DustField dust;
    DustInit(dust);
    // World x points ahead here. These motes are at most 25 off the axis at a distance of 300 or
    // more, which at a focal length of 240 is 20 pixels from the centre, well inside the ship's
    // rectangle.
    for (int i = 0; i < 100; ++i) dust.motes[i] = {300 + i, (i % 10) * 5 - 25, (i / 10) * 5 - 25};  // ahead, over the ship
    // 70 up at distance 300 is 56 pixels at a focal length of 240, so row 147 + 56 = 203, just
    // past the ship's last row, 199.
    for (int i = 100; i < 200; ++i) dust.motes[i] = {300, 70 + i % 10, (i / 10) % 10 * 5 - 25};      // above it
    // The ship was painted straight into the pixels without marking coverage, so the index already
    // under a mote has to decide whether it shows.
    DustDraw(*fb, dust, view);
    for (int y = 100; y < 200; ++y)
        for (int x = 60; x < 180; ++x) ASSERT_EQ(At(*fb, x, y), 77) << x << "," << y;
    EXPECT_GT(Count(*fb, kDustIndex), 20) << "the motes round the ship show";
}

TEST_F(EffectsTest, DustFollowsTheCameraUnlessItJumps) {
    DustField dust;
    DustInit(dust);
    for (const Vec3& m : dust.motes) {
        for (int32_t c : {m.x, m.y, m.z}) {
            ASSERT_GE(c, -kDustRange);
            ASSERT_LE(c, kDustRange);
        }
    }
    // Setting the last camera by hand makes the first step a known one: 100 along x, nothing along
    // y and -10 along z, small enough not to count as a jump.
    dust.lastCamera = {1000, 0, 0};
    DustField before = dust;
    DustUpdate(dust, {1100, 0, -10});
    EXPECT_EQ(dust.motes[0].y, before.motes[0].y);
    // Motes shift against the camera's movement and wrap within the cube. A mote at -kDustRange +
    // 30 would go to -kDustRange - 70 and so comes back in at kDustRange - 70.
    int32_t x = before.motes[0].x - 100;
    if (x < -kDustRange) x += 2 * kDustRange;
    EXPECT_EQ(dust.motes[0].x, x);
    EXPECT_EQ(dust.lastCamera, (Vec3{1100, 0, -10}));
    before = dust;
    DustUpdate(dust, {1100, 800, -10});  // a jump: the pattern stays
    for (int i = 0; i < kDustMotes; ++i) ASSERT_EQ(dust.motes[i], before.motes[i]);
    // The new position is stored even after a jump. Otherwise the next small step would be
    // measured from the old place and be taken for a jump again.
    EXPECT_EQ(dust.lastCamera, (Vec3{1100, 800, -10}));
}

TEST_F(EffectsTest, GeneratorIsTheSixteenBitStep) {
    EffectSeed = 5;
    // Worked through for seed 5: ~5 is -6, times 5 is -30, and 22084 - 30 gives 22054. The casts
    // keep both the product and the sum within signed 16 bits.
    int32_t expected = static_cast<int16_t>(22084 + static_cast<int16_t>((~5 * 5) & 0xFFFF));
    // The returned value loses the sign bit while the seed keeps the full signed result; for 22054
    // the two are equal.
    EXPECT_EQ(EffectRandom(), expected & 32767);
    EXPECT_EQ(EffectSeed, expected);
    EffectRandomReset();
    int32_t a = EffectRandom();
    EffectRandomReset();
    EXPECT_EQ(EffectRandom(), a);
}

TEST_F(EffectsTest, EmittersLiveTwiceTheirLifeUnlessRepeating) {
    Emitter once, again;
    EmitterInit(once, {0, 0, 100}, 50, 150, 10, 300, 18, false);
    EmitterInit(again, {0, 0, -1024}, 20, 150, 10, 300, 18, true);
    EXPECT_EQ(once.count, kMaxParticles);
    for (int i = 0; i < once.count; ++i) {
        ASSERT_GE(once.particles[i].life, 300);
        ASSERT_LE(once.particles[i].life, 600);
        // 75 is half of the 150 passed in, so the velocities spread to both sides of zero.
        ASSERT_LE(std::abs(once.particles[i].velocity.x), 75);
    }
    int steps = 0;
    while (EmitterUpdate(once, 70)) ++steps;
    // The emitter runs for 600, the longest life a particle can get. Eight steps of 70 reach 560
    // and return true; the ninth passes 600 and returns false, uncounted.
    EXPECT_EQ(steps, 600 / 70);
    // 20 steps of 70 make 1400, well past the 600 at which the other emitter stopped.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(EmitterUpdate(again, 70));
    EXPECT_EQ(again.remaining, 32767);
    // Repeating particles are reborn: some are always alive, moving backwards.
    int alive = 0;
    for (int i = 0; i < again.count; ++i) alive += again.particles[i].life > 0;
    EXPECT_GT(alive, 0);
}

TEST_F(EffectsTest, ParticlesArePixelsBehindTheMaskOrStreaks) {
    Emitter e;
    EmitterInit(e, {}, 10, 0, 0, 300, 18, false);  // all at the origin
    SetProjection(*fb, view.zoom);
    // 32767 stands for one in these fixed-point matrices.
    const foundation::Mat3 identity{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    Clear();
    DrawParticles(*fb, identity, e, {0, 0, 500});
    EXPECT_EQ(At(*fb, fb->centreX, fb->centreY), 28);
    // IsCovered takes the row first and then the column, the reverse of At.
    EXPECT_TRUE(IsCovered(*fb, fb->centreY, fb->centreX));
    Clear();
    // All particles project to the centre pixel, so one short interval on that row hides the whole
    // emitter.
    CoverAdd(*fb, fb->centreY, fb->centreX - 1, fb->centreX + 2);
    DrawParticles(*fb, identity, e, {0, 0, 500});
    EXPECT_EQ(Drawn(), 0);
    Clear();
    DrawParticles(*fb, identity, e, {0, 0, -500});  // behind the eye
    EXPECT_EQ(Drawn(), 0);
    // A streak from where a particle was to where it is.
    e.streak = true;
    // 200 units across at depth 500 are 96 pixels at a focal length of 240, comfortably over the
    // 60 asked for.
    e.particles[0].prevPos = {-100, 0, 0};
    e.particles[0].pos = {100, 0, 0};
    Clear();
    DrawParticles(*fb, identity, e, {0, 0, 500});
    EXPECT_GT(Count(*fb, 28), 60);
}

TEST_F(EffectsTest, DebrisFliesApartForItsLifetime) {
    assets::Model3D box = render_test::BoxShip();
    ParticleEffect debris;
    DebrisInit(debris, box, 300, 2000);
    EXPECT_EQ(debris.facetCount, box.facetCount) << "no more pieces than facets";
    EXPECT_TRUE(ParticleEffectRunning(debris));
    ParticleEffectAdvance(debris, 1000);
    // The front facet (normal +x) moves forwards.
    EXPECT_GT(debris.offsets[0].x, 0);
    // 1000 + 999 leaves one unit of the 2000, so the next advance tests the exact end.
    ParticleEffectAdvance(debris, 999);
    EXPECT_TRUE(ParticleEffectRunning(debris));
    ParticleEffectAdvance(debris, 1);
    EXPECT_FALSE(ParticleEffectRunning(debris));
}

TEST_F(EffectsTest, ExplosionSpriteByPhase) {
    for (int row : {16, 17, 18, 19, 20, 21}) {
        assets::ImageEntry& e = assets::ImageTable[row];
        e.width = e.height = 64;
        // Each row's image is filled with its own row number. A texel shows 10 higher, so the
        // index on screen tells which row was used: 26 means row 16.
        e.pixels.assign(64 * 64 + 1, static_cast<uint8_t>(row));
    }
    SetProjection(*fb, view.zoom);
    struct Case {
        int32_t phase, lifeLeft;
        uint8_t index;
    } cases[] = {{1, 0, 31}, {2, 1000, 26}, {2, 0, 30}, {5, -50, 30}};
    for (const Case& c : cases) {
        Clear();
        DrawExplosion(*fb, {0, 0, 4000}, 300, 2, 1, c.phase, c.lifeLeft, 16, 1000, 0);
        EXPECT_GT(Count(*fb, c.index), 100) << "phase " << c.phase;
    }
    // A capital ship's explosion is a sixteenth the size; nothing at zero size or behind.
    Clear();
    DrawExplosion(*fb, {0, 0, 4000}, 300, 2, 1, 2, 1000, 16, 1000, 0);
    int fighter = Drawn();
    Clear();
    DrawExplosion(*fb, {0, 0, 4000}, 300, 2, 2, 2, 1000, 16, 1000, 0);
    // A sixteenth in both directions is 1/256 of the area; asking for less than 1/64 leaves room
    // for rounding at such a small size.
    EXPECT_LT(Drawn() * 64, fighter);
    Clear();
    DrawExplosion(*fb, {0, 0, 4000}, 0, 2, 1, 2, 1000, 16, 1000, 0);
    DrawExplosion(*fb, {0, 0, -4000}, 300, 2, 1, 2, 1000, 16, 1000, 0);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(EffectsTest, FireRecordsRenewWhenRunOut) {
    int32_t countdown = 0;
    Vec3 offset;
    FireRenew(&countdown, &offset);
    EXPECT_EQ(countdown, 1000);
    EXPECT_LE(std::abs(offset.x), 512);
    Vec3 kept = offset;
    // 1 is the smallest count still running, so neither the count nor the offset may change.
    countdown = 1;
    FireRenew(&countdown, &offset);
    EXPECT_EQ(offset, kept);
    EXPECT_EQ(countdown, 1);
}

// A cockpit: one flat panel facet textured from the live surface, eye 10 units up.
class CockpitTest : public EffectsTest {
protected:
    void SetUp() override {
        // The base has to run first: it makes the buffer whose projection is set below.
        EffectsTest::SetUp();
        assets::Model3DInit(&cockpit);
        cockpit.mountCount = 1;
        // Field 0 of a mount record is its kind, and kind 0 marks the eye. Fields 2 and 3 hold y
        // and z.
        cockpit.mountPoints[0][0] = 0;
        cockpit.mountPoints[0][2] = 10;  // eye (0, 10, 0)
        assets::Facet panel = render_test::Side({-20, -30, 30}, {20, -30, 30}, {20, 0, 30}, {-20, 0, 30}, {0, 0, -128}, 3);
        panel.kind = 7;
        panel.texture = 0;
        panel.slotId = 0;
        // The panel has to be facet 0, the number the record refers to. The count is separate from
        // the vector's size and is set by hand.
        cockpit.facets.insert(cockpit.facets.begin(), panel);
        cockpit.facetCount = 1;
        surface = render_test::MakeBuffer(32, 16, 0);
        // The record holds plain pointers to the model and the surface; the fixture owns both and
        // keeps them alive through the test.
        record.model = &cockpit;
        record.panelFacet = 0;
        record.panelSurface = surface.get();
        SetProjection(*fb, view.zoom);
        frame.light = {0, 0, 128};
    }
    FrameParams frame;
    assets::Model3D cockpit;
    std::unique_ptr<FrameBuffer> surface;
    CockpitModel record;
};

TEST_F(CockpitTest, PanelShowsWhatTheInstrumentsPaint) {
    CockpitLayerInput in;
    in.cockpit = &record;
    in.pose = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    in.drawInstruments = [](FrameBuffer& panel, void*) {
        std::fill(panel.bits.begin(), panel.bits.end(), 60);
    };
    DrawCockpitLayer(*fb, frame, in);
    EXPECT_GT(Count(*fb, 70), 100) << "texel 60 shown as 70";
    // The panel is below the eye (its top edge at the eye's height less 10): nothing above.
    for (int y = fb->centreY + 2; y < fb->height; ++y) ASSERT_EQ(At(*fb, fb->centreX, y), 10);
    // While drawing, the panel facet borrows the surface's pixels. Afterwards all 512 must be back
    // in the surface and the facet's own store empty, or the next frame would have nothing to
    // paint on.
    EXPECT_EQ(surface->bits.size(), 32u * 16u) << "the surface got its pixels back";
    EXPECT_EQ(surface->bits[0], 60);
    EXPECT_TRUE(cockpit.facets[0].ownPixels.empty());
}

TEST_F(CockpitTest, CraftDrawnFromInsideOnlyWithAnEyeAndTheSetting) {
    assets::Model3D craft = render_test::BoxShip(40, 12, 24);
    CockpitLayerInput in;
    in.cockpit = &record;
    in.pose = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    in.craftModel = &craft;
    struct Case {
        int32_t internalView, eyeKind;
        // Drawing the craft needs both a non-zero internalView and a kind-0 record: the first case
        // lacks the setting, the second the eye.
        bool drawn;
    } cases[] = {{0, 0, false}, {1, 4, false}, {1, 0, true}, {2, 0, true}};
    int panelOnly = -1;
    for (const Case& c : cases) {
        craft.mountCount = 2;
        craft.mountPoints[0][0] = 4;  // a gun first: the eye is the first kind-0 record
        craft.mountPoints[1][0] = c.eyeKind;
        craft.mountPoints[1][3] = -100;  // behind the box: from inside a closed box nothing faces the eye
        in.internalView = c.internalView;
        Clear();
        DrawCockpitLayer(*fb, frame, in);
        // The first case draws no craft and so gives the count the others are compared with; it
        // must stay first in the table.
        if (panelOnly < 0) panelOnly = Drawn();
        if (c.drawn)
            EXPECT_GT(Drawn(), panelOnly) << c.internalView;
        else
            EXPECT_EQ(Drawn(), panelOnly) << c.internalView;
    }
    // saved was copied in SetUp, before the drawing, so equality shows that the layer puts back
    // the render mode it found.
    EXPECT_EQ(foundation::gEngine.renderMode, saved.renderMode) << "detail comes back";
}

}  // namespace
