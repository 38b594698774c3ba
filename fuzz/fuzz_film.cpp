// The film player on arbitrary bytes: a headless replay of at most a few hundred ticks in
// a world of object types built in code (so frame records carry the input blocks of real
// fighters and capital ships). Playback must end cleanly whatever the bytes, and the
// replay's own recording must play again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/engine.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "sim/film.h"
#include "sim/object_types.h"

namespace {

void Silent(const char*) {}

// Ticks replayed of each film: what a film can make the player do shows within the first
// hundred; more only repeat the world's steps.
constexpr int32_t kTicks = 100;

bool CodeBuilt(const sim::ObjectTypeRow& row, sim::ObjectType* type) {
    type->objectClass = row.objectClass == sim::kClassHidden ? sim::kClassCapital : row.objectClass;
    type->hasModel = true;
    type->scaleShift = 2;
    for (int i = 0; i < sim::kParamCount; ++i) type->params[i] = 100 + i;
    if (type->objectClass == sim::kClassOther) type->params[0] = row.index % 2;  // some observers
    type->mounts = {{0, {0, 10, 40}}, {6, {0, 30, -60}}, {4, {5, 0, 50}}};
    return true;
}

bool Setup() {
    platform::SetLogSink(Silent);
    sim::SetObjectFileLoader(CodeBuilt, nullptr);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    platform::headless::Reset();
    foundation::gEngine = foundation::EngineVars{};
    std::vector<uint8_t> film(data, data + size);
    sim::ReplayResult first;
    if (!sim::ReplayFilm(film, &first, kTicks)) return 0;
    // The replay's recording is a film of this system: it must start again, and it cannot
    // hold more frames than were recorded.
    int64_t frames = 0;
    for (const sim::FilmRecordSpan& s : first.written) frames += s.tag == sim::kFilmTagFrame;
    sim::ReplayResult second;
    if (!sim::ReplayFilm(first.reRecording, &second, kTicks)) __builtin_trap();
    if (second.recordsByTag[sim::kFilmTagFrame] > frames) __builtin_trap();
    return 0;
}
