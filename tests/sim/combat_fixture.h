// Objects for the motion, weapons and damage tests: made directly in the universe with
// their parameters cleared, and seams that record the sounds, events and effects asked for.
#pragma once

#include <initializer_list>
#include <vector>

#include "sim/damage.h"
#include "sim/motion.h"
#include "sim/weapons.h"
#include "sim_fixture.h"

namespace sim::test {

constexpr int kFighterRow = 10;
constexpr int kCapitalRow = 15;
constexpr int kPlanetRow = 31;
constexpr int kBuoyRow = 38;

struct Raised {
    int32_t kind;
    uint32_t ref;
};
struct Outcome {
    uint32_t ref;
    int32_t outcome, killer;
};

inline std::vector<int32_t> gSounds;        // sounds played at once
inline std::vector<int32_t> gPlacedSounds;  // sounds placed at an object
inline std::vector<Raised> gEvents;
inline std::vector<Outcome> gOutcomes;
inline std::vector<EffectRequest> gEffects;
inline bool gEffectsRun = true;             // what effectRunning answers

class CombatTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        gSounds.clear();
        gPlacedSounds.clear();
        gEvents.clear();
        gOutcomes.clear();
        gEffects.clear();
        gEffectsRun = true;
        gServiceSeams.playSound = [](Universe&, int32_t s, int32_t, int32_t) { gSounds.push_back(s); };
        gServiceSeams.playSoundAtPoint = [](Universe&, foundation::Vec3, int32_t s, int32_t) {
            gPlacedSounds.push_back(s);
        };
        gServiceSeams.raiseEvent = [](Universe&, int32_t kind, uint32_t ref) {
            gEvents.push_back({kind, ref});
            return true;
        };
        gServiceSeams.recordOutcome = [](Universe&, uint32_t ref, int32_t o, int32_t k) {
            gOutcomes.push_back({ref, o, k});
        };
        // A stand-in effect: any non-null address the tests never dereference.
        gServiceSeams.createEffect = [](Universe&, const EffectRequest& r) {
            gEffects.push_back(r);
            return reinterpret_cast<render::ParticleEffect*>(&gEffectsRun);
        };
        gServiceSeams.effectRunning = [](const render::ParticleEffect*) { return gEffectsRun; };
        gServiceSeams.advanceEffect = [](render::ParticleEffect*, int32_t) {};
        gServiceSeams.releaseEffects = [](SimObject& o, bool everything) {
            o.effect = nullptr;
            if (everything)
                for (auto*& s : o.smoke) s = nullptr;
        };
        u = universe.get();
        u->frameTime = 70;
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
