// Objects for the motion, weapons and damage tests: made directly in the universe with
// their parameters cleared; events counted through the scenery's own events, effects run
// out as the frames would run them.
#pragma once

#include <initializer_list>
#include <vector>

#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/motion.h"
#include "sim/weapons.h"
#include "sim_fixture.h"

namespace sim::test {

constexpr int kFighterRow = 10;
constexpr int kCapitalRow = 15;
constexpr int kPlanetRow = 31;
constexpr int kBuoyRow = 38;

class CombatTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        u = universe.get();
        u->frameTime = 70;
    }

    // Counts in mission variable `var` every raise of trigger `kind` for `ref`: an event of
    // the scenery whose action adds one to the variable.
    static void CountRaises(Scenery& scenery, int32_t kind, uint32_t ref, int32_t var) {
        assets::SceneryEvent& e = scenery.events[scenery.eventCount++];
        e.triggerKind = kind;
        e.triggerRef = static_cast<int32_t>(ref);
        e.actionKind = 8;
        e.actionValue = var;
    }

    // Runs an object's effect to its end, as the frames that draw it would.
    static void RunOut(render::ParticleEffect* effect) {
        for (int i = 0; i < 1000 && EffectRunning(effect); ++i) AdvanceEffect(effect, 100);
    }

    // A live object of `row` at `pos` with every parameter 0.
    SimObject* Make(int row, foundation::Vec3 pos = {}) {
        SimObject* o = CreateObject(u, pos.x, pos.y, pos.z, row);
        EXPECT_NE(o, nullptr);
        for (int32_t& p : o->params) p = 0;
        o->prevPos = o->midPos = o->quarterPos = o->threeQuarterPos = pos;
        return o;
    }

    // Gives the type of `row` these mounts; the type stays loaded until the test ends.
    void Mounts(int row, std::initializer_list<MountPoint> mounts) {
        ObjectType* type = LoadObjectType(row);
        ASSERT_NE(type, nullptr);
        type->mounts = mounts;
    }

    int CountBolts() const {
        int n = 0;
        for (const SimObject& o : u->objects) n += o.state == kSlotBolt;
        return n;
    }

    Universe* u = nullptr;
};

}  // namespace sim::test
