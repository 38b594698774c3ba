// Replaying a busy combat film headless, as `orvex-tool film timedemo --nodraw` does, against
// the same mission's world steps run straight from memory, so the figure shows what reading
// the film and driving the ticks cost over the simulation itself.
//   FilmReplay: a recorded mission of 40 computer-flown fighters (the player flying from a
//   script) replayed whole every iteration; "x_realtime" is simulated time over wall
//   time, "tick_s" the cost of one tick.
//   WorldStepsOnly: the same number of world steps from the same start, without a film.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/headless.h"
#include "sim/film.h"
#include "sim/input.h"
#include "sim/input_script.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "sim/universe.h"

namespace {

using namespace sim;

bool CodeBuiltType(const ObjectTypeRow& row, ObjectType* type) {
    type->objectClass = row.objectClass == kClassHidden ? kClassCapital : row.objectClass;
    type->hasModel = true;
    type->scaleShift = 2;
    if (type->objectClass == kClassFighter) type->mounts = {{0, {0, 10, 30}}, {4, {-40, 0, 60}}, {4, {40, 0, 60}}};
    return true;
}

int32_t gLastObjects = 0;

struct Film {
    std::vector<uint8_t> bytes;
    std::unique_ptr<Scenery> scenery;
    int32_t ticks = 0;
    int32_t missionTime = 0;
};

Film& BusyFilm() {
    static Film film = [] {
        Film f;
        platform::headless::Reset();
        SetObjectFileLoader(CodeBuiltType, nullptr);
        f.scenery = std::make_unique<Scenery>();
        Scenery& s = *f.scenery;
        for (int g = 0; g < 4; ++g) {
            Group& group = s.groups[g];
            group.objectType = g % 2 ? 11 : 10;
            group.shipCount = 10;
            group.activeAtStart = 1;
            group.side = g % 2;
            group.spacing = 1200;
            group.position = {(g % 2) * 6000, (g / 2) * 3000, 20000};
            group.parameters[0] = 800;
            group.parameters[3] = group.parameters[4] = group.parameters[5] = 300;
            group.parameters[6] = group.parameters[20] = 1000000;  // nobody dies: the film stays busy
            group.parameters[11] = 300;
            group.parameters[12] = 1500;
            group.parameters[14] = 500;
            group.parameters[40] = 20000;
            group.parameters[42] = 1;
        }
        s.groupCount = 4;
        s.playerSlotCount = 1;
        s.playerSlotValue[0] = kControlPlayer;
        InputScript script;
        std::string error;
        ParseInputScript("1 down 9\n1 down SPACE\n40 down LEFT\n90 up LEFT\n120 down UP\n200 up UP\n"
                         "300 tap F8\n500 tap F7\n700 tap F1\n",
                         &script, &error);
        ScriptRunOptions options;
        options.maxTicks = 1500;
        ScriptRunResult run;
        // The run leaves its scenery as a debriefing reads it: keep the mission to fly again.
        Scenery flown = s;
        RunScriptedMission(&flown, script, options, &run);
        f.bytes = run.film;
        f.ticks = run.ticks;
        f.missionTime = run.missionTime;
        return f;
    }();
    return film;
}

void FilmReplay(benchmark::State& state) {
    Film& f = BusyFilm();
    ReplayResult r;
    for (auto _ : state) {
        ReplayFilm(f.bytes, &r);
        benchmark::DoNotOptimize(r.ticks);
    }
    state.counters["ticks"] = r.ticks;
    state.counters["film_bytes"] = static_cast<double>(f.bytes.size());
    state.counters["x_realtime"] =
        benchmark::Counter(r.missionTime / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per tick, printed with its SI prefix (u: microseconds).
    state.counters["tick_s"] = benchmark::Counter(
        r.ticks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FilmReplay)->Unit(benchmark::kMillisecond);

void WorldStepsOnly(benchmark::State& state) {
    Film& f = BusyFilm();
    for (auto _ : state) {
        state.PauseTiming();
        auto u = std::make_unique<Universe>();
        auto scenery = std::make_unique<Scenery>(*f.scenery);
        InitUniverse(u.get());
        StartUniverse(u.get(), scenery.get());
        state.ResumeTiming();
        for (int32_t t = 0; t < f.ticks; ++t) {
            RunControllers(*u);
            WorldStep(*u, 70);
        }
        state.PauseTiming();
        gLastObjects = u->objectCount;
        DestroyUniverse(u.get());
        scenery.reset();
        state.ResumeTiming();
    }
    state.counters["ticks"] = f.ticks;
    state.counters["objects"] = gLastObjects;
    state.counters["x_realtime"] =
        benchmark::Counter(f.ticks * 0.070, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WorldStepsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
