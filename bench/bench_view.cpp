// The frame of a busy 3D view beside a memset of the same frame in the same run: the
// cockpit with its panel, a planet, 30 ships, laser bolts and explosions over the Milky
// Way, stars and galaxies. Both report bytes of frame per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/baseline.h"
#include "foundation/engine.h"
#include "hud/draw_view.h"
#include "hud/instruments.h"
#include "assets/images.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "render/palette.h"
#include "sim/effects.h"
#include "sim/frame.h"
#include "sim/object_types.h"
#include "sim/universe.h"
#include "tests/render/test_models.h"

namespace {

// A frame is 240 by 294 pixels and counts one byte per pixel, so kFrameBytes is 70,560. Every rate
// and memset ratio here is worked out from that figure.
constexpr int kWidth = 240, kHeight = 294;
constexpr int64_t kFrameBytes = int64_t{kWidth} * kHeight;

using foundation::Vec3;

// Built on the first call and kept for the whole run. Loader stores its address in the object
// types, so the model has to outlive every Scene.
assets::Model3D& Box() {
    static assets::Model3D box = render_test::BoxShip(40, 12, 24);
    return box;
}

assets::Model3D& Planet() {
    static assets::Model3D planet = render_test::Planet(128);
    return planet;
}

// The fighters' cockpit in the cockpit table: the box seen from inside is its frame, with a
// panel facet below the eye.
void InstallCockpit() {
    // Row 10 is the type of the player and of the 30 ships, so its image set picks the cockpit
    // slot to fill. A set outside the table leaves every cockpit as it was.
    const int32_t set = sim::ObjectTypeTable[10].imageSet;
    if (set < 0 || set >= hud::kCockpitCount) return;
    hud::Cockpit& c = hud::Cockpits[set];
    c.model = std::make_unique<assets::Model3D>();
    assets::Model3D& model = *c.model;
    assets::Model3DInit(&model);
    assets::Facet p = render_test::Side({-40, -40, 30}, {40, -40, 30}, {40, -8, 30}, {-40, -8, 30}, {0, 0, -128}, 3);
    p.kind = 7;
    assets::Facet bar = render_test::Side({-60, 20, 25}, {60, 20, 25}, {60, 40, 25}, {-60, 40, 25}, {0, 0, -128}, 8);
    // The panel has to come first: panelFacet below is 0, the place of p, and bar follows as facet
    // 1.
    model.facets.insert(model.facets.begin(), {p, bar});
    model.facetCount = 2;
    model.mountCount = 1;
    render::FrameBufferCreate(c.panelSurface, platform::kNoWindow, 64, 32);
    c.panelFacet = 0;
}

// Builds an object type in code from its table row, so no model file is read. Planets get the
// sphere and shift 4, every other class shares the box at shift 1, and a hidden class is turned
// into a capital ship.
bool Loader(const sim::ObjectTypeRow& row, sim::ObjectType* type) {
    type->objectClass = row.objectClass == sim::kClassHidden ? sim::kClassCapital : row.objectClass;
    type->hasModel = true;
    type->model = type->objectClass == sim::kClassPlanet ? &Planet() : &Box();
    type->scaleShift = type->objectClass == sim::kClassPlanet ? 4 : 1;
    return true;
}

void LoadImages() {
    assets::ImageEntry& sky = assets::ImageTable[25];
    sky.width = 512;
    sky.height = 256;
    sky.pixels.assign(512 * 256 + 1, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) sky.pixels[y * 512 + x] = static_cast<uint8_t>((x ^ y) % 7 == 0 ? 160 : 0);
    for (int row = 1; row <= 26; ++row) {
        assets::ImageEntry& e = assets::ImageTable[row];
        e.width = e.height = 64;
        e.pixels = render_test::Checker(64, 8, 5, 247);
        e.pixels.push_back(0);
    }
}

// One complete scene. The loader, the images and the cockpit are set up before the first object is
// created.
struct Scene {
    std::unique_ptr<sim::Universe> universe = std::make_unique<sim::Universe>();
    Scene() {
        platform::headless::Reset();
        foundation::BuildMathTables();
        foundation::gEngine.detailDistance1 = 1000000;
        foundation::gEngine.detailDistance2 = 2000000;
        foundation::gEngine.detailDistance3 = 50000000;
        sim::SetObjectFileLoader(Loader, nullptr);
        LoadImages();
        InstallCockpit();
        sim::Universe& u = *universe;
        sim::InitUniverse(&u);
        // A fixed seed, so that platform random numbers start from the same point in each run.
        platform::Srand(1);
        sim::SimObject* player = sim::CreateObject(&u, 0, 0, 0, 10);
        sim::CreateObject(&u, 30000, 3000, -9000, 31);
        for (int i = 0; i < 30; ++i) {
            // The ships run from x = 400 to 3010, with y from -80 to 80 and z from -210 to 210.
            // The y and z patterns repeat together only after 35 ships, so no two of the 30 line
            // up along x.
            sim::SimObject* s = sim::CreateObject(&u, 400 + 90 * i, (i % 5) * 40 - 80, (i % 7) * 70 - 210, 10);
            // Ships 0, 6, 12, 18 and 24 are exploding, which makes 1,500 debris particles in all.
            if (i % 6 == 0) {
                s->deathPhase = 2;
                s->lifeLeft = 500;
                s->flashSize = 150;
                sim::EffectRequest r;
                r.kind = sim::EffectKind::Debris;
                r.source = s;
                r.particles = 300;
                r.lifetime = 2000;
                s->effect = sim::CreateEffect(u, r);
                // Ages the burst by 300 of its 2000 lifetime here, because the frame time stays 0
                // later on.
                sim::AdvanceEffect(s->effect, 300);
            }
            // Picks 1, 5, 9 and so on up to 29: eight ships, all odd, so none of them is also
            // exploding.
            if (i % 4 == 1) s->sparkCount = 2;
        }
        for (int i = 0; i < 12; ++i) {
            sim::SimObject* b = sim::CreateObject(&u, 200 + 60 * i, (i % 3) * 30 - 30, (i % 4) * 40 - 60, -1);
            b->state = sim::kSlotBolt;
            b->boltColour = i % 2 ? 5 : 18;
        }
        sim::View& v = u.views[0];
        v.followed = player;
        v.cameraMode = 5;
        v.inCockpit = 1;
        u.sunColour = 0xFFFFFF;
        u.lightDir[0] = -100;
        u.lightDir[1] = -50;
        u.lightDir[2] = 50;
        u.frameTime = 0;  // the frame does not move on: every iteration draws the same scene
        // BM_DrawViewBusy only draws in its loop, so this is the one step its scene gets.
        sim::AdvanceFrame(u, 0);
    }
    // The objects go before their types. The two static models stay for the next Scene.
    ~Scene() {
        sim::DestroyUniverse(universe.get());
        sim::ReleaseAllObjectTypes();
        sim::SetObjectFileLoader(nullptr, nullptr);
        hud::ReleaseCockpits();
    }
};

void BM_Memset(benchmark::State& state) { bench::MemsetFrame(state, kFrameBytes); }
BENCHMARK(BM_Memset);

void BM_DrawViewBusy(benchmark::State& state) {
    Scene scene;
    auto fb = std::make_unique<render::FrameBuffer>();
    render::FrameBufferCreate(*fb, platform::kNoWindow, kWidth, kHeight);
    // Taken after the scene and the frame buffer are built, so their cost stays out of the ratio.
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        hud::DrawView(*scene.universe, *fb, 0);
        // No code reads the pixels, so these two calls keep the compiler from dropping the writes
        // to them.
        benchmark::DoNotOptimize(fb->bits.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_DrawViewBusy);

// Measures the step without any drawing. It still reports frame bytes, so its ratio to memset can
// be set beside that of BM_DrawViewBusy.
void BM_AdvanceFrameBusy(benchmark::State& state) {
    Scene scene;
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        sim::AdvanceFrame(*scene.universe, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_AdvanceFrameBusy);

}  // namespace
