// The frame of a view: the followed craft hidden in the cockpit modes, the sun's glare, the
// explosion phases advanced by the frame's work, the picture showing objects as the work
// found them, a run without pictures going exactly as a drawn one, and golden frames of a
// busy scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/engine.h"
#include "foundation/errors.h"
#include "hud/draw_view.h"
#include "assets/images.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "render/palette.h"
#include "render/sky.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/frame.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/object_types.h"
#include "sim/effects.h"
#include "sim/universe.h"
#include "tests/render/render_support.h"
#include "tests/render/test_models.h"

namespace {

using foundation::Vec3;
using sim::SimObject;

// One shape for every type: the box ship, and for the celestial rows a textured sphere.
assets::Model3D& BoxModel() {
    // The box is built once and shared by every test and every type without a planet's class. Its
    // moving parts are changed by frames and tests, so whoever depends on their angles or count
    // has to set them back.
    static assets::Model3D box = render_test::BoxShip(40, 12, 24);
    return box;
}

assets::Model3D& PlanetModel() {
    static assets::Model3D planet = render_test::Planet(64);
    return planet;
}

bool Loader(const sim::ObjectTypeRow& row, sim::ObjectType* type) {
    // Hidden rows are loaded as capital ships. The model and scale below are chosen by the class
    // stored here, not by the row's, so this assignment has to come first.
    type->objectClass = row.objectClass == sim::kClassHidden ? sim::kClassCapital : row.objectClass;
    type->hasModel = true;
    type->model = type->objectClass == sim::kClassPlanet ? &PlanetModel() : &BoxModel();
    type->scaleShift = type->objectClass == sim::kClassPlanet ? 3 : 1;
    // All parameters are cleared before the few that matter are set, so no value is left over from
    // an earlier load.
    for (int i = 0; i < sim::kParamCount; ++i) type->params[i] = 0;
    type->params[6] = type->params[10] = 100;  // hull and shields of a fighter
    type->params[12] = 2000;
    return true;
}

// The type the scenes are made of has no cockpit image set: no cockpit, instruments or
// head-up display over the frame.
constexpr int32_t kNoCockpit = 99;

// The fixture fixes what a frame depends on: the clock, the engine variables, the object types and
// the frame buffer. Tests place ships by hand or start a battle, then run the frame's work
// (AdvanceFrame) and its picture (DrawView) together through Paint, or apart when the difference
// between the two is the point.
class DrawViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        platform::headless::SetTime(10000);
        foundation::BuildMathTables();
        // The engine variables are global, so they are put aside here and restored in TearDown; a
        // test may change them freely in between.
        saved = foundation::gEngine;
        foundation::gEngine = foundation::EngineVars{};
        foundation::gEngine.detailDistance1 = 1000000;  // the settings' defaults
        foundation::gEngine.detailDistance2 = 2000000;
        foundation::gEngine.detailDistance3 = 50000000;
        foundation::SetEndProgramHook([](int) {});
        // Types loaded by an earlier test are dropped so that they load again through Loader. This
        // must precede the change to row 10, which a release would undo.
        sim::ReleaseAllObjectTypes();
        sim::SetObjectFileLoader(Loader, nullptr);
        sim::ObjectTypeTable[10].imageSet = kNoCockpit;  // until ReleaseAllObjectTypes
        for (assets::MovingPart& p : BoxModel().parts) p.partAngle = 0;
        fb = render_test::MakeBuffer(240, 294, 0);
        NewUniverse();
    }
    void TearDown() override {
        // The universe may be missing if the set-up stopped early. It goes before the types are
        // released, because its objects are made from them.
        if (universe && !universe->objects.empty()) sim::DestroyUniverse(universe.get());
        sim::ReleaseAllObjectTypes();
        sim::SetObjectFileLoader(nullptr, nullptr);
        foundation::SetEndProgramHook(nullptr);
        assets::ReleaseImageTable();
        foundation::gEngine = saved;
        platform::headless::Reset();
    }
    // Tests also call this midway to start a second run. The old universe is taken down through
    // DestroyUniverse before its memory is replaced.
    void NewUniverse() {
        if (universe && !universe->objects.empty()) sim::DestroyUniverse(universe.get());
        universe = std::make_unique<sim::Universe>();
        sim::InitUniverse(universe.get());
    }
    // A mission of fighter groups (row 10), two sides facing each other, started.
    void StartBattle(int fightersPerSide) {
        // The scenery is kept in a member so that it outlives this call along with the universe
        // started from it.
        scenery = std::make_unique<sim::Scenery>();
        for (int side = 0; side < 2; ++side) {
            // Side 0 becomes group 0 at the origin; side 1 becomes group 1 at {3000, 0, 400}.
            assets::Group& g = scenery->groups[scenery->groupCount++];
            g.objectType = 10;
            g.shipCount = fightersPerSide;
            g.activeAtStart = 1;
            g.spacing = 300;
            g.side = side;
            g.position = {side == 0 ? 0 : 3000, 0, side * 400};
            g.parameters[0] = g.parameters[14] = 200;
            g.parameters[6] = g.parameters[10] = g.parameters[19] = g.parameters[20] = 100;
            g.parameters[12] = 2000;
        }
        sim::StartUniverse(universe.get(), scenery.get());
    }
    SimObject* Ship(Vec3 at, int32_t typeId = 10) {
        SimObject* o = sim::CreateObject(universe.get(), at.x, at.y, at.z, typeId);
        // This cannot be an ASSERT, which returns without a value and so does not compile in a
        // function that returns a pointer.
        EXPECT_NE(o, nullptr);
        return o;
    }
    // This counts the pixels, out of 240 * 294 = 70560, that differ from the background. It holds
    // only while nothing drawn uses the background's own index; after PlainSky that index is 10.
    int Drawn(uint8_t background) const { return 240 * 294 - render_test::Count(*fb, background); }
    // A plain sky: index 10, no stars, galaxies or dust.
    void PlainSky() {
        // The switches are global and last until TearDown, but the star count belongs to one
        // universe's sky, so this has to be called again after NewUniverse or CreateSky.
        foundation::gEngine.milkyWay = 0;
        foundation::gEngine.constellations = 0;
        foundation::gEngine.debris = 0;
        if (sim::SkyEffects* sky = sim::SkyOf(*universe)) sky->stars.starCount = 0;
    }
    // A painted frame of view 0: its work, then its picture.
    uint64_t Paint() {
        sim::AdvanceFrame(*universe, 0);
        hud::DrawView(*universe, *fb, 0);
        return render_test::FrameHash(*fb);
    }

    foundation::EngineVars saved;
    std::unique_ptr<render::FrameBuffer> fb;
    std::unique_ptr<sim::Universe> universe;
    std::unique_ptr<sim::Scenery> scenery;
};

TEST_F(DrawViewTest, FollowedCraftHiddenInCockpitModesUnlessExploding) {
    PlainSky();
    // The craft is the only object and the sky is plain, so any pixel other than index 10 comes
    // from it.
    SimObject* craft = Ship({300, 0, 0});
    sim::View& view = universe->views[0];
    view.followed = craft;
    struct Case {
        int32_t mode, deathPhase;
        bool drawn;
    } cases[] = {{3, 0, true}, {5, 0, false}, {6, 0, false}, {5, 1, true}, {6, 2, true}, {1, 0, true}};
    for (const Case& c : cases) {
        view.cameraMode = c.mode;
        craft->deathPhase = c.deathPhase;
        craft->deathTimer = 100000;  // the phase holds during the frame
        craft->lifeLeft = 100000;
        Paint();
        EXPECT_EQ(Drawn(10) > 0, c.drawn) << "mode " << c.mode << " phase " << c.deathPhase;
    }
}

// Each drawn frame puts the followed object's forward at the ring's latest entry, which the
// flight-path marker reads; a view that follows nothing leaves the ring alone.
TEST_F(DrawViewTest, FramesFillTheHeadingRing) {
    PlainSky();
    SimObject* craft = Ship({300, 0, 0});
    sim::View& view = universe->views[0];
    // The index moves on before the entry is written, so the first frame fills entry 1 and not 0.
    // The ring has four entries: after 3 the index goes back to 0. The frame that follows nothing
    // leaves it at 2.
    struct Case {
        const char* name;
        bool follows;
        Vec3 forward;  // row 0 of the craft's orientation this frame
        int32_t latest;
    } cases[] = {
        {"first frame", true, {32767, 0, 0}, 1},
        {"turned", true, {0, 32767, 0}, 2},
        {"following nothing", false, {0, 0, 32767}, 2},
        {"again", true, {0, 0, -32767}, 3},
        {"round the ring", true, {-32767, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        view.followed = c.follows ? craft : nullptr;
        craft->orient.m[0] = c.forward.x;
        craft->orient.m[1] = c.forward.y;
        craft->orient.m[2] = c.forward.z;
        hud::DrawView(*universe, *fb, 0);
        EXPECT_EQ(view.historyCount, c.latest) << c.name;
        if (c.follows) {
            EXPECT_EQ(view.headingHistory[view.historyCount & 3], c.forward) << c.name;
        }
    }
    // The last frame wrote entry 0, so entry 1 still holds the first frame's forward; one more
    // frame would replace it.
    EXPECT_EQ(view.headingHistory[1], (Vec3{32767, 0, 0})) << "older entries stay";
}

TEST_F(DrawViewTest, SunTintFromTheViewDirection) {
    // Glare grows as the view's forward turns against this vector: +x against -120 gives a
    // positive s, and -x gives none.
    const int32_t light[3] = {-120, 0, 0};
    struct Case {
        Vec3 forward;
        uint32_t tint;
    } cases[] = {
        {{30720, 0, 0}, 0},            // s = 1800: no glare yet
        {{32767, 0, 0}, 0x686868},     // s = 127 * 120 >> 3 = 1905: 255 * 105 / 256 = 104
        {{-32767, 0, 0}, 0},           // facing away
    };
    for (const Case& c : cases) EXPECT_EQ(sim::SunTint(c.forward, light, 0xFFFFFF), c.tint) << c.forward.x;
    // Here s = 127 * 127 >> 3 = 2016, which is 216 over the threshold of 1800 and is cut to 200.
    // Each full channel becomes 255 * 200 / 256 = 199, or 0xC7.
    const int32_t full[3] = {-127, 0, 0};
    EXPECT_EQ(sim::SunTint({32767, 0, 0}, full, 0xFFFFFF), 0xC7C7C7u) << "at most 200 / 256";
    EXPECT_EQ(sim::SunTint({32767, 0, 0}, full, 0x0000FF), 0x0000C7u) << "per channel";
}

TEST_F(DrawViewTest, SunTintKeptWhenTheSettingIsOff) {
    PlainSky();
    sim::View& view = universe->views[0];
    universe->sunColour = 0xFFFFFF;
    universe->lightDir[0] = -127;
    universe->lightDir[1] = universe->lightDir[2] = 0;
    foundation::gEngine.sunBlind = 0;
    sim::AdvanceFrame(*universe, 0);
    EXPECT_EQ(view.sunTint, 0u) << "0 after ViewInit";
    foundation::gEngine.sunBlind = 1;
    sim::AdvanceFrame(*universe, 0);
    EXPECT_EQ(view.sunTint, 0xC7C7C7u);
    foundation::gEngine.sunBlind = 0;
    // Turned away from the sun, the view would get a tint of 0 if it were worked out again. The
    // old tint staying shows that the setting being off skips the work and does not clear the
    // result.
    view.forward = {-32767, 0, 0};
    sim::AdvanceFrame(*universe, 0);
    EXPECT_EQ(view.sunTint, 0xC7C7C7u);
}

TEST_F(DrawViewTest, FrameAdvancesExplosionsAndMovingParts) {
    PlainSky();
    assets::Model3D& box = BoxModel();
    box.partCount = 1;
    box.parts[0].partIdent = 1;
    SimObject* a = Ship({500, 0, 0});
    SimObject* b = Ship({600, 0, 100});
    universe->frameTime = 70;
    sim::AdvanceFrame(*universe, 0);
    // Both ships share one model, so its part turns once for each of them: 2 * -8 * 70 = -1120,
    // which the mask wraps to 31648.
    EXPECT_EQ(box.parts[0].partAngle, (2 * -8 * 70) & 32767) << "two drawn objects of the type";
    hud::DrawView(*universe, *fb, 0);
    const uint64_t first = render_test::FrameHash(*fb);
    hud::DrawView(*universe, *fb, 0);
    EXPECT_EQ(render_test::FrameHash(*fb), first) << "drawing moves nothing on";
    EXPECT_EQ(box.parts[0].partAngle, (2 * -8 * 70) & 32767) << "drawing turns nothing";
    // The model outlives the test, so its part is taken away and its angle cleared before the
    // frames below and for later tests.
    box.partCount = 0;
    box.parts[0].partAngle = 0;
    // Phase 1 runs 300 ms of painted frames, then the debris phase.
    a->deathPhase = 1;
    a->deathTimer = 300;
    // Each frame takes 70 from the timer: 300, 230, 160, 90, 20, and the fifth goes below 0. That
    // frame starts phase 2 with a full life of 1000 and takes nothing from it yet.
    for (int i = 0; i < 5; ++i) sim::AdvanceFrame(*universe, 0);
    EXPECT_EQ(a->deathPhase, 2);
    EXPECT_EQ(a->lifeLeft, 1000);
    // Only the active view's frames advance them.
    universe->viewCount = 2;
    sim::ViewInit(&universe->views[1]);
    // View 1 is not the active one, so its frame leaves the life at 1000; the next frame of view 0
    // takes it to 930.
    sim::AdvanceFrame(*universe, 1);
    EXPECT_EQ(a->lifeLeft, 1000);
    sim::AdvanceFrame(*universe, 0);
    EXPECT_EQ(a->lifeLeft, 930);
    EXPECT_EQ(b->deathPhase, 0);
}

// A run of a battle: every tick a world step, then a frame (drawn or not); the state after
// each tick is written down.
std::string RunBattle(DrawViewTest* test, sim::Universe& u, render::FrameBuffer* fb, int ticks) {
    // Two runs are compared by the text gathered here, so a difference shows up at the tick where
    // it begins. A null frame buffer leaves out the picture and nothing else.
    std::ostringstream log;
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick == 5)
            for (SimObject& o : u.objects)
                if (o.state == sim::kSlotLive && (o.groupRef & 0xFFFF) == 1u) sim::Destroy(&u, &o);
        // The trigger is set again on every tick for each live fighter: on at ticks 0, 3, 6 and so
        // on, off in between.
        for (SimObject& o : u.objects)
            if (o.state == sim::kSlotLive && sim::ObjectClass(o) == sim::kClassFighter) o.fireLaser = tick % 3 == 0;
        sim::WorldStep(u, 70);
        sim::AdvanceFrame(u, u.activeView);
        if (fb != nullptr) hud::DrawView(u, *fb, u.activeView);
        // The slot number is logged with the object, so two runs must also use the same slots, not
        // just hold equal objects.
        for (int i = 0; i < sim::kMaxObjects; ++i) {
            const SimObject& o = u.objects[i];
            if (o.state == sim::kSlotFree) continue;
            const Vec3 c = u.views[0].cameraSpacePos[i];
            log << tick << ':' << i << ' ' << o.state << ' ' << o.deathPhase << ' ' << o.lifeLeft << ' '
                << o.flashSize << ' ' << o.pos.x << ',' << o.pos.y << ',' << o.pos.z << ' ' << c.x << ','
                << c.y << ',' << c.z << ' ' << (o.effect != nullptr) << '\n';
        }
        for (int i = 0; i < u.views[0].drawCount; ++i) log << u.views[0].drawOrder[i] << ' ';
        // The generator's state is logged too, so a picture that drew even one random number would
        // part the runs at that tick.
        log << platform::RandState() << '\n';
    }
    (void)test;
    return log.str();
}

TEST_F(DrawViewTest, RunWithoutPicturesGoesAsADrawnOne) {
    StartBattle(3);
    universe->views[0].cameraMode = 3;
    std::string drawn = RunBattle(this, *universe, fb.get(), 120);
    NewUniverse();
    // The first run turned the parts of the shared model, and a new universe does not reset them.
    for (assets::MovingPart& p : BoxModel().parts) p.partAngle = 0;
    StartBattle(3);
    universe->views[0].cameraMode = 3;
    std::string headless = RunBattle(this, *universe, nullptr, 120);
    EXPECT_EQ(drawn, headless);
    // The destroyed group went through its explosion to removal within the run.
    EXPECT_NE(drawn.find(" 1 2 "), std::string::npos) << "a debris phase was seen";
    for (const SimObject& o : universe->objects)
        if (o.state == sim::kSlotLive) {
            EXPECT_NE(o.groupRef & 0xFFFF, 1u);
        }
}

// Golden frames: the palette-index picture of a fixed scene.
class GoldenViewTest : public DrawViewTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since it builds the universe that gets its sky below. The
        // pictures are made in code, so the golden hashes do not rest on the game's image files;
        // the base TearDown releases them.
        DrawViewTest::SetUp();
        render::BuildPalette(1.0, 15);
        // A panorama of bands, galaxy images and explosion frames made here.
        assets::ImageEntry& sky = assets::ImageTable[25];
        sky.width = 512;
        sky.height = 256;
        sky.pixels.assign(512 * 256 + 1, 0);
        // The band lies around row 128, and its half height climbs in steps from 12 to 19 over
        // every 64 columns: 12 at x = 0, 12 + 63 / 8 = 19 at x = 63. Inside it the index is 161.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                sky.pixels[y * 512 + x] = static_cast<uint8_t>(std::abs(y - 128) < 12 + (x % 64) / 8 ? 8 * 19 + 9 : 0);
        for (int row = 1; row <= 15; ++row) {
            assets::ImageEntry& g = assets::ImageTable[row];
            g.width = g.height = 16;
            g.pixels.assign(16 * 16 + 1, 0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    g.pixels[y * 16 + x] = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 30 ? 5 : 247;
        }
        // Each image is a disc in a field of 247, striped along the diagonals with indices 18, 37
        // and 56 as (x + y) % 3 goes through 0, 1 and 2.
        for (int row : {16, 17, 18, 19, 20, 21, 26}) {
            assets::ImageEntry& e = assets::ImageTable[row];
            e.width = e.height = 64;
            e.pixels.assign(64 * 64 + 1, 247);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 600) e.pixels[y * 64 + x] = static_cast<uint8_t>(18 + 19 * ((x + y) % 3));
        }
        // The seed is fixed just before the sky is made, so that the random numbers used from here
        // on repeat from run to run.
        platform::Srand(99);
        sim::CreateSky(*universe);
    }
    void Expect(const std::string& name, uint64_t golden) { render_test::ExpectFrame(*fb, name, golden); }
};

// The frame's work comes before its picture, but the picture shows each object as the work
// found it: the same as a frame whose time is 0, which moves nothing.
TEST_F(GoldenViewTest, PictureShowsObjectsAsTheFramesWorkFoundThem) {
    enum class Scene { PhaseOneEnding, Debris, Fire };
    for (Scene scene : {Scene::PhaseOneEnding, Scene::Debris, Scene::Fire}) {
        uint64_t picture[2] = {};
        for (int32_t dt : {0, 70}) {
            // Both frame times start from a new universe, the same seed and the same ships, so the
            // time is all that can make the two pictures differ.
            NewUniverse();
            platform::Srand(99);
            sim::CreateSky(*universe);
            PlainSky();
            SimObject* craft = Ship({500, 0, 0});
            Ship({800, 40, 60});
            if (scene == Scene::PhaseOneEnding) {
                craft->deathPhase = 1;
                craft->deathTimer = 10;  // the work takes it into the debris phase
            } else if (scene == Scene::Debris) {
                craft->deathPhase = 2;
                craft->lifeLeft = 600;
                craft->flashSize = 200;
                sim::EffectRequest r;
                r.kind = sim::EffectKind::Debris;
                r.source = craft;
                r.particles = 300;
                r.lifetime = 2000;
                craft->effect = sim::CreateEffect(*universe, r);
                // The effect is aged by 500 of its 2000 before the frame, so the debris is already
                // on its way when the picture is taken.
                sim::AdvanceEffect(craft->effect, 500);
            } else {
                craft->sparkCount = 2;
                for (sim::Spark& s : craft->sparks) s = {500, {40, 20, 0}};  // no renewal in the frame
            }
            universe->frameTime = dt;
            picture[dt == 0 ? 0 : 1] = Paint();
            if (scene == Scene::PhaseOneEnding && dt != 0) {
                // This proves that the frame did move the craft on to phase 2, since 10 - 70 is
                // below 0; otherwise equal pictures would show nothing.
                EXPECT_EQ(craft->deathPhase, 2);
            }
        }
        EXPECT_EQ(picture[0], picture[1]) << static_cast<int>(scene);
    }
}

TEST_F(GoldenViewTest, BusyScene) {
    sim::View& view = universe->views[0];
    SimObject* planet = Ship({20000, 2000, -6000}, 31);
    (void)planet;
    SimObject* a = Ship({600, -40, 80});
    SimObject* b = Ship({900, 60, -150});
    sim::RotateObject(b, 2000, 1000, 6000);
    SimObject* c = Ship({700, 0, -40});
    c->deathPhase = 2;
    c->lifeLeft = 600;
    c->flashSize = 200;
    // Whatever effects the object holds are let go before its effect pointer is set to a new one.
    sim::ReleaseEffects(*c, false);
    sim::EffectRequest r;
    r.kind = sim::EffectKind::Debris;
    r.source = c;
    r.particles = 300;
    r.lifetime = 2000;
    c->effect = sim::CreateEffect(*universe, r);
    sim::AdvanceEffect(c->effect, 500);
    // The bolt is created without an object type (-1) and becomes a bolt through its state. It
    // takes the first ship's orientation.
    SimObject* bolt = sim::CreateObject(universe.get(), 400, 10, 30, -1);
    bolt->state = sim::kSlotBolt;
    bolt->boltColour = 5;
    bolt->orient = a->orient;
    a->sparkCount = 2;
    universe->frameTime = 70;
    universe->sunColour = 0xFFFFFF;
    universe->lightDir[0] = -90;
    universe->lightDir[1] = -60;
    universe->lightDir[2] = 60;
    // Mode 3 keeps the followed craft in the picture; modes 5 and 6 would hide it.
    view.cameraMode = 3;
    view.followed = a;
    sim::AdvanceFrame(*universe, 0);
    hud::DrawView(*universe, *fb, 0);
    // The hash covers the whole scene, so a change to the seed, the images made in SetUp, the
    // order in which random numbers are used or any drawing step calls for a new value.
    Expect("busy_scene", 0xf2d1eae3e800e6b8ull);
    // With the variable set, the frame is also written as a PNG to look at. A mismatch above does
    // not prevent this, because a failure inside a helper does not end the test that called it.
    if (const char* dir = std::getenv("ORVEX_FRAME_DIR")) {
        std::string path = std::string(dir) + "/busy_scene.png";
        render::FrameBufferWritePng(*fb, path.c_str());
    }
}

}  // namespace
