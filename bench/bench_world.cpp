// A world step in close combat against a plain copy of the same object table, so the figure
// shows what motion, weapons and collisions cost over touching the memory once.
//   WorldStep: 189 live objects (80 fighters firing and turning, 8 capital ships with six
//   turrets each, the rest laser bolts in flight), one step of 70 ms from the same state
//   every iteration; "x_realtime" is the 70 ms budget of a tick over the step's cost.
//   WorldStepSpread: the same forces with the groups 12000 apart, so that the collision pass
//   rejects the pairs of different groups by its box test, as in most of a mission.
//   CopyTable: the 200-slot table and the views copied back, the restore WorldStep also pays.
//   WorldStepAlone: WorldStep with the restore outside the timing: the step's own cost.
#include <benchmark/benchmark.h>

#include <memory>

#include "foundation/errors.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "sim/effects.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "sim/universe.h"

namespace {

using namespace sim;

constexpr int kFighterRow = 10;
constexpr int kCapitalRow = 15;
constexpr int32_t kTick = 70;

bool CodeBuiltType(const ObjectTypeRow& row, ObjectType* type) {
    type->objectClass = row.objectClass == kClassHidden ? kClassCapital : row.objectClass;
    type->hasModel = true;
    type->scaleShift = type->objectClass == kClassCapital ? 4 : 2;
    if (type->objectClass == kClassFighter)
        type->mounts = {{4, {-40, 0, 60}}, {4, {40, 0, 60}}, {5, {0, -10, 40}}};
    if (type->objectClass == kClassCapital)
        type->mounts = {{4, {-200, 40, 300}}, {4, {200, 40, 300}}, {4, {-200, 40, -300}}, {4, {200, 40, -300}}};
    return true;
}

void FighterParameters(int32_t* p) {
    p[0] = 800;    // maximum speed
    p[3] = p[4] = p[5] = 300;
    p[6] = 100000;  // hull: nobody dies while measured
    p[10] = 50;
    p[11] = 300;
    p[12] = 1500;  // bolt flight time
    p[14] = 500;
    p[16] = 3;
    p[19] = 50;
    p[20] = 100000;
    p[40] = 20000;
    p[42] = 1;     // cheap shots: the guns fire at their refire rate
}

void CapitalParameters(int32_t* p) {
    p[0] = 150;
    p[1] = 1000000;
    p[3] = 200;
    p[4] = 6;      // turrets
    p[7] = 5000;
    p[13] = 100;
    p[14] = 5000;
    p[15] = 1000000;
    p[19] = 5;
    p[23] = 600;
    p[24] = 2000;
}

struct World {
    Scenery scenery;
    std::unique_ptr<Universe> universe = std::make_unique<Universe>();
    std::unique_ptr<Universe> saved = std::make_unique<Universe>();
    uint32_t savedRandom = 0;

    explicit World(int32_t apart) {
        platform::headless::Reset();
        foundation::SetEndProgramHook([](int) {});
        SetObjectFileLoader(CodeBuiltType, nullptr);
        for (int g = 0; g < 12; ++g) {
            Group& group = scenery.groups[g];
            bool capital = g >= 8;
            group.objectType = capital ? kCapitalRow : kFighterRow;
            group.shipCount = capital ? 2 : 10;
            group.activeAtStart = 1;
            group.side = g % 2;
            group.spacing = capital ? 3000 : 300;
            group.position = {(g % 4) * apart - 2000, (g / 4) * apart - 1200, 4000 - (g % 2) * 2500};
            if (capital) CapitalParameters(group.parameters); else FighterParameters(group.parameters);
        }
        scenery.groupCount = 12;
        Universe& u = *universe;
        InitUniverse(&u);
        StartUniverse(&u, &scenery);
        int n = 0;
        for (SimObject& o : u.objects) {
            if (o.state != kSlotLive) continue;
            ++n;
            if (ObjectClass(o) == kClassFighter) {
                o.fireLaser = 1;
                o.throttle = 200;
                o.rollInput = (n * 37) % 255 - 127;
                o.pitchInput = (n * 53) % 255 - 127;
                o.yawInput = (n * 19) % 255 - 127;
                o.params[34] = 1;  // alternate fire through the two guns
                o.params[36] = 2;
                o.params[35] = 150;
            } else {
                o.throttle = 2;
                o.savedPos = {0, 0, 0};
            }
        }
        // Into the fight: bolts fill the table up to the 189 live objects.
        for (int i = 0; i < 40; ++i) WorldStep(u, kTick);
        Save();
    }
    ~World() {
        DestroyUniverse(universe.get());
        for (SimObject& o : saved->objects) ReleaseEffects(o, true);
        foundation::SetEndProgramHook(nullptr);
    }
    void Save() {
        Copy(*saved, *universe);
        savedRandom = platform::RandState();
    }
    void Restore() {
        Copy(*universe, *saved);
        platform::Srand(savedRandom);
    }
    // The objects own their particle effects: each copy gets effects of its own.
    static void Copy(Universe& to, const Universe& from) {
        for (SimObject& o : to.objects) ReleaseEffects(o, true);
        to = from;
        for (SimObject& o : to.objects) {
            if (o.effect) o.effect = new render::ParticleEffect(*o.effect);
            for (render::ParticleEffect*& s : o.smoke)
                if (s) s = new render::ParticleEffect(*s);
        }
    }
};

World& TheWorld(bool spread = false) {
    static World close(1500);
    static World apart(12000);
    return spread ? apart : close;
}

void Step(benchmark::State& state, World& w, bool timeRestore = true) {
    for (auto _ : state) {
        if (!timeRestore) state.PauseTiming();
        w.Restore();
        if (!timeRestore) state.ResumeTiming();
        sim::WorldStep(*w.universe, kTick);
        benchmark::DoNotOptimize(w.universe->objects.data());
    }
    int live = 0, bolts = 0;
    for (const SimObject& o : w.universe->objects) {
        live += o.state != kSlotFree;
        bolts += o.state == kSlotBolt;
    }
    state.counters["objects"] = live;
    state.counters["bolts"] = bolts;
    state.counters["x_realtime"] =
        benchmark::Counter(kTick / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
void WorldStep(benchmark::State& state) { Step(state, TheWorld()); }
BENCHMARK(WorldStep)->Unit(benchmark::kMicrosecond);
void WorldStepAlone(benchmark::State& state) { Step(state, TheWorld(), false); }
BENCHMARK(WorldStepAlone)->Unit(benchmark::kMicrosecond);
void WorldStepSpread(benchmark::State& state) { Step(state, TheWorld(true)); }
BENCHMARK(WorldStepSpread)->Unit(benchmark::kMicrosecond);

void CopyTable(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        w.Restore();
        benchmark::DoNotOptimize(w.universe->objects.data());
    }
}
BENCHMARK(CopyTable)->Unit(benchmark::kMicrosecond);

}  // namespace
