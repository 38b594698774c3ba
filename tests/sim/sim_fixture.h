// A small world for the simulation tests: object types built in code (no object files),
// seams reset to their headless defaults, fatal errors counted instead of ending the run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/engine.h"
#include "platform/headless.h"
#include "sim/master.h"
#include "sim/object_types.h"
#include "sim/seams.h"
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
        gStepSeams = DefaultStepSeams();
        gServiceSeams = DefaultServiceSeams();
        gServiceSeams.fatalError = [](const char*, int) { ++gFatalErrors; };
        gFatalErrors = 0;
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
        gStepSeams = DefaultStepSeams();
        gServiceSeams = DefaultServiceSeams();
        platform::headless::Reset();
    }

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

// A universe in English whose voice messages are recorded in Voices(); Start starts it.
class VoicedSimTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        Voices().clear();
        gServiceSeams.queueVoiceMessage = [](Universe&, int32_t sound) { Voices().push_back(sound); };
        foundation::SetLanguageIndex(1);
    }
    Universe& Start(Scenery* scenery) {
        StartUniverse(universe.get(), scenery);
        return *universe;
    }
    static std::vector<int>& Voices() {
        static std::vector<int> v;
        return v;
    }
};

}  // namespace sim::test
