// A small world for the simulation tests: object types built in code (no object files), a
// mixer whose sound table holds a distinct silent sound at every index and no device (what
// is played stays in its voice, what is queued stays queued, so a test reads them back), and
// fatal errors counted instead of ending the run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "foundation/engine.h"
#include "foundation/errors.h"
#include "foundation/language.h"
#include "platform/headless.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "sim/universe.h"

namespace sim::test {

inline int gFatalErrors = 0;
inline std::vector<int> gLoadCalls;

// Every row with a file of its own loads: its class (hidden rows become 2 or 3), scale 2,
// parameter i = i, missiles carry lock values 1000 + row and 2000 + row, row 33 is a sun,
// and a fighter's file fills 38 ... 49, which the load must clear.
inline bool CodeBuiltLoader(const ObjectTypeRow& row, ObjectType* type) {
    gLoadCalls.push_back(row.index);
    type->objectClass = row.objectClass == kClassHidden ? (row.index >= 33 ? kClassPlanet : kClassCapital)
                                                        : row.objectClass;
    type->hasModel = true;
    type->scaleShift = 2;
    for (int i = 0; i < kParamCount; ++i) type->params[i] = i;
    if (type->objectClass == kClassMissile) {
        type->params[8] = 1000 + row.index;
        type->params[9] = 2000 + row.index;
    }
    if (type->objectClass == kClassFighter) {
        type->params[29] = 1;  // bay 0 holds long-range missiles (row 4)
        for (int i = 38; i < kParamCount; ++i) type->params[i] = 99;
    }
    type->params[9] = type->objectClass == kClassPlanet ? (row.index == 33 ? 1 : 0) : type->params[9];
    type->displayName = std::string("loaded ") + row.displayName;
    return true;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        platform::headless::SetTime(10000);
        foundation::gEngine = foundation::EngineVars{};
        foundation::SetEndProgramHook([](int) { ++gFatalErrors; });
        gFatalErrors = 0;
        FillSoundTable();
        gLoadCalls.clear();
        ReleaseAllObjectTypes();
        SetObjectFileLoader(CodeBuiltLoader, nullptr);
        universe = std::make_unique<Universe>();
        InitUniverse(universe.get());
    }
    void TearDown() override {
        if (universe && !universe->objects.empty()) DestroyUniverse(universe.get());
        ReleaseAllObjectTypes();
        SetObjectFileLoader(nullptr, nullptr);
        audio::MixerShutdown(audio::gSoundMixer);
        foundation::SetEndProgramHook(nullptr);
        platform::headless::Reset();
    }

    // Every index of the sound table holds a second of silence that knows its index.
    static void FillSoundTable() {
        audio::MixerInit(audio::gSoundMixer, platform::kNoWindow, 8, 16);
        audio::SoundMixer& mixer = audio::gSoundMixer;
        for (int i = 0; i < audio::kMaxSounds; ++i) {
            audio::SoundSample& s = mixer.samples[i];
            s.data.assign(audio::kSoundRate, 128);
            s.length = s.loopLength = audio::kSoundRate;
            s.index = i;
        }
        mixer.sampleCount = audio::kMaxSounds;
    }
    // The sounds playing, in voice order, the engine noise left out.
    static std::vector<int32_t> Playing(const Universe* universe = nullptr) {
        std::vector<int32_t> out;
        const audio::SoundMixer& mixer = audio::gSoundMixer;
        for (int k = 0; k < mixer.voiceCount; ++k) {
            const audio::Voice& v = mixer.voices[k];
            if (v.sample && !(universe && universe->engineVoice == &v)) out.push_back(v.sample->index);
        }
        return out;
    }
    // The voice messages waiting, first first.
    static std::vector<int> Voices() {
        std::vector<int> out;
        for (int i = 0; i < audio::gSoundMixer.messageCount; ++i) out.push_back(audio::gSoundMixer.messageQueue[i]->index);
        return out;
    }
    static void ClearVoices() { audio::gSoundMixer.messageCount = 0; }

    // A scenery of groups of `shipCount` ships of `typeId` each, all active at start; it
    // lives as long as the test, like the front end's scenery outlives its mission.
    Scenery* MakeScenery(std::initializer_list<std::pair<int, int>> groups) {
        sceneries.push_back(std::make_unique<Scenery>());
        Scenery* scenery = sceneries.back().get();
        for (auto [typeId, shipCount] : groups) {
            Group& g = scenery->groups[scenery->groupCount];
            g.objectType = typeId;
            g.shipCount = shipCount;
            g.activeAtStart = 1;
            g.spacing = 400;
            g.side = scenery->groupCount;
            g.position = {scenery->groupCount * 5000, 0, 20000};
            // Facing +x: the ships are created with the reset orientation.
            g.facingPoint = {g.position.x + 1000, 0, 20000};
            for (int i = 0; i < kParamCount; ++i) g.parameters[i] = 100 + i;
            ++scenery->groupCount;
        }
        return scenery;
    }

    std::vector<std::unique_ptr<Scenery>> sceneries;
    std::unique_ptr<Universe> universe;
};

// A universe in English; Start starts it.
class VoicedSimTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        foundation::SetLanguageIndex(1);
    }
    Universe& Start(Scenery* scenery) {
        StartUniverse(universe.get(), scenery);
        return *universe;
    }
};

}  // namespace sim::test
